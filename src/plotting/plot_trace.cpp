/*
 * Holds a trace's data and style and tells its canvas of every change, while its TracePlottable
 * does the drawing. Properties left unset in the TraceStyle take the defaults below, and the
 * marker colours fall back to the line colour. Setting data drops the cached limits and the
 * plottable's reduced path, so the next limits query recomputes them. That query first tries a
 * vectorised pass, which succeeds only when every value is finite and x is ordered, and otherwise
 * scans point by point.
 */
#include "plot_trace.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "plot_canvas.h"
#include "trace_plottable.h"

namespace {
// The plot's own defaults for properties a trace is made without (see TraceStyle).
constexpr double DEFAULT_LINE_WIDTH = 1.5;
constexpr double DEFAULT_MARKER_SIZE = 6;
constexpr double DEFAULT_MARKER_EDGE_WIDTH = 1;
constexpr double DEFAULT_PICK_RADIUS = 5;
}  // namespace

PlotTrace::PlotTrace(PlotCanvas* canvas, const TraceStyle& style)
    : _canvas(canvas),
      _color(style.color.value_or(Qt::black)),
      _line_style(style.line_style.value_or(LineStyle::Solid)),
      _line_width(style.line_width.value_or(DEFAULT_LINE_WIDTH)),
      _marker(style.marker.value_or(MarkerShape::None)),
      _marker_size(style.marker_size.value_or(DEFAULT_MARKER_SIZE)),
      _marker_face(style.marker_face_color.value_or(_color)),
      _marker_edge(style.marker_edge_color.value_or(_color)),
      _marker_edge_width(style.marker_edge_width.value_or(DEFAULT_MARKER_EDGE_WIDTH)),
      _pick_radius(style.pick_radius.value_or(DEFAULT_PICK_RADIUS)),
      _visible(style.visible.value_or(true)),
      _overlay(style.overlay),
      _reference(style.reference) {}

void PlotTrace::set_data(QVector<double> x, QVector<double> y) {
    _x = std::move(x);
    _y = std::move(y);
    _limits_valid = false;
    // Needs _plottable to be set, which the constructor leaves null.
    _plottable->drop_reduced_path();
    _changed();
}

void PlotTrace::set_x_data(QVector<double> x) {
    // Passes a copy of the current y; the two vectors may now differ in length, and size() takes
    // the shorter.
    set_data(std::move(x), _y);
}

void PlotTrace::set_y_data(QVector<double> y) {
    set_data(_x, std::move(y));
}

QVector<QPointF> PlotTrace::points() const {
    QVector<QPointF> result;
    result.reserve(size());
    for (int i = 0; i < size(); ++i) result.append(QPointF(_x[i], _y[i]));
    return result;
}

void PlotTrace::clear() {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Leaves one NaN point per axis: size 1, no x or y limits, and x_sorted false.
    set_data({nan}, {nan});
}

void PlotTrace::set_line_style(LineStyle style) {
    _line_style = style;
    _changed();
}

void PlotTrace::set_visible(bool visible) {
    _visible = visible;
    _plottable->setVisible(visible);
    _changed();
}

void PlotTrace::set_color(const QColor& color) {
    _color = color;
    _changed();
}

void PlotTrace::set_line_width(double points) {
    _line_width = points;
    _changed();
}

void PlotTrace::set_marker(MarkerShape marker) {
    _marker = marker;
    _changed();
}

void PlotTrace::set_marker_size(double points) {
    _marker_size = points;
    _changed();
}

void PlotTrace::set_marker_face_color(const QColor& color) {
    _marker_face = color;
    _changed();
}

void PlotTrace::set_marker_edge_color(const QColor& color) {
    _marker_edge = color;
    _changed();
}

void PlotTrace::set_marker_edge_width(double points) {
    _marker_edge_width = points;
    _changed();
}

bool PlotTrace::contains(const QPointF& pixel) const {
    // The pick radius is in points and is turned into pixels; comparing squared distances avoids a
    // square root.
    const double radius = _canvas->points_to_pixels(_pick_radius);
    for (int i = 0; i < size(); ++i) {
        if (!std::isfinite(_x[i]) || !std::isfinite(_y[i])) continue;
        const QPointF d = _canvas->data_to_pixel(QPointF(_x[i], _y[i])) - pixel;
        if (d.x() * d.x() + d.y() * d.y() <= radius * radius) return true;
    }
    return false;
}

std::optional<std::pair<double, double>> PlotTrace::x_limits() const {
    _compute_limits();
    return _x_limits;
}

std::optional<std::pair<double, double>> PlotTrace::y_limits() const {
    _compute_limits();
    return _y_limits;
}

// Returns 0 while no plottable exists yet.
int PlotTrace::path_reductions() const {
    return _plottable ? _plottable->reduced_version() : 0;
}

bool PlotTrace::x_sorted() const {
    _compute_limits();
    return _sorted;
}

void PlotTrace::_changed() {
    _canvas->_mark_changed(_overlay);
}

namespace {
// Limits of a trace whose values are all present, x in order: one pass in vector lanes, the
// check of x's order and of missing values folded in. False when a value is missing or x is out
// of order; the caller then goes point by point.
bool fast_limits(const double* x, const double* y, int n, double& y_lo, double& y_hi) {
    using Pair = double __attribute__((vector_size(16)));
    // Fewer than two points take the point-by-point path.
    if (n < 2) return false;
    const Pair first = {y[0], y[0]};
    Pair lo = first, hi = first, check = {}, disorder = {};
    int i = 0;
    // Each step reads x[i..i+2], so i + 2 < n keeps the reads in range. Example n = 5: steps at i
    // = 0 and 2, and i = 4 is left for the tail loop.
    for (; i + 2 < n; i += 2) {
        Pair xv, next, yv;
        std::memcpy(&xv, x + i, sizeof xv);
        std::memcpy(&next, x + i + 1, sizeof next);
        std::memcpy(&yv, y + i, sizeof yv);
        // Each lane keeps its own minimum and maximum, which are merged after the loop.
        lo = yv < lo ? yv : lo;
        hi = yv > hi ? yv : hi;
        // v - v is 0 for a number and NaN for a NaN or an infinity, which the sums then keep.
        check += (xv - xv) + (yv - yv);
        // Lane 0 tests x[i+1] < x[i] and lane 1 tests x[i+2] < x[i+1], so every adjacent pair up
        // to the last step is checked.
        disorder += next < xv ? Pair{1, 1} : Pair{0, 0};
    }
    double lo_s = std::min(lo[0], lo[1]), hi_s = std::max(hi[0], hi[1]);
    double check_s = check[0] + check[1];
    bool ordered = disorder[0] == 0 && disorder[1] == 0;
    for (; i < n; ++i) {
        lo_s = std::min(lo_s, y[i]);
        hi_s = std::max(hi_s, y[i]);
        check_s += (x[i] - x[i]) + (y[i] - y[i]);
        if (i > 0 && x[i] < x[i - 1]) ordered = false;
    }
    // Example: x = {1, NaN, 3} makes check_s NaN, so the slow path runs.
    if (!std::isfinite(check_s) || !ordered) return false;
    y_lo = lo_s;
    y_hi = hi_s;
    return true;
}
}  // namespace

void PlotTrace::_compute_limits() const {
    if (_limits_valid) return;
    // Marked valid before the work; the cache is mutable so that const getters can fill it.
    _limits_valid = true;
    _x_limits.reset();
    _y_limits.reset();
    // _sorted starts true and can only be cleared, so the fast path leaves it true.
    _sorted = true;
    const int n = size();
    const double* x = _x.constData();
    const double* y = _y.constData();
    double x_lo = std::numeric_limits<double>::infinity(), x_hi = -x_lo;
    double y_lo = x_lo, y_hi = -x_lo;
    if (fast_limits(x, y, n, y_lo, y_hi)) {
        // With x finite and non-decreasing, the first and last values are its limits.
        _x_limits = std::make_pair(x[0], x[n - 1]);
        _y_limits = std::make_pair(y_lo, y_hi);
        return;
    }
    bool any = false;
    for (int i = 0; i < n; ++i) {
        const bool x_ok = std::isfinite(x[i]);
        // A missing x clears _sorted as well, matching the rule that all x must be present; a
        // missing y does not.
        if (!x_ok || (i > 0 && x[i] < x[i - 1])) _sorted = false;
        if (!x_ok || !std::isfinite(y[i])) continue;
        any = true;
        x_lo = std::min(x_lo, x[i]);
        x_hi = std::max(x_hi, x[i]);
        y_lo = std::min(y_lo, y[i]);
        y_hi = std::max(y_hi, y[i]);
    }
    // Example: x = {NaN}, y = {1} has no point with both values, so both limits stay empty.
    if (any) {
        _x_limits = std::make_pair(x_lo, x_hi);
        _y_limits = std::make_pair(y_lo, y_hi);
    }
}
