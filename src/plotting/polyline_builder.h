#pragma once

#include <QPointF>
#include <QVector>
#include <functional>

// Collects the screen points of a trace into polylines, reducing long runs that fall within
// one pixel without changing the stroked picture. A missing value ends the current polyline.
class PolylineBuilder {
public:
    using Sink = std::function<void(const QVector<QPointF>&)>;

    // Points of a series with sorted x: each pixel column keeps its first point, its lowest
    // and highest point (in their order) and its last point.
    static void sorted(const double* x, const double* y, int begin, int end, double ax,
                       double bx, double ay, double by, const Sink& sink);
    // Points in any order: a point is kept when it lies at least min_step pixels (in x or y)
    // from the last kept point; the last point of every run is kept.
    static void unsorted(const double* x, const double* y, int begin, int end, double ax,
                         double bx, double ay, double by, double min_step, const Sink& sink);
};
