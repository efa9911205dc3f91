/*
 * Builds the grid of time trace rows, each with a check box, a colour swatch and a multiplier
 * combo box. The row widgets live in vectors indexed by r and are reached through the accessors.
 * User actions on a row come out as the ticked and multiplier_chosen signals carrying r.
 */
#include "time_view_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QWidget>

#include "control_choice.h"
#include "time_view_colors.h"

const QStringList TimeViewBox::AXES_NAMES = {"X", "Y", "Z"};

TimeViewBox::TimeViewBox(int num_of_axes, int num_channels, const QStringList& names_ch_arr)
    : _main_widget(new QWidget()), _table(new QGridLayout(_main_widget)) {
    const int rows = num_of_axes * num_channels;
    _check_box_ch.resize(rows);
    _label_ch.resize(rows);
    _multiply_ch.resize(rows);
    for (int j = 0; j < num_of_axes; ++j) {
        for (int i = 0; i < num_channels; ++i) {
            // Example: with 2 channels, channel 0 of axis Y (j = 1) is row 2, named
            // check_box_time_3.
            const int r = i + num_channels * j;
            // names_ch_arr needs at least num_channels entries, and num_of_axes may not exceed the
            // three axis names.
            auto* check_box = new QCheckBox(names_ch_arr.at(i) + " " + AXES_NAMES.at(j));
            check_box->setObjectName(CHECK_BOX_NAME.arg(r + 1));
            check_box->setChecked(false);

            auto* label = new QLabel(QString());
            label->setObjectName(SWATCH_NAME.arg(r + 1));
            // The palette is indexed by row, so it needs at least rows entries.
            label->setStyleSheet(QString("background-color: ") + TimeViewColors::PLOT_COLORS[r]);
            label->setMinimumWidth(50);

            auto* multiply = new QComboBox();
            multiply->setObjectName(MULTIPLIER_NAME.arg(r + 1));
            for (double value : MULTIPLY_LIST) multiply->addItem(multiply_text(value));
            // Each row starts at the multiplier 1.
            multiply->setCurrentText(multiply_text(1));

            // stateChanged fires on set_on as well as on clicks, so ticked also follows calls from
            // code.
            connect(check_box, &QCheckBox::stateChanged, this, [this, r] { emit ticked(r); });
            // activated comes only from a user's choice, not from setCurrentText.
            connect(multiply, QOverload<int>::of(&QComboBox::activated), this,
                    [this, r] { emit multiplier_chosen(r); });
            _check_box_ch[r] = check_box;
            _label_ch[r] = label;
            _multiply_ch[r] = multiply;
            _add_row(r);
        }
    }
}

TimeViewBox::~TimeViewBox() {
    // Once placed on the tab the window's widget tree deletes it.
    if (_main_widget && !_main_widget->parent()) delete _main_widget;
}

void TimeViewBox::_add_row(int r) {
    _table->addWidget(_check_box_ch[r], r, CHECK_BOX_COL, Qt::AlignLeft);
    _table->addWidget(_label_ch[r], r, LABEL_COL, Qt::AlignCenter);
    _table->addWidget(_multiply_ch[r], r, MULTIPLY_COL);
    _table->setRowStretch(r, 0);
}

bool TimeViewBox::is_on(int r) const {
    return _check_box_ch[r]->isChecked();
}

void TimeViewBox::set_on(int r, bool on) {
    _check_box_ch[r]->setChecked(on);
}

QString TimeViewBox::name(int r) const {
    return _check_box_ch[r]->text();
}

double TimeViewBox::multiplier(int r) const {
    // The multiplier is read back from the item text, so it keeps the six significant digits
    // multiply_text gave it.
    return _multiply_ch[r]->currentText().toDouble();
}

bool TimeViewBox::choose_multiplier(int r, const QString& text) {
    return ControlChoice::choose(_multiply_ch[r], text);
}

QString TimeViewBox::multiply_text(double value) {
    // Example: 1.5 gives "1.5" and 1e-5 gives "1e-05".
    return QString::number(value, 'g', 6);
}
