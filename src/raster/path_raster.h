#pragma once

#include <QPointF>
#include <QRect>
#include <QVector>
#include <cstdint>
#include <memory>
#include <vector>

#include "pixels.h"

class SharedParts;

namespace path_raster_detail {
struct Cells;
}

// A long line drawn by accumulation into pixels of the line's colour that are then drawn as
// one image. The cost grows with the number of segments and their length in pixels, whatever
// the line's shape.
//
// The picture is the one Qt's raster engine gives a stroked polyline: the pen's outline is
// the sum of a rectangle along each segment, a bevel on the outer side of each join and a
// square at each end, and a pixel takes the area of that outline over it, added up where
// parts of it overlap (the non-zero rule) and clipped at full. So a dense path that jitters
// or comes back over the same pixels makes their antialiased edges solid, as it does there.
// Areas are accumulated along rows, a cell per pixel, and summed once at the end; the sum
// does not depend on the order of the parts, so long lines are shared between two threads,
// each with cells of its own.
class PathRaster {
public:
    PathRaster();
    ~PathRaster();
    PathRaster(const PathRaster&) = delete;
    PathRaster& operator=(const PathRaster&) = delete;

    // Starts a new picture of the pixels of area, for a pen of the given width in pixels.
    void begin(const QRect& area, Argb color, double pen_width);
    // The body of a segment (a rectangle of the pen's width along it, without ends), counted
    // passes times (a run of jittering points drawn as one segment passes over it more than
    // once).
    void add_segment(const QPointF& a, const QPointF& b, float passes = 1);
    // A polyline as a pen draws it: its segments' bodies (with their passes, if given), bevel
    // joins and square ends, each point moved by offset. A line of one point is a square dot.
    void add_polyline(const QVector<QPointF>& line, const QPointF& offset = QPointF(),
                      const QVector<float>& passes = {});
    // The same for many polylines at once (passes empty or one vector a line).
    void add_polylines(const std::vector<QVector<QPointF>>& lines, const QPointF& offset,
                       const std::vector<QVector<float>>& passes);

    // The smallest rectangle holding every painted pixel (empty when none is), and those
    // pixels, in the raster's own memory: valid until the next begin or add.
    QRect painted();
    Pixels image();
    // Paints the picture over the pixels of an image (premultiplied ARGB32 or RGB32, holding
    // the area), as drawing image() at painted() there would, without making that image.
    // Unless the image was made, the picture is used up: nothing is painted until the next
    // begin.
    void paint_over(const Pixels& image);

private:
    // Sums the cells into the image of the picture or, when over is given, paints them over
    // its pixels.
    void _finish(const Pixels* over = nullptr);

    QRect _area;
    int _margin = 0;  // cells beyond each side of the area, for the pen's reach
    float _half_width = 0;
    std::vector<path_raster_detail::Cells> _cells;  // one set a thread
    std::unique_ptr<SharedParts> _shared;           // the second thread, started when needed
    std::vector<uint32_t> _pixels;  // the image, premultiplied: written over all touched cells
    QRect _painted;
    bool _finished = true;
    uint32_t _shades[256] = {};
};
