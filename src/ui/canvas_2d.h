#pragma once

#include <QObject>
#include <QVector>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "plot_2d.h"
#include "time_view_box.h"

class AcquisitionSession;
class NavigationToolbar;
class PlotCanvas;
class PlotTrace;
class Ruler2D;

// The trajectory views: the X-Y path of actual and reference position on the trajectory plot,
// the eight captured series over time on the time plot, and a ruler on each.
//
// `update` runs on the 2-D redraw worker: it takes what it draws from the session's capture in one
// hold of its mutex (thinned and scaled there) and hands every plot change to the GUI thread.
// Everything else runs on the GUI thread.
class Canvas2D : public QObject {
    Q_OBJECT

public:
    static constexpr int UPDATE_PERIOD = 5;
    static constexpr int VIEW_IN_WORK_CANVAS_TIME = 10;
    static constexpr int SAMPLES_PER_SECOND = 20000;
    static constexpr int NUMBER_OF_TIME_PLOTS = Plot2D::NUMBER_OF_SERIES;

    Canvas2D(PlotCanvas* canvas, NavigationToolbar* toolbar, AcquisitionSession& session,
             PlotCanvas* canvas_time, NavigationToolbar* toolbar_time);
    ~Canvas2D() override;

    // Periodic refresh, once per received block; refreshes while capture is active.
    void update();
    void update_data();
    void redraw();
    // Full view of the time plot: the whole capture, every sample.
    void update_time_at_the_stop();
    void stop();
    void pause();
    void choose_2d_x(int axis_n);
    void choose_2d_y(int axis_n);
    void time_set_view(int channel, bool show = true);
    void remove_plot_time(int plot_num);
    void time_set_multiply_coef(int channel, double coef);
    void change_point_frequency(int new_frequency);
    // The point step the views draw with.
    int point_step() const;

    // The X-Y plot and the time plot the views draw on (the tab owns them), for the parts of the
    // tab that draw on them as well; the X-Y plot's toolbar.
    PlotCanvas* canvas() const { return _canvas; }
    PlotCanvas* canvas_time() const { return _canvas_time; }
    NavigationToolbar* toolbar() const { return _toolbar; }
    // The rows of the time traces, placed beside the time plot.
    TimeViewBox& time_view_box() { return *_time_view_box; }
    const TimeViewBox& time_view_box() const { return *_time_view_box; }

    // The actual and reference X-Y path, and time trace i, as last drawn.
    const PlotTrace& path() const { return *_plot_pos; }
    const PlotTrace& reference_path() const { return *_plot_pos_ref; }
    const PlotTrace& time_trace(int i) const { return *_plots_time[static_cast<size_t>(i)]; }
    // The multiplier time trace i is drawn with.
    double multiplier(int i) const { return _multiply_coef[static_cast<size_t>(i)]; }
    // The actual path drawn in its colour, or hidden (while a coloured path stands for it).
    void show_path(bool shown);

    // The rulers of the X-Y and the time plot: measuring only while the capture rests.
    const Ruler2D& ruler() const { return *_ruler; }
    const Ruler2D& ruler_time() const { return *_ruler_time; }
    void set_rulers_active(bool active);
    void remove_rulers();

    // The next update refreshes the views whatever the call count says.
    void refresh_on_next_update() { _update_count = UPDATE_PERIOD; }

    // Called on the GUI thread whenever the X-Y path traces got new contents.
    std::function<void()> on_path_set;

private:
    using _Range = std::pair<double, double>;

    // Trace contents cut from the capture.
    struct _TraceData {
        unsigned generation = 0;
        QVector<double> pos_x, pos_y, ref_x, ref_y;
        QVector<double> time_x;
        std::array<std::optional<QVector<double>>, NUMBER_OF_TIME_PLOTS> time_y;
    };

    // Called inside the session's hold of the capture (read_capture).
    _TraceData _read_capture(const Plot2D& capture) const;
    static std::optional<_Range> _advance_page(Plot2D& capture);

    void _put_data(const _TraceData& traces);
    // Steps of redraw; `time_range` is the page to show, computed under the mutex.
    void _redraw_trajectory();
    void _redraw_time(const std::optional<_Range>& time_range);
    void _log_redraw_failure(const std::exception& error) const;

    PlotCanvas* _canvas;
    NavigationToolbar* _toolbar;
    PlotCanvas* _canvas_time;
    NavigationToolbar* _toolbar_time;
    std::unique_ptr<TimeViewBox> _time_view_box;
    std::atomic<int> _update_count{0};
    PlotTrace* _plot_pos_ref;
    PlotTrace* _plot_pos;
    std::array<PlotTrace*, NUMBER_OF_TIME_PLOTS> _plots_time{};
    // Written on the GUI thread, read by the refresh on the worker.
    std::array<std::atomic<double>, NUMBER_OF_TIME_PLOTS> _multiply_coef;
    std::unique_ptr<Ruler2D> _ruler;
    std::unique_ptr<Ruler2D> _ruler_time;
    AcquisitionSession& _session;
    // Visibility of the time traces, mirrored for the worker.
    std::array<std::atomic<bool>, NUMBER_OF_TIME_PLOTS> _time_shown;
    // Bumped under the session's mutex whenever the GUI thread puts newer contents into the traces
    // (full view, direct update_data): a refresh read before that is stale and is dropped.
    std::atomic<unsigned> _generation{0};
};
