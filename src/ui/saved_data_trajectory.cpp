/*
 * Draws a loaded reference export on the trajectory tab's X-Y plot and time plot, colours the
 * measured X-Y path by its distance from that reference, and writes the session's capture as CSV.
 * The constructor connects the time rows, multipliers and point-step combo to _show_reference, so
 * the reference traces are rebuilt with the same thinning and scaling as the tab's own traces.
 * Reference traces are created on the first call that finds a reference, then only refilled or
 * cleared. A path repaint requested while the X-Y canvas is hidden waits in _path_repaint_due
 * until a radio-button or tab change reveals it.
 */
#include "saved_data_trajectory.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QTabWidget>
#include <cmath>

#include "acquisition_session.h"
#include "canvas_2d.h"
#include "color_path.h"
#include "csv_writer.h"
#include "export_writer.h"
#include "form_widget.h"
#include "output_streamer_structure.h"
#include "plot_canvas.h"
#include "plot_trace.h"
#include "time_view_box.h"

namespace {
// Every step-th value from 0, times coef.
QVector<double> thinned(const Series& values, int step, double coef = 1.0) {
    // Sized by rounding up: 10 values with step 3 keep indices 0, 3, 6 and 9, and (10 + 3 − 1) / 3
    // = 4. step must be at least 1, or the loop never advances.
    QVector<double> out;
    out.reserve((values.size() + step - 1) / step);
    for (int k = 0; k < values.size(); k += step) out.append(values[k] * coef);
    return out;
}
}  // namespace

SavedDataTrajectory::SavedDataTrajectory(QWidget* form, Canvas2D& views,
                                         AcquisitionSession& session)
    : SavedDataController(form, QStringLiteral("_2d")),
      _check_box_color_by_error_2d(
          form_widget<QCheckBox>(form, QStringLiteral("check_box_color_by_error_2d"))),
      _views(views),
      _session(session) {
    // Fetched once; set_color_by_error shows or hides it, and it is refilled from the current path
    // whenever it is turned on or the path changes while it is visible.
    _error_path = views.canvas()->color_path(ERROR_SCALE_LABEL);
    // Unticked before the toggled connection exists, so this does not call set_color_by_error.
    _check_box_color_by_error_2d->setChecked(false);
    connect(_check_box_color_by_error_2d, &QCheckBox::toggled, this,
            [this](bool on) { set_color_by_error(on); });
    // A hidden error path is not recomputed here; set_color_by_error refills it when it is turned
    // on.
    views.on_path_set = [this] {
        if (_error_path->visible()) _update_error_path();
    };

    // After the tab's own handlers: the reference follows the time rows and the point step.
    TimeViewBox& box = views.time_view_box();
    connect(&box, &TimeViewBox::ticked, this, [this] { _show_reference(); });
    connect(&box, &TimeViewBox::multiplier_chosen, this, [this] { _show_reference(); });
    connect(form_widget<QComboBox>(form, QStringLiteral("combo_box_2d_frequency_view")),
            QOverload<int>::of(&QComboBox::activated), this, [this] { _show_reference(); });
    // Either change may bring the X-Y canvas on screen, which lets a deferred repaint run.
    connect(form_widget<QRadioButton>(form, QStringLiteral("radio_button_traj_2d")),
            &QRadioButton::toggled, this, [this] { _repaint_path_if_due(); });
    connect(form_widget<QTabWidget>(form, QStringLiteral("tab_widget")),
            &QTabWidget::currentChanged, this, [this] { _repaint_path_if_due(); });
}

void SavedDataTrajectory::repaint_path_when_shown() {
    _path_repaint_due = true;
    _repaint_path_if_due();
}

void SavedDataTrajectory::_repaint_path_if_due() {
    // The flag stays set while the canvas is hidden, so the first later change that shows it
    // repaints once and clears it.
    if (!_path_repaint_due || !_views.canvas()->isVisible()) return;
    _path_repaint_due = false;
    _views.canvas()->request_repaint();
}

bool SavedDataTrajectory::colors_by_error() const {
    return _check_box_color_by_error_2d->isChecked();
}

void SavedDataTrajectory::set_color_by_error(bool on) {
    Canvas2D& views = _views;
    // When called from code with a new value, setChecked emits toggled, which runs this method
    // again with the same value; that inner call skips this step.
    if (_check_box_color_by_error_2d->isChecked() != on)
        _check_box_color_by_error_2d->setChecked(on);
    // The plain path and the coloured path are never both shown.
    views.show_path(!on);
    _error_path->set_visible(on);
    if (on) _update_error_path();
    views.canvas()->request_repaint();
}

void SavedDataTrajectory::_update_error_path() {
    const Canvas2D& views = _views;
    const QVector<double>& x = views.path().x_data();
    const QVector<double>& y = views.path().y_data();
    const QVector<double>& ref_x = views.reference_path().x_data();
    const QVector<double>& ref_y = views.reference_path().y_data();
    // The k-th actual point is paired with the k-th reference point, up to the shortest of the
    // four arrays. Actual (3, 4) against reference (0, 0) gives an error of 5.
    const int n = std::min({x.size(), y.size(), ref_x.size(), ref_y.size()});
    QVector<double> error(n);
    for (int k = 0; k < n; ++k) error[k] = std::hypot(ref_x[k] - x[k], ref_y[k] - y[k]);
    _error_path->set_data(x, y, std::move(error));
}

void SavedDataTrajectory::_show_reference() {
    Canvas2D& views = _views;
    // Without a reference, nothing is created and no legend is set.
    if (!_reference_path) {
        if (!reference()) return;
        TraceStyle path_style = reference_style(REFERENCE_PATH_COLOR, views.path().line_width());
        path_style.color = REFERENCE_PATH_COLOR;
        _reference_path = views.canvas()->trace({}, {}, path_style);
        for (int i = 0; i < Canvas2D::NUMBER_OF_TIME_PLOTS; ++i) {
            const PlotTrace& trace = views.time_trace(i);
            _reference_time[static_cast<size_t>(i)] = views.canvas_time()->trace(
                {}, {}, reference_style(trace.color(), trace.line_width()));
        }
    }
    if (!reference()) {
        _reference_path->clear();
        for (PlotTrace* trace : _reference_time) trace->clear();
    } else {
        const std::vector<Series>& series = reference()->series;
        // The reference path is thinned by the same step as the tab's path; a step below 1 is
        // raised to 1.
        const int step = std::max(1, views.point_step());
        // Series come in blocks of SERIES_PER_AXIS per axis, so X's position is at POSITION_INDEX
        // and Y's one block later.
        _reference_path->set_data(
            thinned(series[Plot2D::POSITION_INDEX], step),
            thinned(series[Plot2D::SERIES_PER_AXIS + Plot2D::POSITION_INDEX], step));
        QVector<double> time(reference()->length);
        for (int k = 0; k < time.size(); ++k) time[k] = Plot2D::sample_time(k);
        for (int i = 0; i < Canvas2D::NUMBER_OF_TIME_PLOTS; ++i) {
            PlotTrace* trace = _reference_time[static_cast<size_t>(i)];
            // A time row that is switched off has its reference trace emptied.
            if (!views.time_view_box().is_on(i)) {
                trace->clear();
                continue;
            }
            // Time traces are not thinned, but they are scaled by the same multiplier as row i.
            trace->set_data(time, thinned(series[static_cast<size_t>(i)], 1, views.multiplier(i)));
        }
    }
    _set_legend(views.canvas(), REFERENCE_PATH_COLOR);
    _set_legend(views.canvas_time(), _reference_time.front()->color());
    views.canvas()->request_repaint();
    views.canvas_time()->request_repaint();
}

QString SavedDataTrajectory::_write_csv(const QString& title) {
    const AcquisitionSession::Capture capture = _session.capture();
    const QVector<double>& time = capture.time;
    const std::vector<Series>& series = capture.series;
    const int axes[Plot2D::NUMBER_OF_AXES] = {capture.axis_x, capture.axis_y};
    // As in the raw export: with X = Y only Y's four series, under the same names.
    std::vector<CsvWriter::Column> columns;
    // With axes {3, 3}, first_axis is 1 and only the columns of series[SERIES_PER_AXIS] to
    // series[2·SERIES_PER_AXIS − 1] are written.
    const int first_axis = axes[0] == axes[1] ? 1 : 0;
    for (int a = first_axis; a < Plot2D::NUMBER_OF_AXES; ++a) {
        for (int k = 0; k < Plot2D::SERIES_PER_AXIS; ++k) {
            CsvWriter::Column column;
            // Headers are the export file names for the field and axis, minus their last four
            // characters.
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
