#pragma once

#include <QPointF>
#include <QVector>
#include <functional>

class BlockExtremes;

// Collects the screen points of a trace into polylines, reducing long runs that fall within
// one pixel without changing the stroked picture. A missing value ends the current polyline.
class PolylineBuilder {
public:
    using Sink = std::function<void(const QVector<QPointF>&)>;
    // A line and, for each of its segments, how many passes over it the points it stands for
    // make: how far they travel along it, forwards and back, over its length.
    using PassSink = std::function<void(const QVector<QPointF>&, const QVector<float>&)>;

    // Points of a series whose x values are all present and in non-decreasing order: a pixel
    // column holding several points is drawn as a bar between its lowest and highest at the
    // column's centre. With the series' block extremes, long columns take their extremes from
    // them.
    static void sorted(const double* x, const double* y, int begin, int end, double ax, double bx,
                       double ay, double by, const Sink& sink,
                       const BlockExtremes* blocks = nullptr);
    // Points in any order: a run of points that stays within tolerance pixels of a straight
    // line is drawn as that line. A tolerance of 0 keeps every point.
    static void unsorted(const double* x, const double* y, int begin, int end, double ax, double bx,
                         double ay, double by, double tolerance, const Sink& sink);
    // The same reduction, with the passes of each segment.
    static void path(const double* x, const double* y, int begin, int end, double ax, double bx,
                     double ay, double by, double tolerance, const PassSink& sink);
};
