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
class QBoxLayout;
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

    // The toolbar above the plot, added to the tab's layout, which the plot then fills.
    void place_in(QBoxLayout& layout) const;
    // The plot itself, for the tab's parts that draw on it too (saved data, computed channels,
    // cursors).
    PlotCanvas* canvas() const { return _canvas.get(); }
    // Trace plot_num as last drawn.
    const PlotTrace& trace(int plot_num) const { return *_plots.at(static_cast<size_t>(plot_num)); }
    // Times of the shown frame's samples, in seconds.
    const QVector<double>& data_x() const { return _data_x; }
    // The field channel plot_num shows (UNBOUND: none), and its multiplier.
    int channel_bind(int plot_num) const { return _channel_bind.at(static_cast<size_t>(plot_num)); }
    double multiply_coef(int plot_num) const {
        return _multiply_coef.at(static_cast<size_t>(plot_num));
    }
    // Channel plot_num shows nothing any more, and its trace is hidden and empty.
    void unbind(int plot_num);
    // Full-resolution times and raw samples trace plot_num was last drawn from (shared, not
    // copied).
    const std::pair<QVector<double>, Series>& shown_samples(int plot_num) const {
        return _shown_samples.at(static_cast<size_t>(plot_num));
    }
    // Whether the dashed mark of a triggered frame's trigger shows at x = 0.
    bool trigger_mark_shown() const;

    const int num_plots;
    const int step_size;

private:
    void _fill_data_x();
    void _set_origin(int record);

    // Owned widgets; the tab lays them out, and they go when the scope display goes.
    std::unique_ptr<PlotCanvas> _canvas;
    std::unique_ptr<NavigationToolbar> _toolbar;
    std::vector<PlotTrace*> _plots;
    QVector<double> _data_x;
    std::vector<int> _channel_bind;
    std::vector<double> _multiply_coef;
    // Dashed mark of a triggered frame's trigger at x = 0; hidden for free-running frames.
    std::unique_ptr<VerticalLine> _trigger_line;
    std::vector<std::pair<QVector<double>, Series>> _shown_samples;
    AcquisitionSession& _session;
    double _time_to_show;
    int _origin_record = -1;
};
