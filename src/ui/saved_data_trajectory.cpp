#include "saved_data_trajectory.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMutexLocker>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <cmath>

#include "canvas_2d.h"
#include "color_path.h"
#include "csv_writer.h"
#include "export_writer.h"
#include "navigation_toolbar.h"
#include "oscilloscope.h"
#include "output_streamer_structure.h"
#include "plot_canvas.h"
#include "plot_data.h"
#include "plot_trace.h"
#include "scope_canvas.h"
#include "time_view_box.h"

namespace {
// Every step-th value from 0, times coef.
QVector<double> thinned(const Series& values, int step, double coef = 1.0) {
    QVector<double> out;
    out.reserve((values.size() + step - 1) / step);
    for (int k = 0; k < values.size(); k += step) out.append(values[k] * coef);
    return out;
}
}  // namespace

SavedDataTrajectory::SavedDataTrajectory(Oscilloscope& window)
    : SavedDataController(window, QStringLiteral("_2d")),
      check_box_color_by_error_2d(
          window.findChild<QCheckBox*>(QStringLiteral("check_box_color_by_error_2d"))) {
    Canvas2D& views = *window.canvas->canvas_2d;
    error_path = views.canvas->color_path(ERROR_SCALE_LABEL);
    check_box_color_by_error_2d->setChecked(false);
    connect(check_box_color_by_error_2d, &QCheckBox::toggled, this,
            [this](bool on) { set_color_by_error(on); });
    views.on_path_set = [this] {
        if (error_path->visible()) _update_error_path();
    };

    // After the window's own handlers: the reference follows the time rows and the point step.
    TimeViewBox& box = *views.time_view_box;
    for (int num = 0; num < Canvas2D::NUMBER_OF_TIME_PLOTS; ++num) {
        connect(box.check_box_ch[num], &QCheckBox::stateChanged, this,
                [this] { _show_reference(); });
        connect(box.multiply_ch[num], QOverload<int>::of(&QComboBox::activated), this,
                [this] { _show_reference(); });
    }
    connect(window.combo_box_2d_frequency_view, QOverload<int>::of(&QComboBox::activated), this,
            [this] { _show_reference(); });
    connect(window.radio_button_traj_2d, &QRadioButton::toggled, this, [this](bool checked) {
        if (!checked || !_path_repaint_due) return;
        _path_repaint_due = false;
        _window.canvas->canvas_2d->canvas->request_repaint();
    });
    connect(window.tab_widget, &QTabWidget::currentChanged, this, [this] {
        if (!_path_repaint_due || !_window.canvas->canvas_2d->canvas->isVisible()) return;
        _path_repaint_due = false;
        _window.canvas->canvas_2d->canvas->request_repaint();
    });
}

void SavedDataTrajectory::show_opened(const ExportReader::Opened& opened) {
    Oscilloscope& window = _window;
    Canvas2D& views = *window.canvas->canvas_2d;
    window.combo_box_2d_x->setCurrentText(QString::number(opened.axis_x));
    window.combo_box_2d_y->setCurrentText(QString::number(opened.axis_y));
    window._choose_2d_x();
    window._choose_2d_y();
    views.data->load(opened.axis_x, opened.axis_y, opened.series);

    // The path as the periodic refresh cuts it, then the Stop: the full view of the time plot and
    // the path fitted, each plot rendered once.
    views.update_data();
    window._stop_2d();
    views.canvas->rescale();
    views.toolbar->reset_view_history();
    // A hidden path view is rendered when it is shown: rendering it now would only delay the view
    // on screen.
    if (views.canvas->isVisible())
        views.canvas->request_repaint();
    else
        _path_repaint_due = true;
    window.button_start_2d->setEnabled(window.client != nullptr);
    window.label_warnings_2d->setText(QString());

    std::pair<qint64, qint64> errors;
    {
        QMutexLocker locker(&window.canvas->data.mutex);
        errors = views.data->calc_max_pos_error();
    }
    window.label_max_error_x->setText(Oscilloscope::MAX_ERROR_X_TEXT +
                                      QString::number(errors.first));
    window.label_max_error_y->setText(Oscilloscope::MAX_ERROR_Y_TEXT +
                                      QString::number(errors.second));
}

void SavedDataTrajectory::set_color_by_error(bool on) {
    Canvas2D& views = *_window.canvas->canvas_2d;
    if (check_box_color_by_error_2d->isChecked() != on) check_box_color_by_error_2d->setChecked(on);
    views.plot_pos->set_visible(!on);
    error_path->set_visible(on);
    if (on) _update_error_path();
    views.canvas->request_repaint();
}

void SavedDataTrajectory::_update_error_path() {
    const Canvas2D& views = *_window.canvas->canvas_2d;
    const QVector<double>& x = views.plot_pos->x_data();
    const QVector<double>& y = views.plot_pos->y_data();
    const QVector<double>& ref_x = views.plot_pos_ref->x_data();
    const QVector<double>& ref_y = views.plot_pos_ref->y_data();
    const int n = std::min({x.size(), y.size(), ref_x.size(), ref_y.size()});
    QVector<double> error(n);
    for (int k = 0; k < n; ++k) error[k] = std::hypot(ref_x[k] - x[k], ref_y[k] - y[k]);
    error_path->set_data(x, y, std::move(error));
}

void SavedDataTrajectory::_show_reference() {
    Canvas2D& views = *_window.canvas->canvas_2d;
    if (!reference_path) {
        if (!reference()) return;
        TraceStyle path_style = reference_style(REFERENCE_PATH_COLOR, views.plot_pos->line_width());
        path_style.color = REFERENCE_PATH_COLOR;
        reference_path = views.canvas->trace({}, {}, path_style);
        for (int i = 0; i < Canvas2D::NUMBER_OF_TIME_PLOTS; ++i) {
            PlotTrace* trace = views.plots_time[static_cast<size_t>(i)];
            reference_time[static_cast<size_t>(i)] = views.canvas_time->trace(
                {}, {}, reference_style(trace->color(), trace->line_width()));
        }
    }
    if (!reference()) {
        reference_path->clear();
        for (PlotTrace* trace : reference_time) trace->clear();
    } else {
        const std::vector<Series>& series = reference()->series;
        const int step = std::max(1, views.data->frequency_of_points_to_show.load());
        reference_path->set_data(
            thinned(series[Plot2D::POSITION_INDEX], step),
            thinned(series[Plot2D::SERIES_PER_AXIS + Plot2D::POSITION_INDEX], step));
        QVector<double> time(reference()->length);
        for (int k = 0; k < time.size(); ++k) time[k] = Plot2D::sample_time(k);
        for (int i = 0; i < Canvas2D::NUMBER_OF_TIME_PLOTS; ++i) {
            PlotTrace* trace = reference_time[static_cast<size_t>(i)];
            if (!views.time_view_box->check_box_ch[i]->isChecked()) {
                trace->clear();
                continue;
            }
            trace->set_data(time,
                            thinned(series[static_cast<size_t>(i)], 1, views.multiply_coef[i]));
        }
    }
    _set_legend(views.canvas, REFERENCE_PATH_COLOR);
    _set_legend(views.canvas_time, reference_time.front()->color());
    views.canvas->request_repaint();
    views.canvas_time->request_repaint();
}

QString SavedDataTrajectory::_write_csv(const QString& title) {
    const Plot2D& capture = *_window.canvas->canvas_2d->data;
    QVector<double> time;
    std::vector<Series> series;
    int axes[Plot2D::NUMBER_OF_AXES];
    {
        QMutexLocker locker(&_window.canvas->data.mutex);
        time = capture.time_arr;
        series = capture.data_2d;
        axes[0] = capture.axis_x_2d;
        axes[1] = capture.axis_y_2d;
    }
    // As in the raw export: with X = Y only Y's four series, under the same names.
    std::vector<CsvWriter::Column> columns;
    const int first_axis = axes[0] == axes[1] ? 1 : 0;
    for (int a = first_axis; a < Plot2D::NUMBER_OF_AXES; ++a) {
        for (int k = 0; k < Plot2D::SERIES_PER_AXIS; ++k) {
            CsvWriter::Column column;
            column.name = ExportWriter::file_name(Plot2D::FIELDS_NAMES_ARR[static_cast<size_t>(k)] +
                                                  OutputStreamerStructure::AXIS_NAME +
                                                  QString::number(axes[a]));
            column.name.chop(4);  // ".dat"
            column.raw = series[static_cast<size_t>(a * Plot2D::SERIES_PER_AXIS + k)];
            column.is_raw = true;
            columns.push_back(std::move(column));
        }
    }
    return CsvWriter::write(title, QStringLiteral("data_2D_"), QDateTime::currentDateTime(), time,
                            columns);
}
