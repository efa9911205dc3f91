#include "path_raster.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "path_cells.h"
#include "premultiplied.h"
#include "processor_builds.h"
#include "shared_parts.h"

using path_raster_detail::Cells;

namespace {
// A join turning by less than this (the sine of its angle) leaves a wedge of under a
// hundredth of a pixel for a pen two pixels wide: it is not drawn, and within an outline the
// sides are joined straight.
constexpr double SMALLEST_TURN = 0.02;
// Segments shorter than this (in pixels, across and along) are not drawn.
constexpr double SHORTEST_SEGMENT = 1e-6;
// Lines of more segments than this are shared between two threads, in parts of about so many
// segments, at most so many parts: drawing them takes about a millisecond, while waking the
// second thread takes some tens of microseconds.
constexpr int SEGMENTS_TO_SPLIT = 10000;
constexpr int SEGMENTS_A_PART = 2500;
constexpr int MOST_PARTS = 64;
// Pictures of more cells than this are summed by two threads, in bands of rows.
constexpr long CELLS_TO_SPLIT = 200000;
constexpr int ROWS_A_BAND = 32;

// Cuts the segment from (x0, y0) to (x1, y1) to the rectangle [left, right] x [top, bottom]
// (Liang-Barsky); false when nothing of it lies inside.
bool clip(double& x0, double& y0, double& x1, double& y1, double left, double top, double right,
          double bottom) {
    double enter = 0, leave = 1;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - left, right - x0, y0 - top, bottom - y0};
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0) {
            if (q[k] < 0) return false;
            continue;
        }
        const double t = q[k] / p[k];
        if (p[k] < 0)
            enter = std::max(enter, t);
        else
            leave = std::min(leave, t);
        if (enter > leave) return false;
    }
    const double ax = x0, ay = y0;
    x0 = ax + enter * dx;
    y0 = ay + enter * dy;
    x1 = ax + leave * dx;
    y1 = ay + leave * dy;
    return true;
}

double cross(const QPointF& a, const QPointF& b) {
    return a.x() * b.y() - a.y() * b.x();
}

bool finite(const QPointF& p) {
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

QPointF unit(const QPointF& v) {
    return v / std::sqrt(v.x() * v.x() + v.y() * v.y());
}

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
Pen pen_for(const QRect& area, int margin, double half_width) {
    const double reach = half_width + 2;
    return Pen{half_width, QRectF(margin - reach, margin - reach, area.width() + 2 * reach,
                                  area.height() + 2 * reach)};
}

void quad(Cells& cells, const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& d,
          float weight) {
    cells.edge(a, b, weight);
    cells.edge(b, c, weight);
    cells.edge(c, d, weight);
    cells.edge(d, a, weight);
}

// The rectangle of the pen along a segment, cut to what lies near the area.
void body(Cells& cells, const Pen& pen, const QPointF& from, const QPointF& to, float weight) {
    double x0 = from.x(), y0 = from.y(), x1 = to.x(), y1 = to.y();
    if (!clip(x0, y0, x1, y1, pen.near.left(), pen.near.top(), pen.near.right(), pen.near.bottom()))
        return;
    const QPointF a(x0, y0), b(x1, y1);
    const QPointF v = b - a;
    if (v.x() == 0 && v.y() == 0) return;
    const QPointF side = unit(QPointF(-v.y(), v.x())) * pen.half_width;
    quad(cells, a + side, b + side, b - side, a - side, weight);
}

void cap(Cells& cells, const Pen& pen, const QPointF& end, const QPointF& direction) {
    if (pen.is_near(end)) body(cells, pen, end, end + direction * pen.half_width, 1);
}

// A bevel: the triangle between the two rectangles' corners on the outer side (away from
// where the line turns), turned the same way as the rectangles.
void bevel(Cells& cells, const Pen& pen, const QPointF& at, const QPointF& in, const QPointF& out) {
    const double turn = cross(in, out);
    if (std::abs(turn) < SMALLEST_TURN || !pen.is_near(at)) return;
    const double outward = turn > 0 ? -pen.half_width : pen.half_width;
    const QPointF first = at + QPointF(-in.y(), in.x()) * outward;
    const QPointF last = at + QPointF(-out.y(), out.x()) * outward;
    const QPointF& b = turn > 0 ? last : first;
    const QPointF& c = turn > 0 ? first : last;
    cells.edge(at, b, 1);
    cells.edge(b, c, 1);
    cells.edge(c, at, 1);
}

// A point in the cells' coordinates, in the cells' precision.
struct Vertex {
    float x = 0, y = 0;
};

BUILT_WITH_CALLER Vertex operator+(const Vertex& a, const Vertex& b) {
    return {a.x + b.x, a.y + b.y};
}

BUILT_WITH_CALLER Vertex operator-(const Vertex& a, const Vertex& b) {
    return {a.x - b.x, a.y - b.y};
}

// The outline of the segments drawn so far of a run near the area: each corner of it is
// worked out once, so the edges that meet there meet exactly and the outline is closed.
class Outline {
public:
    Outline(Cells& cells, float half_width) : _cells(cells), _half_width(half_width) {}

    // The segment from a to b (not of zero length) with the given weight; its direction, of
    // unit length, is returned.
    BUILT_WITH_CALLER QPointF add(const QPointF& a, const QPointF& b, float weight,
                                  const QPointF& direction, const Pen& pen) {
        const Vertex at{float(a.x()), float(a.y())}, to{float(b.x()), float(b.y())};
        const float vx = float(b.x() - a.x()), vy = float(b.y() - a.y());
        const float length = std::sqrt(vx * vx + vy * vy);
        const Vertex u{vx / length, vy / length};
        const Vertex side{-u.y * _half_width, u.x * _half_width};
        const Vertex left = at + side, right = at - side;
        if (_open) {
            _join(at, u, left, right, weight);
        } else {
            if (!direction.isNull()) bevel(_cells, pen, a, direction, QPointF(u.x, u.y));
            _edge(right, left, weight);
        }
        _end_left = to + side;
        _end_right = to - side;
        _edge(left, _end_left, weight);
        _edge(_end_right, right, weight);
        _direction = u;
        _weight = weight;
        _open = true;
        _extend(at);
        _extend(to);
        return QPointF(u.x, u.y);
    }

    // Ends the outline: the end of its last segment.
    BUILT_WITH_CALLER void close() {
        if (_open) _edge(_end_left, _end_right, _weight);
        _open = false;
    }

    // Widens the cells' touched bounds to hold what was added.
    BUILT_WITH_CALLER void finish() {
        close();
        if (_low.x > _high.x) return;
        const float reach = _half_width + 1;
        _cells.top = std::min(_cells.top, std::max(0, int(_low.y - reach)));
        _cells.bottom = std::max(_cells.bottom, std::min(_cells.rows - 1, int(_high.y + reach)));
        _cells.left = std::min(_cells.left, int(_low.x - reach));
        _cells.right =
            std::max(_cells.right, std::min(_cells.stride - 1, int(_high.x + reach) + 2));
    }

private:
    BUILT_WITH_CALLER void _edge(const Vertex& from, const Vertex& to, float weight) {
        _cells.add(from.x, from.y, to.x, to.y, weight);
    }

    BUILT_WITH_CALLER void _extend(const Vertex& p) {
        _low.x = std::min(_low.x, p.x);
        _low.y = std::min(_low.y, p.y);
        _high.x = std::max(_high.x, p.x);
        _high.y = std::max(_high.y, p.y);
    }

    // A join: the end of the last rectangle, the start of the next and the bevel between
    // them, of which little is left once they cancel.
    BUILT_WITH_CALLER void _join(const Vertex& at, const Vertex& u, const Vertex& left,
                                 const Vertex& right, float weight) {
        // The end of the last rectangle with the weight of the next, and the rest of its own.
        if (_weight != weight) _edge(_end_left, _end_right, _weight - weight);
        const float turn = _direction.x * u.y - _direction.y * u.x;
        const float ahead = _direction.x * u.x + _direction.y * u.y;
        if (ahead > 0 && std::abs(turn) < float(SMALLEST_TURN)) {
            // A slight turn: the end and the start cancel but for slivers of no account; the
            // sides are joined straight.
            _edge(_end_left, left, weight);
            _edge(right, _end_right, weight);
            return;
        }
        // What is left: the two halves of the ends on the inner side, through the join's
        // point, and the bevel's outer edge.
        if (turn > 0) {
            _edge(_end_left, at, weight);
            _edge(at, left, weight);
            _edge(right, _end_right, weight);
        } else {
            _edge(at, _end_right, weight);
            _edge(right, at, weight);
            _edge(_end_left, left, weight);
        }
    }

    Cells& _cells;
    float _half_width;
    bool _open = false;
    // The last segment's end corners, direction and weight.
    Vertex _end_left, _end_right, _direction;
    float _weight = 0;
    // The bounds of the points added.
    Vertex _low{INFINITY, INFINITY}, _high{-INFINITY, -INFINITY};
};

// The segments of line from point first to point last, each point moved by shift. Segments
// that lie near the area are drawn as one outline: their rectangles' sides and what is left
// of their ends at each join. Others are drawn as rectangles of their own, cut to the area,
// and end the outline. The line's ends are drawn where they fall within the range.
BUILT_WITH_CALLER void add_range(Cells& cells, const Pen& pen, const QVector<QPointF>& line,
                                 int first, int last, const QPointF& shift,
                                 const QVector<float>& passes) {
    QPointF direction;  // of the last segment of some length; none yet while null
    for (int i = first; i > 0 && direction.isNull() && finite(line[i]) && finite(line[i - 1]); --i)
        if (line[i] != line[i - 1]) direction = unit(line[i] - line[i - 1]);
    Outline outline(cells, float(pen.half_width));
    QPointF a = line[first] + shift;
    bool a_finite = finite(a), a_near = a_finite && pen.is_near(a);
    for (int i = first; i < last; ++i) {
        const QPointF b = line[i + 1] + shift;
        const bool b_finite = finite(b), b_near = b_finite && pen.is_near(b);
        if (!a_finite || !b_finite) {
            // A missing point breaks the line: the parts end and start there.
            if (!direction.isNull() && a_finite) cap(cells, pen, a, direction);
            outline.close();
            direction = QPointF();
        } else if (std::abs(b.x() - a.x()) + std::abs(b.y() - a.y()) > SHORTEST_SEGMENT) {
            const float weight = passes.isEmpty() ? 1 : passes[i];
            if (a_near && b_near) {
                const QPointF was = direction;
                direction = outline.add(a, b, weight, direction, pen);
                if (was.isNull()) cap(cells, pen, a, -direction);
            } else {
                const QPointF u = unit(b - a);
                if (direction.isNull())
                    cap(cells, pen, a, -u);
                else
                    bevel(cells, pen, a, direction, u);
                outline.close();
                body(cells, pen, a, b, weight);
                direction = u;
            }
        }
        a = b;
        a_finite = b_finite;
        a_near = b_near;
    }
    outline.finish();
    // The line's end, unless this range starts there: then the range before it ended there and
    // drew it.
    if (last != line.size() - 1 || (first == last && first > 0)) return;
    const QPointF end = line[last] + shift;
    if (!finite(end)) return;
    if (!direction.isNull()) {
        cap(cells, pen, end, direction);
    } else if (pen.is_near(end)) {
        // A dot: the pen's square about the point.
        const QPointF half(pen.half_width, 0);
        body(cells, pen, end - half, end + half, 1);
    }
}

// The lines from line from_line, point from_point on, to line to_line, point to_point.
FOR_EACH_PROCESSOR void add_lines(Cells& cells, const Pen& pen,
                                  const std::vector<QVector<QPointF>>& lines, size_t from_line,
                                  int from_point, size_t to_line, int to_point,
                                  const QPointF& shift, const std::vector<QVector<float>>& passes) {
    const QVector<float> none;
    for (size_t k = from_line; k <= to_line && k < lines.size(); ++k) {
        if (lines[k].isEmpty()) continue;
        const int first = k == from_line ? from_point : 0;
        const int last = k == to_line ? to_point : lines[k].size() - 1;
        add_range(cells, pen, lines[k], first, last, shift, k < passes.size() ? passes[k] : none);
    }
    cells.flush();
}

// Whether none of the n cells from cells on holds anything (a cell of -0 counts as holding
// something: it is only slower).
BUILT_WITH_CALLER bool empty(const float* cells, int n) {
    uint32_t bits = 0;
    for (int k = 0; k < n; ++k) {
        uint32_t b;
        std::memcpy(&b, &cells[k], sizeof b);
        bits |= b;
    }
    return bits == 0;
}

// Rows first to last of the cells (count sets of them, added together), from cell left on,
// into the pixels of cells from to to: each pixel takes the sum of its cells and those left
// of it (left of from they only carry their sums on), clipped at full, in the shade of that
// level, written or (when over) painted over the pixel, when the cells read are left clear.
// Runs of empty cells where the sum is nothing are skipped (when over) or written clear. The
// pixels lie in rows of step, without the cells' margin; the bounds of those painted are
// returned.
FOR_EACH_PROCESSOR QRect sum_cells(Cells* const sets[2], int count, int first, int last, int left,
                                   int from, int to, int margin, uint32_t* pixels, size_t step,
                                   const uint32_t shades[256], bool over) {
    constexpr int RUN = 8;
    const size_t stride = size_t(sets[0]->stride);
    int left_most = INT_MAX, right_most = -1, top_most = INT_MAX, bottom_most = -1;
    const auto level_of = [](float sum) { return int(std::min(1.0f, std::abs(sum)) * 255 + 0.5f); };
    for (int row = first; row <= last; ++row) {
        float* a = &sets[0]->data[size_t(row) * stride];
        float* b = count == 2 ? &sets[1]->data[size_t(row) * stride] : a;
        // The cells of cell, taken out of the sets when painting over.
        const auto take = [&](int cell) {
            const float value = count == 2 ? a[cell] + b[cell] : a[cell];
            if (over) {
                a[cell] = 0;
                b[cell] = 0;
            }
            return value;
        };
        float sum = 0;
        for (int cell = left; cell < from; ++cell) sum += take(cell);
        uint32_t* row_pixels = pixels + size_t(row - margin) * step;
        int first_painted = -1, last_painted = -1;
        const auto each_pixel = [&](auto write) {
            int cell = from;
            while (cell <= to) {
                const int run_end = std::min(to + 1, cell + RUN);
                if (run_end - cell == RUN && empty(a + cell, RUN) && empty(b + cell, RUN)) {
                    const int level = level_of(sum);
                    if (level == 0) {
                        if (!over) std::fill_n(&row_pixels[cell - margin], RUN, shades[0]);
                        cell = run_end;
                        continue;
                    }
                }
                for (; cell < run_end; ++cell) {
                    sum += take(cell);
                    const int level = level_of(sum);
                    write(row_pixels[cell - margin], level);
                    if (level > 0) {
                        if (first_painted < 0) first_painted = cell;
                        last_painted = cell;
                    }
                }
            }
        };
        if (over)
            each_pixel([&](uint32_t& pixel, int level) {
                if (level > 0) pixel = premultiplied::over(shades[level], pixel);
            });
        else
            each_pixel([&](uint32_t& pixel, int level) { pixel = shades[level]; });
        if (first_painted >= 0) {
            left_most = std::min(left_most, first_painted - margin);
            right_most = std::max(right_most, last_painted - margin);
            top_most = std::min(top_most, row - margin);
            bottom_most = row - margin;
        }
    }
    return right_most < 0
               ? QRect()
               : QRect(left_most, top_most, right_most - left_most + 1, bottom_most - top_most + 1);
}
}  // namespace

PathRaster::PathRaster() : _cells(2), _shared(std::make_unique<SharedParts>()) {}

PathRaster::~PathRaster() = default;

void PathRaster::begin(const QRect& area, Argb color, double pen_width) {
    _half_width = float(std::max(0.0, pen_width) / 2);
    const int width = std::max(0, area.width()), height = std::max(0, area.height());
    // What is drawn lies within the pen's reach of the area (see pen_for), and its outline,
    // a join's or an end's within a pen's width of that.
    _margin = int(std::ceil(2.5f * _half_width)) + 3;
    for (Cells& cells : _cells) cells.release(width + 2 * _margin + 2, height + 2 * _margin);
    // Every pixel of the image is written by the final pass: the rest need no clearing.
    if (area.size() != _area.size()) _pixels.assign(size_t(std::max(1, width * height)), 0);
    _area = area;
    _painted = QRect();
    _finished = true;
    const uint32_t alpha = premultiplied::alpha(color.value);
    for (uint32_t level = 0; level < 256; ++level) {
        const uint32_t shade_alpha = (alpha * level + 127) / 255;
        _shades[level] = premultiplied::of(Argb{(color.value & 0x00ffffffu) | shade_alpha << 24});
    }
}

void PathRaster::add_segment(const QPointF& a, const QPointF& b, float passes) {
    if (_area.isEmpty()) return;
    const Pen pen = pen_for(_area, _margin, _half_width);
    const QPointF shift(_margin - _area.left(), _margin - _area.top());
    _cells[0].take();
    body(_cells[0], pen, a + shift, b + shift, passes);
    _cells[0].flush();
    _finished = false;
}

void PathRaster::add_polyline(const QVector<QPointF>& line, const QPointF& offset,
                              const QVector<float>& passes) {
    add_polylines({line}, offset, {passes});
}

void PathRaster::add_polylines(const std::vector<QVector<QPointF>>& lines, const QPointF& offset,
                               const std::vector<QVector<float>>& passes) {
    if (_area.isEmpty()) return;
    _finished = false;
    const Pen pen = pen_for(_area, _margin, _half_width);
    const QPointF shift = offset + QPointF(_margin - _area.left(), _margin - _area.top());
    // The lines from line k, point p on (the first part: up to it), into cells.
    const auto draw = [&](Cells& cells, size_t from_line, int from_point, size_t to_line,
                          int to_point) {
        cells.take();
        add_lines(cells, pen, lines, from_line, from_point, to_line, to_point, shift, passes);
    };
    long long segments = 0;
    for (const auto& line : lines) segments += std::max(0, line.size() - 1);
    if (segments < SEGMENTS_TO_SPLIT) {
        draw(_cells[0], 0, 0, lines.size(), 0);
        return;
    }
    // Parts of about equal numbers of segments, shared between two threads. Part n runs from
    // point p of line k to point q of line j, where the next part starts: (k, p) and (j, q)
    // are bounds n and n + 1.
    const int parts = int(std::min<long long>(MOST_PARTS, segments / SEGMENTS_A_PART));
    std::vector<std::pair<size_t, int>> bounds = {{0, 0}};
    size_t k = 0;
    long long before = 0;
    for (int part = 1; part < parts; ++part) {
        const long long start = segments * part / parts;
        while (before + std::max(0, lines[k].size() - 1) < start) {
            before += std::max(0, lines[k].size() - 1);
            ++k;
        }
        bounds.emplace_back(k, int(start - before));
    }
    bounds.emplace_back(lines.size(), 0);
    _shared->run(parts, [&](int part, int worker) {
        const auto& [from_line, from_point] = bounds[size_t(part)];
        const auto& [to_line, to_point] = bounds[size_t(part) + 1];
        draw(_cells[size_t(worker)], from_line, from_point, to_line, to_point);
    });
}

void PathRaster::_finish(const Pixels* over) {
    if (_finished && !over) return;
    _finished = true;
    const int width = _area.width(), height = _area.height();
    // The touched cells of the sets in use, and their rows and columns within the area.
    Cells* sets[2] = {nullptr, nullptr};
    int count = 0;
    int left = INT_MAX, right = -1, top = INT_MAX, bottom = -1;
    for (Cells& cells : _cells) {
        if (!cells.in_use || cells.bottom < cells.top) continue;
        sets[count++] = &cells;
        left = std::min(left, cells.left);
        right = std::max(right, cells.right);
        top = std::min(top, cells.top);
        bottom = std::max(bottom, cells.bottom);
    }
    _painted = QRect();
    const int from = std::max(left, _margin), to = std::min(right, _margin + width - 1);
    const int first_row = std::max(top, _margin), last_row = std::min(bottom, _margin + height - 1);
    if (count == 0 || from > to || first_row > last_row) return;
    const auto sum_rows = [&](int first, int last, QRect& painted) {
        if (over) {
            const size_t step = size_t(over->stride);
            uint32_t* pixels = over->row(_area.top()) + _area.left();
            painted = sum_cells(sets, count, first, last, left, from, to, _margin, pixels, step,
                                _shades, true);
        } else {
            painted = sum_cells(sets, count, first, last, left, from, to, _margin, _pixels.data(),
                                size_t(width), _shades, false);
        }
    };
    QRect painted;
    if (long(last_row - first_row + 1) * (to - from + 1) < CELLS_TO_SPLIT) {
        sum_rows(first_row, last_row, painted);
    } else {
        // Bands of rows shared between two threads, each widening its own painted bounds.
        const int bands = (last_row - first_row) / ROWS_A_BAND + 1;
        QRect painted_by[2];
        _shared->run(bands, [&](int band, int worker) {
            const int first = first_row + band * ROWS_A_BAND;
            QRect rows;
            sum_rows(first, std::min(last_row, first + ROWS_A_BAND - 1), rows);
            painted_by[worker] |= rows;
        });
        painted = painted_by[0] | painted_by[1];
    }
    if (over) {
        // The picture is used up, and its cells clear but for those beyond the area's rows and
        // right of it, which no sum reads.
        _painted = QRect();
        for (int k = 0; k < count; ++k) sets[k]->bottom = -1;
        return;
    }
    if (!painted.isEmpty()) _painted = painted.translated(_area.topLeft());
}

void PathRaster::paint_over(const Pixels& image) {
    if (_finished) {
        // Summed already: the picture as it was drawn.
        if (!_painted.isEmpty()) {
            const Pixels picture = this->image();
            for (int y = 0; y < picture.height; ++y) {
                const uint32_t* from = picture.row(y);
                uint32_t* to = image.row(_painted.top() + y) + _painted.left();
                for (int x = 0; x < picture.width; ++x) to[x] = premultiplied::over(from[x], to[x]);
            }
        }
        return;
    }
    _finish(&image);
}

QRect PathRaster::painted() {
    _finish();
    return _painted;
}

Pixels PathRaster::image() {
    _finish();
    if (_painted.isEmpty()) return Pixels();
    const int left = _painted.left() - _area.left(), top = _painted.top() - _area.top();
    return Pixels{&_pixels[size_t(top) * size_t(_area.width()) + size_t(left)], _painted.width(),
                  _painted.height(), _area.width()};
}
