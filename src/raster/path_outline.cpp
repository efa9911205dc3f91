#include "path_outline.h"

#include <algorithm>
#include <cmath>

#include "processor_builds.h"

namespace path_raster_detail {
namespace {
// A join turning by less than this (the sine of its angle) leaves a wedge of under a
// hundredth of a pixel for a pen two pixels wide: it is not drawn, and within an outline the
// sides are joined straight.
constexpr double SMALLEST_TURN = 0.02;
// Segments shorter than this (in pixels, across and along) are not drawn.
constexpr double SHORTEST_SEGMENT = 1e-6;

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

void quad(Cells& cells, const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& d,
          float weight) {
    cells.edge(a, b, weight);
    cells.edge(b, c, weight);
    cells.edge(c, d, weight);
    cells.edge(d, a, weight);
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
}  // namespace

Pen pen_for(const QRect& area, int margin, double half_width) {
    const double reach = half_width + 2;
    return Pen{half_width, QRectF(margin - reach, margin - reach, area.width() + 2 * reach,
                                  area.height() + 2 * reach)};
}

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
}  // namespace path_raster_detail
