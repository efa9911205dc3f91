#pragma once

// The outline of a stroked line as PathRaster draws it, added into its cells as edges: a
// rectangle along each segment, a bevel on the outer side of each join and a square at each
// end. Segments near the area are drawn as one closed outline whose corners are worked out
// once; the rest as rectangles of their own, cut to what lies near the area.

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QVector>
#include <cstddef>
#include <vector>

#include "path_cells.h"

namespace path_raster_detail {
// The pen, in the cells' coordinates: what lies beyond near is cut off.
struct Pen {
    double half_width;
    QRectF near;

    bool is_near(const QPointF& p) const {
        return p.x() >= near.left() && p.y() >= near.top() && p.x() <= near.right() &&
               p.y() <= near.bottom();
    }
};

// The pen for an area laid out in cells with the given margin: a segment is cut where it
// leaves the area by more than the pen reaches (its half width and two pixels).
Pen pen_for(const QRect& area, int margin, double half_width);

// The rectangle of the pen along a segment, cut to what lies near the area.
void body(Cells& cells, const Pen& pen, const QPointF& from, const QPointF& to, float weight);

// The lines from line from_line, point from_point on, to line to_line, point to_point, each
// point moved by shift, with their passes (none, or one vector a line); the cells are flushed.
// Built for each processor level (path_outline.cpp).
void add_lines(Cells& cells, const Pen& pen, const std::vector<QVector<QPointF>>& lines,
               size_t from_line, int from_point, size_t to_line, int to_point, const QPointF& shift,
               const std::vector<QVector<float>>& passes);
}  // namespace path_raster_detail
