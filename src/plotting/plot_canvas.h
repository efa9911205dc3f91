#pragma once

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QVector>
#include <QWidget>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "path_rendering.h"
#include "plot_mouse_event.h"
#include "plot_text_box.h"
#include "plot_trace.h"
#include "plot_view.h"
#include "text_box_style.h"
#include "trace_style.h"

class ColorPath;
class PlotLegend;
class QCustomPlot;
class QCPAxis;
class QCPLayer;

// A plot: a widget that shows one figure with exactly one set of axes. The canvas is the
// axes too: traces, the grid and text boxes are made on it.
//
// The axes area spans 0.1 to 0.97 of the widget's width and 0.08 to 0.98 of its height
// (measured from the bottom); ticks and their numbers lie in the margins. Sizes in points
// are 1/72 inch at the canvas's dpi.
class PlotCanvas : public QWidget {
    Q_OBJECT

public:
    static constexpr double AXES_LEFT = 0.1;
    static constexpr double AXES_RIGHT = 0.97;
    static constexpr double AXES_BOTTOM = 0.08;
    static constexpr double AXES_TOP = 0.98;
    // With a colour scale the axes area ends here; the scale and its numbers take the rest.
    static constexpr double AXES_RIGHT_WITH_SCALE = 0.88;

    // width and height in inches; the preferred size is inches x dpi pixels.
    explicit PlotCanvas(double width = 5, double height = 4, double dpi = 100,
                        QWidget* parent = nullptr);
    ~PlotCanvas() override;

    double figure_width() const { return _width_in; }
    double figure_height() const { return _height_in; }
    double dpi() const { return _dpi; }
    double points_to_pixels(double points) const { return points * _dpi / 72.0; }
    QSize sizeHint() const override;

    // Trace: made with its first x and y values (may be empty). Without a colour it takes
    // the next colour of this plot's cycle; a trace with a colour takes no place in it.
    PlotTrace* trace(QVector<double> x = {}, QVector<double> y = {},
                     const TraceStyle& style = TraceStyle());
    std::vector<PlotTrace*> traces() const;
    PlotTextBox* text_box(const QString& text, const TextBoxStyle& style, bool overlay = false);
    // A path coloured point by point by a value, with a colour scale beside the axes labelled
    // `scale_label`; made hidden. It takes no part in fitting the axes.
    ColorPath* color_path(const QString& scale_label);
    // The legend in the axes' upper right corner, shown while it has entries.
    PlotLegend* legend() const { return _legend.get(); }

    // Logarithmic x axis (plot_canvas_axes.cpp): ticks at the decades, points at x <= 0 not
    // drawn. Ranges and views stay in data units.
    void set_x_log(bool log);
    bool x_log() const { return _x_log; }
    // Second y axis on the right, with its own range and ticks; shown once it has a trace.
    // Its traces are not in traces() and never count in rescale().
    PlotTrace* right_trace(QVector<double> x = {}, QVector<double> y = {},
                           const TraceStyle& style = TraceStyle());
    void set_right_y_range(double lower, double upper);
    std::pair<double, double> right_y_range() const;
    bool has_right_axis() const { return _right_axis; }
    // Keep the right axis's room free without showing one, so that the axes of stacked plots
    // line up.
    void set_right_axis_room(bool room);

    // Grid lines at the major ticks of both axes; width in points.
    void set_grid(const QColor& color, LineStyle style, double width);
    void set_grid_visible(bool visible);

    // Fit both ranges (rescale) or the y range alone (rescale_y) to the points of all
    // traces, whatever their line style or visibility, widened by 5% of the span at each
    // end. Without any point a range stays as it is.
    void rescale();
    void rescale_y();
    // Set the x range; an end given as nothing keeps its current value. The y range stays.
    void set_x_range(std::optional<double> lower, std::optional<double> upper);
    void set_y_range(double lower, double upper);
    std::pair<double, double> x_range() const;
    std::pair<double, double> y_range() const;
    PlotView view() const;
    void set_view(const PlotView& view);

    // Ask for one rendering once the GUI thread is idle; requests made before then merge.
    // When only overlay traces and text boxes changed, only their layer is rendered again.
    void request_repaint();
    // Render the figure at once and schedule the widget to be shown anew.
    void repaint_now();
    // Let the GUI thread handle the events that wait for it (a requested repaint too).
    static void process_pending_events();
    // Number of full renderings of the figure so far.
    int render_count() const { return _render_count; }

    // The axes area in widget pixels, and conversions between pixels and data coordinates.
    QRectF axes_rect() const;
    QPointF data_to_pixel(const QPointF& data) const;
    QPointF pixel_to_data(const QPointF& pixel) const;

    // Held while the navigation toolbar's pan or zoom mode is on: other users of presses
    // leave them alone then.
    bool is_held() const { return _held; }
    // While held, long X-Y paths keep their pictures for a pan to move.
    void set_held(bool held);

    // How long X-Y paths are drawn (accumulated by default); the others are kept to compare
    // pictures and speed with.
    void set_path_rendering(PathRendering rendering);

    // Write the figure to a file; the format follows the suffix (png, pdf, jpg, bmp).
    bool save_image(const QString& path);
    // Render the figure into a pixmap of the widget's size.
    QPixmap render_pixmap();

signals:
    void mouse_pressed(const PlotMouseEvent& event);
    void mouse_released(const PlotMouseEvent& event);
    void mouse_moved(const PlotMouseEvent& event);
    // Key names: "shift", "control", a lower-case letter, "ctrl+" and a letter.
    void key_pressed(const QString& key);
    void key_released(const QString& key);
    // The x range changed, by the program or by navigation.
    void x_range_changed(double lower, double upper);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    friend class PlotTrace;
    friend class PlotTextBox;
    friend class VerticalLine;
    friend class PlotLegend;
    friend class ColorPath;
    friend class CursorLines;

    PlotMouseEvent _make_event(QMouseEvent* event, bool dblclick) const;
    std::unique_ptr<PlotTrace> _make_trace(QVector<double> x, QVector<double> y,
                                           const TraceStyle& style, QCPAxis* value_axis);
    void _update_margins() const;
    void _sync_layout() const;
    void _mark_changed(bool overlay);
    void _overlay_repaint();
    // Fitted range of the x (or else y) values of all traces; nothing without any point.
    std::optional<std::pair<double, double>> _data_limits(bool x) const;

    double _width_in;
    double _height_in;
    double _dpi;
    QCustomPlot* _plot;
    QCPLayer* _overlay_layer;
    std::vector<std::unique_ptr<PlotTrace>> _traces;
    std::vector<std::unique_ptr<PlotTextBox>> _text_boxes;
    std::vector<std::unique_ptr<ColorPath>> _color_paths;
    std::unique_ptr<PlotLegend> _legend;
    std::vector<std::unique_ptr<PlotTrace>> _right_traces;
    bool _x_log = false;
    bool _right_axis = false;
    bool _right_axis_room = false;
    int _color_cycle = 0;
    bool _held = false;
    PathRendering _path_rendering = PathRendering::Accumulated;
    mutable bool _data_changed = true;
    bool _overlay_changed = false;
    bool _overlay_repaint_queued = false;
    int _render_count = 0;
};
