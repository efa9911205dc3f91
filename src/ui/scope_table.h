#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "control_choices.h"
#include "output_streamer_structure.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QWidget;
class TreeComboBox;

// The scope's channel table: one row per shown channel with a visibility box, a colour swatch,
// a field picker and a multiplier, laid into the window's grid below its heading row 0.
// Rows are shown and hidden, never destroyed. The row widgets are named by the channel's number
// as the table shows it (check_box_ch_1, label_ch_1, combo_box_field_ch_1,
// combo_box_multiply_ch_1, ...); the tab reaches them through the calls below.
class ScopeTable : public QObject {
    Q_OBJECT

public:
    static constexpr int CHECK_BOX_COL = 0;
    static constexpr int LABEL_COL = 1;
    static constexpr int SOURCE_CHOICE_COL = 2;
    static constexpr int MULTIPLY_COL = 3;
    static constexpr const auto& MULTIPLY_LIST = ControlChoices::MULTIPLY_LIST;
    static constexpr double DEFAULT_MULTIPLIER = ControlChoices::DEFAULT_MULTIPLIER;
    static constexpr int SWATCH_MIN_WIDTH = 100;
    static constexpr int DEFAULT_ROWS = 4;
    static inline const QString CHECK_BOX_NAME = QStringLiteral("check_box_ch_%1");
    static inline const QString SWATCH_NAME = QStringLiteral("label_ch_%1");
    static inline const QString FIELD_NAME = QStringLiteral("combo_box_field_ch_%1");
    static inline const QString MULTIPLIER_NAME = QStringLiteral("combo_box_multiply_ch_%1");

    ScopeTable(QGridLayout* table, int channels_number, int rows = DEFAULT_ROWS);

    void update_with_rows(int rows);
    // Rows shown.
    int rows() const { return _rows; }
    const OutputStreamerStructure& layout() const { return _layout; }
    // Gives row n's widgets the object names check_box_<infix>_ch_<n>, label_<infix>_ch_<n>,
    // combo_box_<infix>_field_<n> and combo_box_<infix>_multiplier_<n>, for tools to find.
    void name_widgets(const QString& infix);
    // Row ch's picker offers only the named fields (see TreeComboBox::show_fields).
    void show_fields(int ch, const QSet<QString>& names);

    bool is_on(int ch) const;
    void set_on(int ch, bool on);
    // The picker's text (a heading or empty while nothing is chosen), and the field chosen.
    QString field_text(int ch) const;
    std::optional<QString> field(int ch) const;
    // Chooses a field (none: an empty picker) as a user would, the handlers run; `quietly`: the
    // picker only, no handler. False when the picker has no such field.
    bool choose_field(int ch, const std::optional<QString>& field, bool quietly = false);
    double multiplier(int ch) const;
    // Chooses a multiplier by its text, as a user would; false when the list has none such.
    bool choose_multiplier(int ch, const QString& text);

signals:
    // A row's box ticked or unticked, its field or its multiplier chosen.
    void ticked(int ch);
    void field_chosen(int ch);
    void multiplier_chosen(int ch);

private:
    void _add_row(int row);
    void _remove_row(int row);
    int _default_multiplier_index() const;
    std::array<QWidget*, 4> _row_widgets(int ch) const;

    QGridLayout* _table;
    OutputStreamerStructure _layout;
    std::vector<QCheckBox*> _check_box_ch;
    std::vector<QLabel*> _label_ch;
    std::vector<TreeComboBox*> _source_choice_ch;
    std::vector<QComboBox*> _multiply_ch;
    int _rows = 0;
};
