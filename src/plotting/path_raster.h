#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QVector>
#include <cstdint>
#include <vector>

// A long line drawn by accumulation, segment by segment, into pixels of the line's colour that
// are then drawn as one image. The cost grows with the number of segments and their length in
// pixels, whatever the line's shape.
//
// Each pixel gathers what stroking the whole line as one antialiased path gives it. Qt (and
// Agg) fill a stroke with the non-zero rule and add up the coverage of every pass of the pen
// over a pixel before clipping at full: a dense path that jitters or comes back over the same
// pixels makes their antialiased edges solid. So each segment adds the coverage of its body (a
// rectangle of the pen's width along it, to which the next segment's body joins without
// overlap), and a pixel also takes at least the largest coverage of any one segment with round
// ends, which gives the round joins and the ends of the line.
class PathRaster {
public:
    // Starts a new picture of the pixels of area, for a pen of the given width in pixels.
    void begin(const QRect& area, const QColor& color, double pen_width);
    // A segment that stands for passes passes of the pen over its body (a run of jittering
    // points drawn as one segment passes it more than once).
    void add_segment(const QPointF& a, const QPointF& b, float passes = 1);
    // Every segment between consecutive points of line, each point moved by offset, with the
    // passes of each segment if given; a line of one point is a dot.
    void add_polyline(const QVector<QPointF>& line, const QPointF& offset = QPointF(),
                      const QVector<float>& passes = {});

    // The smallest rectangle holding every painted pixel (empty when none is), and those
    // pixels as an image that shares the raster's memory: valid until the next begin or
    // add_segment.
    QRect painted() const;
    QImage image();

private:
    void _add_row(int row, float x0, float y0, float ux, float uy, float length, float passes,
                  int left, int right);

    QRect _area;
    int _stride = 0;
    // Coverage in units of 1/FULL: added up over segment bodies, and the largest of one
    // segment with round ends.
    std::vector<uint16_t> _sum;
    std::vector<uint16_t> _largest;
    std::vector<uint32_t> _pixels;           // the image: premultiplied colour, 0 outside the spans
    std::vector<int> _row_left, _row_right;  // span of touched pixels of each row
    bool _pixels_ready = false;
    uint32_t _shades[256] = {};
    float _half_width = 0;
    float _reach = 0;  // half width and half a pixel: a round end covers nothing beyond it
    float _span = 0;   // half width and half a diagonal: a body covers no pixel beyond it
    int _top = 0, _bottom = -1;  // touched rows, relative to the area
};
