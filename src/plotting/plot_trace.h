#pragma once

#include <QColor>
#include <QPointF>
#include <QVector>
#include <optional>
#include <utility>

#include "trace_style.h"

class PlotCanvas;
class TracePlottable;

// One line on a plot's axes; made and owned by its PlotCanvas (PlotCanvas::trace).
// A point with a missing value (NaN in x or y) is not drawn, breaks the line there and adds
// nothing to the data limits. x values may come in any order (a parametric X-Y path).
class PlotTrace {
public:
    PlotTrace(const PlotTrace&) = delete;
    PlotTrace& operator=(const PlotTrace&) = delete;

    // Replaces both sequences; they are drawn up to the length of the shorter one.
    void set_data(QVector<double> x, QVector<double> y);
    void set_x_data(QVector<double> x);
    void set_y_data(QVector<double> y);
    const QVector<double>& x_data() const { return _x; }
    const QVector<double>& y_data() const { return _y; }
    // The (x, y) pairs as last set, missing values included.
    QVector<QPointF> points() const;
    int size() const { return std::min(_x.size(), _y.size()); }

    // Hide: line style none; the points stay and still count in a rescale.
    void hide() { set_line_style(LineStyle::None); }
    // Clear: one missing value each; draws nothing and counts nothing. Line style stays.
    void clear();
    // A visible trace is one whose line style is not none.
    bool is_visible_trace() const { return _line_style != LineStyle::None; }

    void set_line_style(LineStyle style);
    LineStyle line_style() const { return _line_style; }
    void set_visible(bool visible);
    bool visible() const { return _visible; }
    void set_color(const QColor& color);
    QColor color() const { return _color; }
    void set_line_width(double points);
    double line_width() const { return _line_width; }
    void set_marker(MarkerShape marker);
    MarkerShape marker() const { return _marker; }
    void set_marker_size(double points);
    double marker_size() const { return _marker_size; }
    void set_marker_face_color(const QColor& color);
    QColor marker_face_color() const { return _marker_face; }
    void set_marker_edge_color(const QColor& color);
    QColor marker_edge_color() const { return _marker_edge; }
    void set_marker_edge_width(double points);
    double marker_edge_width() const { return _marker_edge_width; }
    void set_pick_radius(double points) { _pick_radius = points; }
    double pick_radius() const { return _pick_radius; }
    bool is_overlay() const { return _overlay; }
    bool is_reference() const { return _reference; }

    // Whether the widget pixel lies within the pick radius of one of the trace's points,
    // measured on the screen.
    bool contains(const QPointF& pixel) const;

    // Limits of the points without missing values: {x lower, x upper} and {y lower, y upper};
    // nothing when no point has both values.
    std::optional<std::pair<double, double>> x_limits() const;
    std::optional<std::pair<double, double>> y_limits() const;
    // Whether the x values are all present and in non-decreasing order.
    bool x_sorted() const;
    // Counts the reductions of the trace's long X-Y path to the screen's pixels (and their
    // drops with new data): a pan reuses the last one, a zoom makes a new one.
    int path_reductions() const;

private:
    friend class PlotCanvas;
    PlotTrace(PlotCanvas* canvas, const TraceStyle& style);
    void _changed();
    void _compute_limits() const;

    PlotCanvas* _canvas;
    TracePlottable* _plottable = nullptr;
    QVector<double> _x;
    QVector<double> _y;
    QColor _color;
    LineStyle _line_style;
    double _line_width;
    MarkerShape _marker;
    double _marker_size;
    QColor _marker_face;
    QColor _marker_edge;
    double _marker_edge_width;
    double _pick_radius;
    bool _visible;
    bool _overlay;
    bool _reference;

    // Derived from the data on first use, dropped when the data change.
    mutable bool _limits_valid = false;
    mutable std::optional<std::pair<double, double>> _x_limits;
    mutable std::optional<std::pair<double, double>> _y_limits;
    mutable bool _sorted = false;
};
