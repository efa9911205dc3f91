#pragma once

#include <QPointF>
#include <QVector>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "control_choices.h"
#include "series.h"

class AcquisitionSession;
class NavigationToolbar;
class PlotCanvas;
class PlotTrace;
class VerticalLine;

// The live scope: up to num_plots traces on one plot, each bound to a field of the record and
// scaled by its own multiplier, redrawn whenever the frame buffer publishes a frame. Reads the
// frames of the session it is given, which outlives it. Lives on the GUI thread.
class ScopeCanvas {
public:
    static constexpr double FIGURE_WIDTH = 20;
    static constexpr double FIGURE_HEIGHT = 10;
    static constexpr double FIGURE_DPI = 100;
    static constexpr double GRID_WIDTH = 0.5;
    static constexpr int UNBOUND = -1;

    // The display time and auto redraw are those of the session's frame buffer.
    explicit ScopeCanvas(AcquisitionSession& session,
                         int num_plots = ControlChoices::SCOPE_CHANNELS, int step_size = 1,
                         double time_to_show = 0.5);
    ~ScopeCanvas();
    ScopeCanvas(const ScopeCanvas&) = delete;
    ScopeCanvas& operator=(const ScopeCanvas&) = delete;

    void hide_plot(int plot_num);
    void show_plot(int plot_num);
    void remove_plot(int plot_num);
    void change_ch_num(int number_of_channels);
    void update_data(int plot_num, const Series& data_y, bool redraw_after = true);
    // Throws LookupError for a name that is not a field's friendly name.
    void register_plot(int plot_num, const QString& field_name, bool display_checked);
    void register_multiply_coef(int plot_num, double coef);
    void set_auto_redraw(bool state);
    void change_time_to_show(double new_time);

    // A frame taken for drawing: the series of the shown bound channels (channels[k] showing
    // fields[k] then), and of the other fields asked for with them.
    struct TakenFrame {
        std::vector<int> channels;
        std::vector<int> fields;
        std::vector<Series> series;
        std::vector<Series> extra;
    };
    // Refresh steps 2 and 3: the newly published frame's series of every shown bound channel and
    // of `extra_fields`, taken under the session's mutex; the time axis follows its trigger.
    // Nothing when no frame is ready.
    std::optional<TakenFrame> take_frame(const std::vector<int>& extra_fields = {});
    // Refresh steps 4 and 5: applies a taken frame to each of its channels that still shows its
    // field, and redraws once.
    void draw_frame(const TakenFrame& frame);
    // The refresh: take_frame, then draw_frame.
    void update_canvas();
    void redraw();

    // The points trace plot_num shows now.
    QVector<QPointF> trace_points(int plot_num) const;
    bool trace_visible(int plot_num) const;
    // Record of the shown frame drawn at x = 0 (its trigger), -1 for a free-running frame.
    int origin_record() const { return _origin_record; }

    // Owned widgets; the window lays them out, and they go when the scope display goes.
    std::unique_ptr<PlotCanvas> canvas;
    std::unique_ptr<NavigationToolbar> toolbar;
    const int num_plots;
    std::vector<PlotTrace*> plots;
    const int step_size;
    QVector<double> data_x;
    std::vector<int> channel_bind;
    std::vector<double> multiply_coef;
    // Dashed mark of a triggered frame's trigger at x = 0; hidden for free-running frames.
    std::unique_ptr<VerticalLine> trigger_line;
    // Full-resolution times and raw samples each trace was last drawn from (shared, not copied).
    std::vector<std::pair<QVector<double>, Series>> shown_samples;

private:
    void _fill_data_x();
    void _set_origin(int record);

    AcquisitionSession& _session;
    double _time_to_show;
    int _origin_record = -1;
};
