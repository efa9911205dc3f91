#include "time_view_box.h"

#include "time_view_colors.h"

const QStringList TimeViewBox::AXES_NAMES = {"X", "Y", "Z"};

TimeViewBox::TimeViewBox(int num_of_axes, int num_channels, const QStringList& names_ch_arr)
    : main_widget(new QWidget()), table(new QGridLayout(main_widget)) {
    const int rows = num_of_axes * num_channels;
    check_box_ch.resize(rows);
    label_ch.resize(rows);
    multiply_ch.resize(rows);
    for (int j = 0; j < num_of_axes; ++j) {
        for (int i = 0; i < num_channels; ++i) {
            const int r = i + num_channels * j;
            check_box_ch[r] = new QCheckBox(names_ch_arr.at(i) + " " + AXES_NAMES.at(j));
            check_box_ch[r]->setChecked(false);

            label_ch[r] = new QLabel(QString());
            label_ch[r]->setStyleSheet(QString("background-color: ") +
                                       TimeViewColors::PLOT_COLORS[r]);
            label_ch[r]->setMinimumWidth(50);

            multiply_ch[r] = new QComboBox();
            for (double value : MULTIPLY_LIST) multiply_ch[r]->addItem(multiply_text(value));
            multiply_ch[r]->setCurrentText(multiply_text(1));

            add_row(r);
        }
    }
}

TimeViewBox::~TimeViewBox() {
    // Once placed on the tab the window's widget tree deletes it.
    if (main_widget && !main_widget->parent()) delete main_widget;
}

void TimeViewBox::add_row(int r) {
    table->addWidget(check_box_ch[r], r, CHECK_BOX_COL, Qt::AlignLeft);
    table->addWidget(label_ch[r], r, LABEL_COL, Qt::AlignCenter);
    table->addWidget(multiply_ch[r], r, MULTIPLY_COL);
    table->setRowStretch(r, 0);
}

QString TimeViewBox::multiply_text(double value) { return QString::number(value, 'g', 6); }
