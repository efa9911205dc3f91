/*
 * Drives the trajectory tab. The constructor takes the tab's widgets from the form and builds two
 * plots with toolbars and the Canvas2D views that draw on them. It then wires the controls, saved
 * data and the time view's cursor readout. Start, Stop and Pause enable and disable the controls
 * and tell the views and session. refresh_task runs on the redraw worker and queues its label and
 * readout updates back to this object. show_opened loads an export as a stopped capture.
 */
#include "trajectory_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedLayout>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <optional>
#include <utility>

#include "acquisition_session.h"
#include "canvas_2d.h"
#include "capture_limits.h"
#include "cursor_readout.h"
#include "export_error.h"
#include "form_widget.h"
#include "input_streamer_structure.h"
#include "label_report.h"
#include "navigation_toolbar.h"
#include "output_streamer_structure.h"
#include "plot_canvas.h"
#include "ruler_2d.h"
#include "saved_data_trajectory.h"
#include "thread_order.h"
#include "time_view_colors.h"

namespace {

const QString SIZE_WARNING_TEXT =
    QStringLiteral("Длина данных, собираемых для отображения 2Д траектории превысила 10000000!");
const QString SIZE_STOP_TEXT = QStringLiteral(
    "Длина данных, собираемых для отображения 2Д траектории, превысила 20000000! Запись данных "
    "остановлена.");
// Sequences the capture keeps per sample: its series and the time base.
constexpr int CAPTURE_SEQUENCES = Plot2D::NUMBER_OF_SERIES + 1;
// Figure size is 20 by 10 at 100 dpi; the grid lines are 0.5 wide.
constexpr double FIGURE_WIDTH = 20;
constexpr double FIGURE_HEIGHT = 10;
constexpr double FIGURE_DPI = 100;
constexpr double GRID_WIDTH = 0.5;

// A plot with its toolbar above it.
QWidget* plot_page(NavigationToolbar* toolbar, PlotCanvas* plot) {
    // The plot gets stretch 1, so it takes the height the toolbar leaves.
    auto* page = new QWidget();
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(toolbar);
    layout->addWidget(plot, 1);
    return page;
}

std::unique_ptr<PlotCanvas> make_plot() {
    return std::make_unique<PlotCanvas>(FIGURE_WIDTH, FIGURE_HEIGHT, FIGURE_DPI);
}

}  // namespace

TrajectoryTab::TrajectoryTab(QWidget* form, AcquisitionSession& session)
    : _widget_plot_2d(form_widget<QWidget>(form, QStringLiteral("widget_plot_2d"))),
      _radio_button_traj_2d(
          form_widget<QRadioButton>(form, QStringLiteral("radio_button_traj_2d"))),
      _radio_button_time_2d(
          form_widget<QRadioButton>(form, QStringLiteral("radio_button_time_2d"))),
      _button_start_2d(form_widget<QPushButton>(form, QStringLiteral("button_start_2d"))),
      _button_stop_2d(form_widget<QPushButton>(form, QStringLiteral("button_stop_2d"))),
      _button_pause_2d(form_widget<QPushButton>(form, QStringLiteral("button_pause_2d"))),
      _combo_box_2d_x(form_widget<QComboBox>(form, QStringLiteral("combo_box_2d_x"))),
      _combo_box_2d_y(form_widget<QComboBox>(form, QStringLiteral("combo_box_2d_y"))),
      _combo_box_2d_frequency_view(
          form_widget<QComboBox>(form, QStringLiteral("combo_box_2d_frequency_view"))),
      _button_save_data_2d(form_widget<QPushButton>(form, QStringLiteral("button_save_data_2d"))),
      _label_save_data_2d(form_widget<QLabel>(form, QStringLiteral("label_save_data_2d"))),
      _label_warnings_2d(form_widget<QLabel>(form, QStringLiteral("label_warnings_2d"))),
      _label_max_error_x(form_widget<QLabel>(form, QStringLiteral("label_max_error_x"))),
      _label_max_error_y(form_widget<QLabel>(form, QStringLiteral("label_max_error_y"))),
      _session(session),
      _canvas_plot(make_plot()),
      _toolbar_plot(std::make_unique<NavigationToolbar>(_canvas_plot.get())),
      _canvas_time(make_plot()),
      _toolbar_time(std::make_unique<NavigationToolbar>(_canvas_time.get())) {
    // Built in the body, once both plots and toolbars exist for it to draw on.
    _views = std::make_unique<Canvas2D>(_canvas_plot.get(), _toolbar_plot.get(), session,
                                        _canvas_time.get(), _toolbar_time.get());
    for (PlotCanvas* plot : {_canvas_plot.get(), _canvas_time.get()})
        plot->set_grid(QColor(Qt::gray), LineStyle::Dashed, GRID_WIDTH);

    auto* tab_widget = form_widget<QTabWidget>(form, QStringLiteral("tab_widget"));
    QWidget* tab_scope = form_widget<QWidget>(form, QStringLiteral("tab_scope"));
    // Set from the current page now, then kept up by the tab widget's signal. It is atomic because
    // refresh_task reads it on the worker.
    _scope_tab_current = tab_widget->currentWidget() == tab_scope;
    connect(tab_widget, &QTabWidget::currentChanged, this, [this, tab_widget, tab_scope] {
        _scope_tab_current = tab_widget->currentWidget() == tab_scope;
    });

    // _saved_data uses *_views, and the cursor readout connects to the time rows after the view
    // handlers, so this order matters.
    _init_2d_widgets();
    _saved_data = std::make_unique<SavedDataTrajectory>(form, *_views, session);
    _build_cursors(form);
}

TrajectoryTab::~TrajectoryTab() = default;

void TrajectoryTab::_init_2d_widgets() {
    Canvas2D& views = *_views;

    auto* time_page = new QWidget();
    auto* time_row = new QHBoxLayout(time_page);
    time_row->addWidget(plot_page(_toolbar_time.get(), _canvas_time.get()), 1);
    // The trace rows sit beside the time plot, aligned to the top.
    time_row->addWidget(views.time_view_box().widget(), 0, Qt::AlignTop);
    QWidget* trajectory_page = plot_page(_toolbar_plot.get(), _canvas_plot.get());

    // Page 0 is the trajectory and page 1 the time view, matching change_2d_view's argument.
    _layout_plot_2d = new QStackedLayout();
    _layout_plot_2d->insertWidget(0, trajectory_page);
    _layout_plot_2d->insertWidget(1, time_page);
    _widget_plot_2d->setLayout(_layout_plot_2d);
    _layout_plot_2d->setCurrentIndex(0);

    _radio_button_traj_2d->setChecked(true);
    _radio_button_time_2d->setChecked(false);
    connect(_radio_button_time_2d, &QRadioButton::toggled, this, [this] { change_2d_view(1); });
    connect(_radio_button_traj_2d, &QRadioButton::toggled, this, [this] { change_2d_view(0); });

    connect(_button_start_2d, &QPushButton::clicked, this, [this] { start_2d(); });
    connect(_button_stop_2d, &QPushButton::clicked, this, [this] { stop_2d(); });
    connect(_button_pause_2d, &QPushButton::clicked, this, [this] { pause_2d(); });
    // These stay disabled until connection_changed enables Start.
    _button_start_2d->setEnabled(false);
    _button_stop_2d->setEnabled(false);
    _button_pause_2d->setEnabled(false);

    // The axis list covers the larger of the output and input axis counts, items 1 to that count.
    const int axes =
        std::max(OutputStreamerStructure::AXES_NUMBER, InputStreamerStructure::AXES_NUMBER);
    for (int n = 1; n <= axes; ++n) {
        _combo_box_2d_x->addItem(QString::number(n), n);
        _combo_box_2d_y->addItem(QString::number(n), n);
    }
    connect(_combo_box_2d_x, QOverload<int>::of(&QComboBox::activated), this,
            [this] { choose_2d_x(); });
    connect(_combo_box_2d_y, QOverload<int>::of(&QComboBox::activated), this,
            [this] { choose_2d_y(); });
    _combo_box_2d_x->setCurrentText(QStringLiteral("1"));
    _combo_box_2d_y->setCurrentText(QStringLiteral("2"));
    // setCurrentText does not emit activated, so the handlers are called here to pass X = 1 and Y
    // = 2 to the views.
    choose_2d_x();
    choose_2d_y();

    connect(_button_save_data_2d, &QPushButton::clicked, this, [this] { save_to_file_2d(); });

    TimeViewBox& box = _views->time_view_box();
    // These ticks come before the handlers below are connected, so they only set the boxes.
    for (int num = 0; num < box.rows(); ++num) box.set_on(num, true);
    connect(&box, &TimeViewBox::ticked, this, [this](int num) { change_2d_time_view(num); });
    connect(&box, &TimeViewBox::multiplier_chosen, this,
            [this](int num) { change_2d_time_multiply_coef(num); });

    connect(_combo_box_2d_frequency_view, QOverload<int>::of(&QComboBox::activated), this,
            [this] { choose_2d_frequency(); });
    _combo_box_2d_frequency_view->setCurrentText(QStringLiteral("10"));
    // The default step of 10 is passed to the views the same way.
    choose_2d_frequency();
}

void TrajectoryTab::change_2d_view(int view) {
    // A click toggles both radio buttons; only the one that became checked switches the page.
    if (view == 0 && _radio_button_traj_2d->isChecked()) _layout_plot_2d->setCurrentIndex(0);
    if (view == 1 && _radio_button_time_2d->isChecked()) _layout_plot_2d->setCurrentIndex(1);
}

void TrajectoryTab::start_2d() {
    Canvas2D& views = *_views;
    // Rulers are off and removed during a capture. The axes and point step are locked until Stop.
    views.set_rulers_active(false);
    views.remove_rulers();
    _session.start_capture();
    _button_start_2d->setEnabled(false);
    _button_stop_2d->setEnabled(true);
    _button_pause_2d->setEnabled(true);
    _combo_box_2d_x->setEnabled(false);
    _combo_box_2d_y->setEnabled(false);
    _label_save_data_2d->setText(QString());
    _label_warnings_2d->setText(QString());
    _combo_box_2d_frequency_view->setEnabled(false);
}

void TrajectoryTab::stop_2d() {
    Canvas2D& views = *_views;
    // Stop frees the axes and step and turns the rulers back on.
    views.set_rulers_active(true);
    views.stop();
    _button_start_2d->setEnabled(true);
    _button_stop_2d->setEnabled(false);
    _button_pause_2d->setEnabled(false);
    _combo_box_2d_x->setEnabled(true);
    _combo_box_2d_y->setEnabled(true);
    _combo_box_2d_frequency_view->setEnabled(true);
}

void TrajectoryTab::pause_2d() {
    Canvas2D& views = *_views;
    // Pause keeps the axes and step locked and leaves Start to resume and Stop to end.
    views.set_rulers_active(true);
    views.pause();
    _button_start_2d->setEnabled(true);
    _button_stop_2d->setEnabled(true);
    _button_pause_2d->setEnabled(false);
    _combo_box_2d_x->setEnabled(false);
    _combo_box_2d_y->setEnabled(false);
}

void TrajectoryTab::choose_2d_x() {
    // The items are plain numbers, so the text converts directly to the axis number.
    _views->choose_2d_x(_combo_box_2d_x->currentText().toInt());
}

void TrajectoryTab::choose_2d_y() {
    _views->choose_2d_y(_combo_box_2d_y->currentText().toInt());
}

void TrajectoryTab::choose_2d_frequency() {
    _views->change_point_frequency(_combo_box_2d_frequency_view->currentText().toInt());
}

void TrajectoryTab::change_2d_time_view(int num) {
    Canvas2D& views = *_views;
    views.time_set_view(num, views.time_view_box().is_on(num));
}

void TrajectoryTab::change_2d_time_multiply_coef(int num) {
    Canvas2D& views = *_views;
    views.time_set_multiply_coef(num, views.time_view_box().multiplier(num));
}

void TrajectoryTab::save_to_file_2d() {
    try {
        // save_capture throws ExportError on failure; otherwise the saved path is shown.
        const QString path = _session.save_capture();
        LabelReport::show_saved(_label_save_data_2d, path);
    } catch (const ExportError& error) {
        // The export has logged its English error line already.
        LabelReport::show_save_error(_label_save_data_2d, error);
    }
}

void TrajectoryTab::refresh_task() {
    // The whole refresh is skipped while the scope page is showing.
    if (_scope_tab_current) return;
    _views->update();
    // The readout refresh is queued to this object, so it runs on the GUI thread.
    if (_session.capture_active()) queue_call(this, [this] { _capture_shown(); });

    // The active flag and the errors in one hold of the capture.
    const auto errors = _session.read_capture(
        [](const Plot2D& capture) -> std::optional<std::pair<qint64, qint64>> {
            if (!capture.active) return std::nullopt;
            return capture.calc_max_pos_error();
        });
    if (!errors) return;
    queue_call(this, [this, errors] {
        // The tab may have changed while the errors were worked out: the labels rest then.
        if (_scope_tab_current) return;
        _show_errors(errors->first, errors->second);
    });
}

void TrajectoryTab::_show_errors(qint64 error_x, qint64 error_y) {
    _label_max_error_x->setText(MAX_ERROR_X_TEXT + QString::number(error_x));
    _label_max_error_y->setText(MAX_ERROR_Y_TEXT + QString::number(error_y));
}

void TrajectoryTab::check_capture_size() {
    // A restarting capture is not checked.
    const auto [samples, restart] = _session.capture_size();
    if (restart) return;
    // The count is values across all sequences, the series plus time, not samples. The stop test
    // comes first so it wins over the warning. Below both limits the label is left as it was.
    if (CAPTURE_SEQUENCES * samples >= CaptureLimits::ARRAY_2D_LENGTH_ERROR) {
        stop_2d();
        _label_warnings_2d->setText(SIZE_STOP_TEXT);
        _label_warnings_2d->setStyleSheet(QStringLiteral("color: red;"));
    } else if (CAPTURE_SEQUENCES * samples >= CaptureLimits::ARRAY_2D_LENGTH_WARN) {
        _label_warnings_2d->setText(SIZE_WARNING_TEXT);
        _label_warnings_2d->setStyleSheet(QStringLiteral("color: black;"));
    }
}

void TrajectoryTab::connection_changed(bool connected) {
    // Kept so show_opened can restore Start after its stop_2d.
    _connected = connected;
    _button_start_2d->setEnabled(connected);
    _button_stop_2d->setEnabled(false);
    _button_pause_2d->setEnabled(false);
}

void TrajectoryTab::show_opened(const ExportReader::Opened& opened) {
    Canvas2D& views = *_views;
    // The combos take the export's axes, and the handlers pass them to the views before the
    // capture is loaded.
    _combo_box_2d_x->setCurrentText(QString::number(opened.axis_x));
    _combo_box_2d_y->setCurrentText(QString::number(opened.axis_y));
    choose_2d_x();
    choose_2d_y();
    _session.load_capture(opened.axis_x, opened.axis_y, opened.series);

    // The path as the periodic refresh cuts it, then the Stop: the full view of the time plot and
    // the path fitted, each plot rendered once.
    views.update_data();
    // stop_2d enables Start unconditionally; the line below sets it back to the connection state.
    stop_2d();
    _canvas_plot->rescale();
    // The view history is reset so the toolbar's home returns to the fitted path.
    _toolbar_plot->reset_view_history();
    _saved_data->repaint_path_when_shown();
    _button_start_2d->setEnabled(_connected);
    _label_warnings_2d->setText(QString());
    // The labels show the loaded capture's errors, since refresh_task shows none once capture is
    // inactive.
    const std::pair<qint64, qint64> errors = _session.capture_errors();
    _show_errors(errors.first, errors.second);
}

void TrajectoryTab::_build_cursors(QWidget* form) {
    const CursorReadout::Widgets w = CursorReadout::form_widgets(form, QStringLiteral("_2d"));
    Canvas2D& views = *_views;
    AcquisitionSession& session = _session;
    // _cursors is declared after _views, so it is destroyed first and this reference to the views
    // never outlives them.
    auto source = [&views, &session] {
        ReadoutFrame frame;
        const TimeViewBox& box = views.time_view_box();
        const AcquisitionSession::Capture capture = session.capture();
        frame.times = capture.time;
        // Only ticked rows become channels. Each carries heading number i + 1, the shared times,
        // series i, its multiplier and palette colour i.
        for (int i = 0; i < Canvas2D::NUMBER_OF_TIME_PLOTS; ++i) {
            if (!box.is_on(i)) continue;
            frame.channels.push_back(
                {CursorReadout::row_heading(i + 1, box.name(i)),
                 frame.times,
                 capture.series[static_cast<size_t>(i)],
                 views.multiplier(i),
                 i + 1,
                 QColor(TimeViewColors::PLOT_COLORS.at(static_cast<size_t>(i))),
                 {}});
        }
        return frame;
    };
    _cursors = std::make_unique<CursorReadout>(_canvas_time.get(), w, source);
    // The panel is allowed only while the time view is selected.
    _cursors->set_panel_allowed(_radio_button_time_2d->isChecked());

    const auto refresh = [this] { _capture_shown(); };
    const TimeViewBox& box = views.time_view_box();
    // These connect after the ones in _init_2d_widgets, so the views take a change before the
    // readout refreshes.
    connect(&box, &TimeViewBox::ticked, this, refresh);
    connect(&box, &TimeViewBox::multiplier_chosen, this, refresh);
    connect(_radio_button_time_2d, &QRadioButton::toggled, this, [this] {
        _cursors->set_panel_allowed(_radio_button_time_2d->isChecked());
        _capture_shown();
    });
}

void TrajectoryTab::_capture_shown() {
    // Only the time view has a readout, so nothing is refreshed while the trajectory page shows.
    if (_radio_button_time_2d->isChecked()) _cursors->refresh();
}
