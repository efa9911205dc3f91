#pragma once

#include <QLineF>
#include <QPointF>
#include <QVector>
#include <vector>

// What a solid, square-capped pen of the given half width paints along a dense trace reduced
// to vertical bars about a pixel column apart (as PolylineBuilder::sorted gives them), as the
// union of the bars' rectangles: one filled outline for each run of bars that touch their
// neighbours (neighbouring bars apart only in y are first stretched to meet where the trace
// crosses between them), and the joining segments, to be stroked, where neighbours are further
// apart in x than the pen is wide.
// Filling each pixel once instead of stroking thousands of overlapping segments is what makes
// long captures quick to draw.
struct StrokeOutline {
    // A piece of the union: from x0 to x1 it covers top to bottom (top < bottom).
    struct Span {
        double x0, x1, top, bottom;
    };

    std::vector<QVector<QPointF>> fills;  // closed outlines
    QVector<QLineF> joins;

    // The outline is cut on pixel boundaries of the device it is painted on, where x +
    // seam_offset is whole.
    static StrokeOutline of_bars(const QVector<QPointF>& line, double half_width,
                                 double seam_offset = 0);
    // The same union as spans, appended to spans from left to right, apart from one another,
    // and its joins appended to joins.
    static void spans_of_bars(const QVector<QPointF>& line, double half_width,
                              std::vector<Span>& spans, QVector<QLineF>& joins);
};
