// The trajectory tab of the main window: capture control, axis and point-step choice, the two view
// pages, the time trace rows, the 2-D export, the error labels and the capture size check.
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMutexLocker>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <optional>
#include <utility>

#include "canvas_2d.h"
#include "export_error.h"
#include "input_streamer_structure.h"
#include "navigation_toolbar.h"
#include "oscilloscope.h"
#include "output_streamer_structure.h"
#include "plot_canvas.h"
#include "plot_data.h"
#include "ruler_2d.h"
#include "scope_canvas.h"
#include "thread_order.h"
#include "window_cursors.h"

namespace {

// Shown in black once the capture passes the warning threshold; recording goes on.
const QString SIZE_WARNING_TEXT =
    QStringLiteral("Длина данных, собираемых для отображения 2Д траектории превысила 10000000!");
// Shown in red when the capture passes the stop threshold, after _check_2d_size has stopped it.
const QString SIZE_STOP_TEXT = QStringLiteral(
    "Длина данных, собираемых для отображения 2Д траектории, превысила 20000000! Запись данных "
    "остановлена.");

// A plot with its toolbar above it.
QWidget* plot_page(NavigationToolbar* toolbar, PlotCanvas* plot) {
    // The plot gets stretch 1 and the toolbar 0, so all spare height goes to the plot. The widgets
    // are made without a parent and are owned by whatever layout the page is put in.
    auto* page = new QWidget();
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(toolbar);
    layout->addWidget(plot, 1);
    return page;
}

// Both rulers are switched together, so the trajectory and time views never differ in whether they
// can be used.
void set_rulers_active(Canvas2D& views, bool active) {
    views.ruler->active = active;
    views.ruler_time->active = active;
}

}  // namespace

// The stacked layout's page indices are fixed here: 0 is the trajectory plot and 1 is the time
// plot with its channel box. _change_2d_view and the radio buttons rely on these indices.
void Oscilloscope::_init_2d_widgets() {
    Canvas2D& views = *canvas->canvas_2d;

    auto* time_page = new QWidget();
    auto* time_row = new QHBoxLayout(time_page);
    time_row->addWidget(plot_page(views.toolbar_time, views.canvas_time), 1);
    time_row->addWidget(views.time_view_box->main_widget, 0, Qt::AlignTop);
    QWidget* trajectory_page = plot_page(views.toolbar, views.canvas);

    layout_plot_2d = new QStackedLayout();
    layout_plot_2d->insertWidget(0, trajectory_page);
    layout_plot_2d->insertWidget(1, time_page);
    widget_plot_2d->setLayout(layout_plot_2d);
    layout_plot_2d->setCurrentIndex(0);

    // The checked radio button must match page 0 set just above, or the first toggle would show
    // the wrong page.
    radio_button_traj_2d->setChecked(true);
    radio_button_time_2d->setChecked(false);
    connect(radio_button_time_2d, &QRadioButton::toggled, this, [this] { _change_2d_view(1); });
    connect(radio_button_traj_2d, &QRadioButton::toggled, this, [this] { _change_2d_view(0); });

    connect(button_start_2d, &QPushButton::clicked, this, [this] { _start_2d(); });
    connect(button_stop_2d, &QPushButton::clicked, this, [this] { _stop_2d(); });
    connect(button_pause_2d, &QPushButton::clicked, this, [this] { _pause_2d(); });
    // All three capture buttons start disabled here.
    button_start_2d->setEnabled(false);
    button_stop_2d->setEnabled(false);
    button_pause_2d->setEnabled(false);

    // One item is added for each axis of the larger of the two streamer structures. Each item is
    // 1-based, with its number as both text and data.
    const int axes = std::max(OutputStreamerStructure::AXES_NUMBER, InputStreamerStructure::AXES_NUMBER);
    for (int n = 1; n <= axes; ++n) {
        combo_box_2d_x->addItem(QString::number(n), n);
        combo_box_2d_y->addItem(QString::number(n), n);
    }
    connect(combo_box_2d_x, QOverload<int>::of(&QComboBox::activated), this,
            [this] { _choose_2d_x(); });
    connect(combo_box_2d_y, QOverload<int>::of(&QComboBox::activated), this,
            [this] { _choose_2d_y(); });
    // setCurrentText does not emit activated, which Qt sends only on a user's choice. The canvas
    // is therefore told of the starting axes 1 and 2 by direct calls.
    combo_box_2d_x->setCurrentText(QStringLiteral("1"));
    combo_box_2d_y->setCurrentText(QStringLiteral("2"));
    _choose_2d_x();
    _choose_2d_y();

    connect(button_save_data_2d, &QPushButton::clicked, this, [this] { save_to_file_2d(); });

    // Binds each time-plot row's check box and multiplier to its index.
    for (int num = 0; num < Canvas2D::NUMBER_OF_TIME_PLOTS; ++num) _bind_ch_2d(num);

    connect(combo_box_2d_frequency_view, QOverload<int>::of(&QComboBox::activated), this,
            [this] { _choose_2d_frequency(); });
    // As with the axes, the starting step of 10 reaches the canvas only through the direct call
    // that follows.
    combo_box_2d_frequency_view->setCurrentText(QStringLiteral("10"));
    _choose_2d_frequency();
}

void Oscilloscope::_change_2d_view(int view) {
    // A click toggles both radio buttons; only the one that became checked switches the page.
    if (view == 0 && radio_button_traj_2d->isChecked()) layout_plot_2d->setCurrentIndex(0);
    if (view == 1 && radio_button_time_2d->isChecked()) layout_plot_2d->setCurrentIndex(1);
}

// The rulers are switched off and their marks removed before capture starts, so no old measurement
// stays over new data. The axis and point-step choices are locked while capturing, and the save
// and warning labels are cleared.
void Oscilloscope::_start_2d() {
    Canvas2D& views = *canvas->canvas_2d;
    set_rulers_active(views, false);
    views.ruler->remove();
    views.ruler_time->remove();
    views.data->start();
    button_start_2d->setEnabled(false);
    button_stop_2d->setEnabled(true);
    button_pause_2d->setEnabled(true);
    combo_box_2d_x->setEnabled(false);
    combo_box_2d_y->setEnabled(false);
    label_save_data_2d->setText(QString());
    label_warnings_2d->setText(QString());
    combo_box_2d_frequency_view->setEnabled(false);
}

// Unlike pause, stop unlocks the axis and step choices, so the next start may use different ones.
void Oscilloscope::_stop_2d() {
    Canvas2D& views = *canvas->canvas_2d;
    set_rulers_active(views, true);
    views.stop();
    button_start_2d->setEnabled(true);
    button_stop_2d->setEnabled(false);
    button_pause_2d->setEnabled(false);
    combo_box_2d_x->setEnabled(true);
    combo_box_2d_y->setEnabled(true);
    combo_box_2d_frequency_view->setEnabled(true);
}

// A paused capture keeps Stop enabled and the axes locked. The step combo is left as _start_2d set
// it, disabled.
void Oscilloscope::_pause_2d() {
    Canvas2D& views = *canvas->canvas_2d;
    set_rulers_active(views, true);
    views.pause();
    button_start_2d->setEnabled(true);
    button_stop_2d->setEnabled(true);
    button_pause_2d->setEnabled(false);
    combo_box_2d_x->setEnabled(false);
    combo_box_2d_y->setEnabled(false);
}

// The item text is the 1-based axis number; for example "2" gives 2.
void Oscilloscope::_choose_2d_x() { canvas->canvas_2d->choose_2d_x(combo_box_2d_x->currentText().toInt()); }

void Oscilloscope::_choose_2d_y() { canvas->canvas_2d->choose_2d_y(combo_box_2d_y->currentText().toInt()); }

void Oscilloscope::_choose_2d_frequency() {
    canvas->canvas_2d->change_point_frequency(combo_box_2d_frequency_view->currentText().toInt());
}

// The box is ticked before the handler is connected, so this starting state triggers no
// _change_2d_time_view call.
void Oscilloscope::_bind_ch_2d(int num) {
    TimeViewBox& box = *canvas->canvas_2d->time_view_box;
    box.check_box_ch[num]->setChecked(true);
    connect(box.check_box_ch[num], &QCheckBox::stateChanged, this,
            [this, num] { _change_2d_time_view(num); });
    connect(box.multiply_ch[num], QOverload<int>::of(&QComboBox::activated), this,
            [this, num] { _change_2d_time_multiply_coef(num); });
}

void Oscilloscope::_change_2d_time_view(int num) {
    Canvas2D& views = *canvas->canvas_2d;
    views.time_set_view(num, views.time_view_box->check_box_ch[num]->isChecked());
}

// The multiplier is parsed from the combo's text; text that is not a number gives 0.
void Oscilloscope::_change_2d_time_multiply_coef(int num) {
    Canvas2D& views = *canvas->canvas_2d;
    views.time_set_multiply_coef(num, views.time_view_box->multiply_ch[num]->currentText().toDouble());
}

// On success the label shows the path the export returned; on an ExportError it shows the error
// text instead.
void Oscilloscope::save_to_file_2d() {
    try {
        const QString path = canvas->canvas_2d->data->save_current_data_to_file();
        label_save_data_2d->setText(QStringLiteral("Сохранено в: ") + path);
    } catch (const ExportError& error) {
        // The export has logged its error line already.
        label_save_data_2d->setText(QStringLiteral("Ошибка сохранения: ") +
                                    QString::fromStdString(error.what()));
    }
}

// Nothing is drawn while the scope tab is current. Widget changes are handed to queue_call rather
// than made here, and the error figures are worked out under the data mutex only while capture is
// active.
void Oscilloscope::update_canvas_2d_task() {
    if (_scope_tab_current) return;
    Canvas2D& views = *canvas->canvas_2d;
    views.update();
    if (views.data->active) queue_call(this, [this] { _cursors->capture_shown(); });

    // Stays empty when capture is inactive, in which case the labels keep their last values.
    std::optional<std::pair<qint64, qint64>> errors;
    {
        QMutexLocker locker(&canvas->data.mutex);
        if (views.data->active) errors = views.data->calc_max_pos_error();
    }
    if (!errors) return;
    queue_call(this, [this, errors] {
        // The tab may have changed while the errors were worked out: the labels rest then.
        if (_scope_tab_current) return;
        label_max_error_x->setText(MAX_ERROR_X_TEXT + QString::number(errors->first));
        label_max_error_y->setText(MAX_ERROR_Y_TEXT + QString::number(errors->second));
    });
}

// The sample count and the restart flag are read together under the data mutex. The stop threshold
// is tested first, so a capture past both thresholds is stopped rather than only warned about.
void Oscilloscope::_check_2d_size() {
    qint64 samples = 0;
    bool restart = true;
    {
        QMutexLocker locker(&canvas->data.mutex);
        samples = canvas->data.plot_2d.data_2d.front().size();
        restart = canvas->data.plot_2d.restart_data;
    }
    // While the data is restarting, the count is not checked.
    if (restart) return;
    // The count is scaled by 9 before it is compared with the thresholds.
    if (9 * samples >= ARRAY_2D_LENGTH_ERROR) {
        _stop_2d();
        label_warnings_2d->setText(SIZE_STOP_TEXT);
        label_warnings_2d->setStyleSheet(QStringLiteral("color: red;"));
    } else if (9 * samples >= ARRAY_2D_LENGTH_WARN) {
        label_warnings_2d->setText(SIZE_WARNING_TEXT);
        label_warnings_2d->setStyleSheet(QStringLiteral("color: black;"));
    }
}
