/*
 * Keeps the trajectory plot and the time plot in step with the session's capture. update, on the
 * worker, cuts thinned and scaled copies of the series once in every UPDATE_PERIOD calls under the
 * session's hold, advances the time page, then queues the drawing to the GUI thread. A generation
 * counter, bumped by the GUI-side full redraws (update_data, update_time_at_the_stop), makes such
 * queued refreshes that were read earlier drop themselves. stop and pause end the capture and draw
 * the whole capture at full resolution; the visibility, multiplier and point-step setters re-read
 * the capture and redraw at once.
 */
#include "canvas_2d.h"

#include <sys/mman.h>

#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "acquisition_session.h"
#include "logger.h"
#include "navigation_toolbar.h"
#include "plot_canvas.h"
#include "plot_trace.h"
#include "ruler_2d.h"
#include "ruler_style.h"
#include "thread_order.h"

namespace {

// Long sequences (the full view) go into fresh memory; huge pages make its first touch far cheaper.
void prefer_huge_pages(void* data, size_t bytes) {
    // Only whole 2 MiB pages inside the buffer are advised: begin rounds up, end rounds down; a 3
    // MiB buffer starting 1 MiB past a boundary gets the 2 MiB between its next two boundaries, a
    // buffer under 2 MiB may get none.
    constexpr uintptr_t HUGE_PAGE = 2u << 20;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(HUGE_PAGE - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// Every step-th value of values[begin, end), times coef.
template <typename T>
QVector<double> take_every(const T* values, int begin, int end, int step, double coef = 1.0) {
    QVector<double> out;
    if (begin >= end) return out;
    // Rounds up: begin 0, end 10, step 3 gives (9 / 3) + 1 = 4 values, at indices 0, 3, 6 and 9.
    const int count = (end - begin - 1) / step + 1;
    out.reserve(count);
    // Advised before resize writes anything, so the first touch already lands on the advised
    // range.
    prefer_huge_pages(out.data(), out.capacity() * sizeof(double));
    // Sized first, then written through a pointer: a loop of appends checks the capacity at
    // every value and runs in no vector lanes.
    out.resize(count);
    double* to = out.data();
    for (int k = begin; k < end; k += step) *to++ = values[k] * coef;
    return out;
}

// TimeViewBox takes the series names as a QStringList.
QStringList fields_names() {
    QStringList names;
    for (const QString& name : Plot2D::FIELDS_NAMES_ARR) names.append(name);
    return names;
}

}  // namespace

Canvas2D::Canvas2D(PlotCanvas* canvas, NavigationToolbar* toolbar, AcquisitionSession& session,
                   PlotCanvas* canvas_time, NavigationToolbar* toolbar_time)
    : _canvas(canvas),
      _toolbar(toolbar),
      _canvas_time(canvas_time),
      _toolbar_time(toolbar_time),
      _time_view_box(std::make_unique<TimeViewBox>(Plot2D::NUMBER_OF_AXES, Plot2D::SERIES_PER_AXIS,
                                                   fields_names())),
      _session(session) {
    // The first refresh comes once the counter reaches UPDATE_PERIOD, or at once after
    // refresh_on_next_update.
    _update_count = 0;

    // Series are laid out axis by axis, SERIES_PER_AXIS each: X values come from the first axis's
    // block, Y values from the second's.
    const AcquisitionSession::Capture capture = session.capture();
    const QVector<double>& time = capture.time;
    const std::vector<Series>& series = capture.series;
    auto whole = [&series](int s, double coef) {
        const Series& values = series[static_cast<size_t>(s)];
        return take_every(values.constData(), 0, values.size(), 1, coef);
    };
    // Made without colours, in this order: reference path blue, actual path orange.
    _plot_pos_ref = _canvas->trace(whole(Plot2D::POSITION_REF_INDEX, 1),
                                   whole(Plot2D::SERIES_PER_AXIS + Plot2D::POSITION_REF_INDEX, 1));
    _plot_pos = _canvas->trace(whole(Plot2D::POSITION_INDEX, 1),
                               whole(Plot2D::SERIES_PER_AXIS + Plot2D::POSITION_INDEX, 1));
    // Every time trace starts shown with multiplier 1, drawn from the full capture.
    for (int i = 0; i < NUMBER_OF_TIME_PLOTS; ++i) {
        _multiply_coef[i] = 1.0;
        _time_shown[i] = true;
        _plots_time[i] = _canvas_time->trace(time, whole(i, _multiply_coef[i]));
    }

    _ruler = std::make_unique<Ruler2D>(_canvas, false, RulerStyle::line(), RulerStyle::marker());
    _ruler_time =
        std::make_unique<Ruler2D>(_canvas_time, false, RulerStyle::line(), RulerStyle::marker());

    _canvas_time->repaint_now();
    _canvas->repaint_now();
}

Canvas2D::~Canvas2D() = default;

Canvas2D::_TraceData Canvas2D::_read_capture(const Plot2D& capture) const {
    _TraceData traces;
    traces.generation = _generation;
    // Clamped to at least 1 so take_every always steps forward.
    const int step = std::max(1, capture.frequency_of_points_to_show.load());
    const std::vector<Series>& s = capture.data_2d;
    auto series = [&s](int index) -> const Series& { return s[static_cast<size_t>(index)]; };

    const int x_pos = Plot2D::POSITION_INDEX;
    const int x_ref = Plot2D::POSITION_REF_INDEX;
    const int y_pos = Plot2D::SERIES_PER_AXIS + Plot2D::POSITION_INDEX;
    const int y_ref = Plot2D::SERIES_PER_AXIS + Plot2D::POSITION_REF_INDEX;
    // The shortest of the four series, so each X value has its Y in both paths.
    const int path_length = std::min(
        {series(x_pos).size(), series(y_pos).size(), series(x_ref).size(), series(y_ref).size()});
    traces.pos_x = take_every(series(x_pos).constData(), 0, path_length, step);
    traces.pos_y = take_every(series(y_pos).constData(), 0, path_length, step);
    traces.ref_x = take_every(series(x_ref).constData(), 0, path_length, step);
    traces.ref_y = take_every(series(y_ref).constData(), 0, path_length, step);

    // The shortest of the time axis and all series, so time_x and every time_y have one length.
    int time_length = capture.time_arr.size();
    for (const Series& values : s) time_length = std::min(time_length, values.size());
    // Sample index of the current page's left edge: time_x_max 30 gives (30 - 10) * 20000 =
    // 400000; clamped below at 0 and above at time_length.
    const qint64 page_start =
        std::max<qint64>(0, (static_cast<qint64>(capture.time_x_max) - VIEW_IN_WORK_CANVAS_TIME) *
                                SAMPLES_PER_SECOND);
    const int begin = static_cast<int>(std::min<qint64>(page_start, time_length));
    traces.time_x = take_every(capture.time_arr.constData(), begin, time_length, step);
    for (int i = 0; i < NUMBER_OF_TIME_PLOTS; ++i) {
        // A hidden trace is left empty, and _put_data then leaves its plot untouched.
        if (!_time_shown[i]) continue;
        traces.time_y[i] =
            take_every(series(i).constData(), begin, time_length, step, _multiply_coef[i]);
    }
    return traces;
}

std::optional<Canvas2D::_Range> Canvas2D::_advance_page(Plot2D& capture) {
    // No page while the capture is empty or inactive; the time redraw then keeps its current x
    // range.
    if (capture.time_arr.isEmpty() || !capture.active) return std::nullopt;
    // One page per refresh, however far the capture has run ahead.
    if (capture.time_arr.last() > capture.time_x_max)
        capture.time_x_max += VIEW_IN_WORK_CANVAS_TIME;
    const double end = capture.time_x_max;
    // At time_x_max 10 or below the page is [0, 10]: never negative, never shorter than the first
    // page.
    return _Range{std::max(0.0, end - VIEW_IN_WORK_CANVAS_TIME),
                  std::max<double>(VIEW_IN_WORK_CANVAS_TIME, end)};
}

void Canvas2D::_put_data(const _TraceData& traces) {
    _plot_pos->set_data(traces.pos_x, traces.pos_y);
    _plot_pos_ref->set_data(traces.ref_x, traces.ref_y);
    if (on_path_set) on_path_set();
    for (int i = 0; i < NUMBER_OF_TIME_PLOTS; ++i) {
        // A hidden trace stays cleared.
        if (traces.time_y[i] && _plots_time[i]->is_visible_trace())
            _plots_time[i]->set_data(traces.time_x, *traces.time_y[i]);
    }
}

void Canvas2D::update() {
    std::shared_ptr<_TraceData> traces;
    std::optional<_Range> time_range;
    _session.read_capture([&](Plot2D& capture) {
        // The counter rises on every call, so one call in UPDATE_PERIOD refreshes; while the
        // capture is inactive it keeps climbing, so the first active call refreshes at once.
        if (_update_count >= UPDATE_PERIOD && capture.active) {
            traces = std::make_shared<_TraceData>(_read_capture(capture));
            time_range = _advance_page(capture);
            _update_count = 0;
        }
        ++_update_count;
    });
    if (!traces) return;

    // The lambda shares the traces through the shared_ptr; it runs on the GUI thread and drops
    // itself if the GUI bumped the generation after this read.
    queue_call(this, [this, traces, time_range] {
        if (traces->generation != _generation) return;
        _put_data(*traces);
        try {
            // _redraw_trajectory processes pending events, which may run a full view or
            // update_data.
            _redraw_trajectory();
            // Pending events may have brought a full view; the page must not cover it.
            if (traces->generation != _generation) return;
            _redraw_time(time_range);
        } catch (const std::exception& error) {
            _log_redraw_failure(error);
        }
    });
}

void Canvas2D::update_data() {
    // Bumped inside the same hold as the read: any refresh read earlier carries an older
    // generation and is dropped, any read later carries this one.
    _put_data(_session.read_capture([this](const Plot2D& capture) {
        ++_generation;
        return _read_capture(capture);
    }));
}

void Canvas2D::redraw() {
    try {
        _redraw_trajectory();
        // _advance_page runs inside the session's hold, since it may move time_x_max one page.
        _redraw_time(_session.read_capture(&Canvas2D::_advance_page));
    } catch (const std::exception& error) {
        _log_redraw_failure(error);
    }
}

void Canvas2D::_redraw_trajectory() {
    _canvas->rescale();
    _toolbar->reset_view_history();
    _canvas->request_repaint();
    // Lets the requested repaint happen now rather than on a later event loop turn.
    PlotCanvas::process_pending_events();
}

void Canvas2D::_redraw_time(const std::optional<_Range>& time_range) {
    if (time_range) _canvas_time->set_x_range(time_range->first, time_range->second);
    _canvas_time->rescale_y();
    _toolbar_time->reset_view_history();
    _canvas_time->request_repaint();
    PlotCanvas::process_pending_events();
}

void Canvas2D::_log_redraw_failure(const std::exception& error) const {
    qCWarning(logger()).noquote() << "We can't redraw 2d data at this point. Error:"
                                  << error.what();
}

void Canvas2D::update_time_at_the_stop() {
    {
        // The generation is bumped here too, so a page refresh still queued cannot overwrite this
        // full view.
        const auto [time, series] = _session.read_capture([this](const Plot2D& capture) {
            ++_generation;
            return std::make_pair(capture.time_arr, capture.data_2d);
        });
        // An empty capture leaves the traces and the view as they are.
        if (time.isEmpty()) return;
        for (int i = 0; i < NUMBER_OF_TIME_PLOTS; ++i) {
            if (!_plots_time[i]->is_visible_trace()) continue;
            const Series& values = series[static_cast<size_t>(i)];
            const int length = std::min(time.size(), values.size());
            _plots_time[i]->set_data(
                time, take_every(values.constData(), 0, length, 1, _multiply_coef[i]));
        }
        // The capture's own series are let go here, before events run: a capture resumed from
        // a pause would otherwise copy them on its next block.
    }
    try {
        // Rescales both axes to the whole capture, unlike the page redraw, which fixes the x
        // range.
        _canvas_time->rescale();
        _canvas_time->repaint_now();
        PlotCanvas::process_pending_events();
        _toolbar_time->reset_view_history();
    } catch (const std::exception& error) {
        _log_redraw_failure(error);
    }
}

void Canvas2D::stop() {
    _session.stop_capture();
    update_time_at_the_stop();
    // Puts the page back to [0, 10] for the next capture.
    _session.read_capture([](Plot2D& capture) { capture.time_x_max = VIEW_IN_WORK_CANVAS_TIME; });
}

void Canvas2D::pause() {
    _session.pause_capture();
    update_time_at_the_stop();
}

void Canvas2D::choose_2d_x(int axis_n) {
    _session.change_capture_axis_x(axis_n);
}

void Canvas2D::choose_2d_y(int axis_n) {
    _session.change_capture_axis_y(axis_n);
}

void Canvas2D::time_set_view(int channel, bool show) {
    // Showing only restores the line; its data comes from update_data below.
    if (show) {
        _plots_time[channel]->set_line_style(LineStyle::Solid);
    } else {
        _plots_time[channel]->hide();
        remove_plot_time(channel);
    }
    // Set before update_data so its read and the worker's next read both see it.
    _time_shown[channel] = show;
    update_data();
    redraw();
}

void Canvas2D::remove_plot_time(int plot_num) {
    _plots_time[plot_num]->clear();
}

void Canvas2D::time_set_multiply_coef(int channel, double coef) {
    // The multiplier is applied when cutting the capture, so the trace is re-read rather than
    // rescaled.
    _multiply_coef[channel] = coef;
    update_data();
    redraw();
}

void Canvas2D::change_point_frequency(int new_frequency) {
    // Written inside the session's hold because _read_capture reads it there.
    _session.read_capture(
        [new_frequency](Plot2D& capture) { capture.frequency_of_points_to_show = new_frequency; });
    update_data();
    redraw();
}

int Canvas2D::point_step() const {
    return _session.read_capture(
        [](const Plot2D& capture) { return capture.frequency_of_points_to_show.load(); });
}

void Canvas2D::show_path(bool shown) {
    _plot_pos->set_visible(shown);
}

void Canvas2D::set_rulers_active(bool active) {
    _ruler->active = active;
    _ruler_time->active = active;
}

void Canvas2D::remove_rulers() {
    _ruler->remove();
    _ruler_time->remove();
}
