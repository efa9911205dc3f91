#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <vector>

#include "control_choices.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QWidget;

// Visibility check box, colour swatch and multiplier of every time trace, one grid row each.
// Row r = name part i + num_channels * axis j shows time trace r in palette colour r. The row
// widgets are named by the trace's number r + 1 (check_box_time_1, label_time_1,
// combo_box_multiply_time_1, ...); the tab reaches them through the calls below.
class TimeViewBox : public QObject {
    Q_OBJECT

public:
    static constexpr int CHECK_BOX_COL = 0;
    static constexpr int LABEL_COL = 1;
    static constexpr int MULTIPLY_COL = 2;
    static constexpr const auto& MULTIPLY_LIST = ControlChoices::MULTIPLY_LIST;
    static const QStringList AXES_NAMES;
    static inline const QString CHECK_BOX_NAME = QStringLiteral("check_box_time_%1");
    static inline const QString SWATCH_NAME = QStringLiteral("label_time_%1");
    static inline const QString MULTIPLIER_NAME = QStringLiteral("combo_box_multiply_time_%1");

    TimeViewBox(int num_of_axes, int num_channels, const QStringList& names_ch_arr);
    ~TimeViewBox() override;

    // Placed on the trajectory tab by the window, which then owns it through its parent.
    QWidget* widget() const { return _main_widget; }
    int rows() const { return static_cast<int>(_check_box_ch.size()); }

    bool is_on(int r) const;
    void set_on(int r, bool on);
    // The row's name, as its box shows it ("Позиция X").
    QString name(int r) const;
    double multiplier(int r) const;
    // Chooses a multiplier by its text, as a user would; false when the list has none such.
    bool choose_multiplier(int r, const QString& text);

    // Item text of a multiplier, as the combo boxes show it ("1e-05" for 0.00001).
    static QString multiply_text(double value);

signals:
    // A row's box ticked or unticked, or its multiplier chosen.
    void ticked(int r);
    void multiplier_chosen(int r);

private:
    void _add_row(int r);

    QPointer<QWidget> _main_widget;
    QGridLayout* _table;
    std::vector<QCheckBox*> _check_box_ch;
    std::vector<QLabel*> _label_ch;
    std::vector<QComboBox*> _multiply_ch;
};
