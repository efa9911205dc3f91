#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <vector>

#include "control_choices.h"

// Visibility check box, colour swatch and multiplier of every time trace, one grid row each.
// Row r = name part i + num_channels * axis j shows time trace r in palette colour r.
class TimeViewBox {
public:
    static constexpr int CHECK_BOX_COL = 0;
    static constexpr int LABEL_COL = 1;
    static constexpr int MULTIPLY_COL = 2;
    static constexpr const auto& MULTIPLY_LIST = ControlChoices::MULTIPLY_LIST;
    static const QStringList AXES_NAMES;

    TimeViewBox(int num_of_axes, int num_channels, const QStringList& names_ch_arr);
    ~TimeViewBox();
    TimeViewBox(const TimeViewBox&) = delete;
    TimeViewBox& operator=(const TimeViewBox&) = delete;

    // Placed on the trajectory tab by the window, which then owns it through its parent.
    QPointer<QWidget> main_widget;
    QGridLayout* table;
    std::vector<QCheckBox*> check_box_ch;
    std::vector<QLabel*> label_ch;
    std::vector<QComboBox*> multiply_ch;

    void add_row(int r);

    // Item text of a multiplier, as the combo boxes show it ("1e-05" for 0.00001).
    static QString multiply_text(double value);
};
