/*
 * Draws the live scope. Each channel has one trace on a single PlotCanvas, bound to a session
 * field index and scaled by its multiplier, over the shared time axis _data_x. A refresh runs
 * take_frame first: it copies the newly published frame's series under the session's mutex and
 * moves the time origin to that frame's trigger record. draw_frame then passes each channel that
 * is still bound and visible through update_data and redraws once. update_data thins the points by
 * step_size and rejects series whose length differs from the time axis. It also keeps the
 * full-resolution times and the unscaled samples for readers such as the cursors.
 */
#include "scope_canvas.h"

#include <QBoxLayout>
#include <algorithm>
#include <utility>

#include "acquisition_session.h"
#include "navigation_toolbar.h"
#include "plot_canvas.h"
#include "plot_trace.h"
#include "vertical_line.h"

namespace {
const QColor GRID_COLOR(Qt::gray);
const QColor TRIGGER_LINE_COLOR(Qt::black);
constexpr double TRIGGER_LINE_WIDTH = 0.8;

}  // namespace

ScopeCanvas::ScopeCanvas(AcquisitionSession& session, int num_plots, int step_size,
                         double time_to_show)
    : num_plots(num_plots),
      step_size(step_size),
      _canvas(std::make_unique<PlotCanvas>(FIGURE_WIDTH, FIGURE_HEIGHT, FIGURE_DPI)),
      _toolbar(std::make_unique<NavigationToolbar>(_canvas.get())),
      _session(session),
      _time_to_show(time_to_show) {
    // The time axis must exist before the traces, whose initial x values are taken from it.
    _fill_data_x();
    // Each trace starts as a zero line over the thinned axis.
    for (int i = 0; i < num_plots; ++i) {
        QVector<double> x;
        for (int k = 0; k < _data_x.size(); k += step_size) x.append(_data_x[k]);
        QVector<double> y(x.size(), 0.0);
        _plots.push_back(_canvas->trace(x, y));
    }
    _canvas->set_grid(GRID_COLOR, LineStyle::Dashed, GRID_WIDTH);
    // Every channel starts unbound with multiplier 1.
    _channel_bind.assign(num_plots, UNBOUND);
    _multiply_coef.assign(num_plots, 1.0);
    _trigger_line = std::make_unique<VerticalLine>(_canvas.get(), TRIGGER_LINE_COLOR,
                                                   LineStyle::Dashed, TRIGGER_LINE_WIDTH);
    // Hidden until a frame with a trigger record arrives.
    _trigger_line->set_visible(false);
    _shown_samples.resize(num_plots);
}

ScopeCanvas::~ScopeCanvas() = default;

void ScopeCanvas::_fill_data_x() {
    // n is the number of samples in the shown blocks.
    const int n = PlotData::SEGMENT_LENGTH * _session.blocks_to_show();
    _data_x.resize(n);
    // A triggered frame puts its trigger record at x = 0 and still spans the display time.
    const int origin = std::max(_origin_record, 0);
    // With n = 5, a display time of 0.5 s and origin 0, x runs 0, 0.125 … 0.5. With origin 2, x
    // runs −0.25 … 0.25. A free-running record of −1 is treated as 0, and n = 1 gives a single 0
    // so that nothing is divided by zero.
    for (int k = 0; k < n; ++k) _data_x[k] = n > 1 ? (k - origin) * _time_to_show / (n - 1) : 0.0;
}

void ScopeCanvas::_set_origin(int record) {
    // The mark follows every frame, but the axis is rebuilt only when the origin moves.
    _trigger_line->set_visible(record >= 0);
    if (record == _origin_record) return;
    _origin_record = record;
    _fill_data_x();
}

void ScopeCanvas::hide_plot(int plot_num) {
    _plots[plot_num]->hide();
    remove_plot(plot_num);
    redraw();
}

void ScopeCanvas::show_plot(int plot_num) {
    // An unbound channel stays empty until register_plot binds it.
    _plots[plot_num]->set_line_style(LineStyle::Solid);
    if (_channel_bind[plot_num] != UNBOUND)
        update_data(plot_num, _session.published_series(_channel_bind[plot_num]));
}

void ScopeCanvas::remove_plot(int plot_num) {
    _plots[plot_num]->clear();
}

void ScopeCanvas::unbind(int plot_num) {
    hide_plot(plot_num);
    _channel_bind[plot_num] = UNBOUND;
    remove_plot(plot_num);
}

void ScopeCanvas::change_ch_num(int number_of_channels) {
    // Counts down from the last channel. Channels at or above the new count are unbound and get
    // multiplier 1 again; a count of num_plots or more changes nothing.
    for (int i = num_plots - 1; i >= number_of_channels; --i) {
        hide_plot(i);
        _channel_bind[i] = UNBOUND;
        _multiply_coef[i] = 1.0;
        remove_plot(i);
    }
}

void ScopeCanvas::update_data(int plot_num, const Series& data_y, bool redraw_after) {
    const double coef = _multiply_coef[plot_num];
    QVector<double> x;
    QVector<double> y;
    if (step_size == 1) {
        // A series of another length is dropped and the previous trace is kept.
        if (data_y.size() != _data_x.size()) return;
        x = _data_x;
        y.resize(data_y.size());
        for (int k = 0; k < data_y.size(); ++k) y[k] = data_y[k] * coef;
    } else {
        // Both lengths are rounded up to whole steps: 10 times with step 3 give 4 points.
        const int count_x = (_data_x.size() + step_size - 1) / step_size;
        const int count_y = (data_y.size() + step_size - 1) / step_size;
        if (count_x != count_y) return;
        x.reserve(count_x);
        y.reserve(count_y);
        for (int k = 0; k < _data_x.size(); k += step_size) {
            x.append(_data_x[k]);
            y.append(data_y[k] * coef);
        }
    }
    // The full-resolution times and the unscaled samples are kept, so readers apply the multiplier
    // themselves.
    _shown_samples[plot_num] = {_data_x, data_y};
    _plots[plot_num]->set_data(std::move(x), std::move(y));
    if (redraw_after) redraw();
}

void ScopeCanvas::register_plot(int plot_num, const QString& field_name, bool display_checked) {
    const int index = _session.parse_field_name(field_name);
    // The field is bound even when the row is unticked, so show_plot can fill the trace later.
    _channel_bind[plot_num] = index;
    if (!display_checked) return;
    const Series series = _session.published_series(index);
    if (!series.isEmpty()) update_data(plot_num, series);
}

void ScopeCanvas::register_multiply_coef(int plot_num, double coef) {
    _multiply_coef[plot_num] = coef;
    // The multiplier is stored in any case, so a hidden or unbound channel uses it on its next
    // update.
    if (_channel_bind[plot_num] == UNBOUND || !_plots[plot_num]->is_visible_trace()) return;
    const Series series = _session.published_series(_channel_bind[plot_num]);
    if (!series.isEmpty()) update_data(plot_num, series);
}

void ScopeCanvas::set_auto_redraw(bool state) {
    _session.set_auto_redraw(state);
}

void ScopeCanvas::change_time_to_show(double new_time) {
    _session.change_time_to_show(new_time);
    _time_to_show = new_time;
    // The axis origin is taken from the frame already published, so it matches what is shown.
    const int origin = _session.published_trigger_record();
    _origin_record = origin;
    _trigger_line->set_visible(origin >= 0);
    _fill_data_x();
}

std::optional<ScopeCanvas::TakenFrame> ScopeCanvas::take_frame(
    const std::vector<int>& extra_fields) {
    TakenFrame taken;
    for (int i = 0; i < num_plots; ++i) {
        if (_channel_bind[i] == UNBOUND || !_plots[i]->is_visible_trace()) continue;
        taken.channels.push_back(i);
        taken.fields.push_back(_channel_bind[i]);
    }
    // Extra fields go after the channel fields, so the returned series split at channels.size():
    // the first part belongs to the channels, the rest to extra.
    std::vector<int> fields = taken.fields;
    fields.insert(fields.end(), extra_fields.begin(), extra_fields.end());
    // The frame is taken under the session's mutex, and drawn after it is released.
    std::optional<AcquisitionSession::Frame> frame = _session.take_ready_frame(fields);
    if (!frame) return std::nullopt;
    _set_origin(frame->trigger_record);
    const auto split = frame->series.begin() + static_cast<long>(taken.channels.size());
    taken.series.assign(frame->series.begin(), split);
    taken.extra.assign(split, frame->series.end());
    return taken;
}

void ScopeCanvas::draw_frame(const TakenFrame& frame) {
    for (size_t k = 0; k < frame.channels.size(); ++k) {
        const int channel = frame.channels[k];
        // A channel that was rebound or hidden between take_frame and draw_frame is skipped, so no
        // series is drawn under a field it no longer shows.
        if (_channel_bind[channel] != frame.fields[k] || !_plots[channel]->is_visible_trace())
            continue;
        update_data(channel, frame.series[k], false);
    }
    redraw();
}

void ScopeCanvas::update_canvas() {
    if (const std::optional<TakenFrame> frame = take_frame()) draw_frame(*frame);
}

void ScopeCanvas::redraw() {
    // After rescaling, x is fixed to the axis ends, and the view history is reset so that the
    // toolbar's history starts from the new view.
    _canvas->rescale();
    // A display time under half a block leaves no x values and so no x range to set.
    if (!_data_x.isEmpty()) _canvas->set_x_range(_data_x.first(), _data_x.last());
    _toolbar->reset_view_history();
    _canvas->request_repaint();
    PlotCanvas::process_pending_events();
}

QVector<QPointF> ScopeCanvas::trace_points(int plot_num) const {
    return _plots.at(plot_num)->points();
}

bool ScopeCanvas::trace_visible(int plot_num) const {
    return _plots.at(plot_num)->is_visible_trace();
}

bool ScopeCanvas::trigger_mark_shown() const {
    return _trigger_line->is_visible();
}

void ScopeCanvas::place_in(QBoxLayout& layout) const {
    layout.addWidget(_toolbar.get());
    layout.addWidget(_canvas.get(), 1);
}
