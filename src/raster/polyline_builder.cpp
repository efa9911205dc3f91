#include "polyline_builder.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "block_extremes.h"
#include "processor_builds.h"

namespace {
// A run of points drawn as one segment counts as at most this many passes over it.
constexpr double MAX_PASSES = 64;
// A run keeps a point where the path turns by more than 30 degrees (this cosine) after a step
// shorter than this share of the tolerance (longer steps that turn leave the run anyway).
constexpr double MOST_TURN_AT_A_POINT = 0.87;
constexpr double TURN_STEP = 0.5;
// A run's points stay within this many tolerances of the direction it first took. On a
// smooth curve this bounds how far the chord cuts inside it to about half the tolerance: a
// path that comes round over the same pixels many times, each time with its chords elsewhere,
// would otherwise be drawn that much wider inside.
constexpr double MOST_SPREAD_FROM_FIRST_DIRECTION = 2;

bool missing(double x, double y) {
    return !std::isfinite(x) || !std::isfinite(y);
}

// The end of the run of points from i on that fall in the pixel column of point i. x is
// sorted, so the run is found without visiting every point: first where the previous column's
// length predicts it (sampling is mostly even), then by galloping and bisecting.
template <class Column>
int column_end(int i, int end, int expected_length, const Column& column_of) {
    const double c = column_of(i);
    int inside = i;
    int outside = end;
    if (expected_length > 1 && i + expected_length < end) {
        const int probe = i + expected_length;
        if (column_of(probe) == c) {
            inside = probe;
        } else {
            outside = probe;
            if (column_of(probe - 1) == c) return probe;
        }
    }
    for (long long step = 1; inside + step < outside; step *= 2) {
        const int probe = int(inside + step);
        if (column_of(probe) != c) {
            outside = probe;
            break;
        }
        inside = probe;
    }
    while (outside - inside > 1) {
        const int mid = inside + (outside - inside) / 2;
        (column_of(mid) == c ? inside : outside) = mid;
    }
    return outside;
}

// Hands a finished line to the sink and starts the next in a buffer of its own: clearing a
// vector the sink has kept a copy of would first copy it, at its whole reserved capacity.
void hand_over(QVector<QPointF>& line, int capacity, const PolylineBuilder::Sink& sink) {
    if (line.size() < 2) {
        line.clear();
        return;
    }
    sink(line);
    line = QVector<QPointF>();
    line.reserve(capacity);
}

}  // namespace

FOR_EACH_PROCESSOR void PolylineBuilder::sorted(const double* x, const double* y, int begin,
                                                int end, double ax, double bx, double ay, double by,
                                                const Sink& sink, const BlockExtremes* blocks) {
    if (end <= begin) return;
    // At most two points a pixel column.
    const double columns = std::abs(ax * (x[end - 1] - x[begin])) + 2;
    const int capacity = int(std::min<double>(end - begin, 2 * columns + 2));
    QVector<QPointF> line;
    line.reserve(capacity);
    // The current pixel column: its first, lowest and highest points, and which of the two
    // extremes the series reaches first.
    double column = std::numeric_limits<double>::quiet_NaN();
    int count = 0;
    QPointF first, low, high;
    bool low_first = true;

    const auto flush_column = [&]() {
        if (count == 0) return;
        if (count == 1) {
            line.append(first);
            count = 0;
            return;
        }
        // A dense column is drawn as a bar from its lowest to its highest point, in the order
        // the series reaches them, at the column's centre; its first and last points lie on it.
        const double mid = column + 0.5;
        line.append(QPointF(mid, (low_first ? low : high).y()));
        line.append(QPointF(mid, (low_first ? high : low).y()));
        count = 0;
    };
    const auto flush_line = [&]() {
        flush_column();
        hand_over(line, capacity, sink);
    };
    const auto add_point = [&](int i) {
        if (!std::isfinite(y[i])) {
            flush_line();
            column = std::numeric_limits<double>::quiet_NaN();
            return;
        }
        const QPointF p(ax * x[i] + bx, ay * y[i] + by);
        const double c = std::floor(p.x());
        if (c != column || count == 0) {
            flush_column();
            column = c;
            first = low = high = p;
            low_first = true;
            count = 1;
            return;
        }
        ++count;
        if (p.y() < low.y()) {
            low = p;
            low_first = false;
        } else if (p.y() > high.y()) {
            high = p;
            low_first = true;
        }
    };

    const auto column_of = [&](int i) { return std::floor(ax * x[i] + bx); };
    int length = 0;
    for (int i = begin; i < end;) {
        const int next = column_end(i, end, length, column_of);
        length = next - i;
        BlockExtremes::Extremes e;
        if (blocks && next - i >= 2 * BlockExtremes::BLOCK)
            e = blocks->of(y, i, next);
        else if (next - i > 1)
            e = BlockExtremes::of_samples(y, i, next);
        if (next - i == 1 || e.has_missing) {
            for (; i < next; ++i) add_point(i);
            continue;
        }
        // Only the lowest and highest values of a dense column are drawn. Screen y grows
        // downwards when ay < 0: the lowest pixel is then the largest value.
        flush_column();
        column = column_of(i);
        count = next - i;
        const bool flipped = ay < 0;
        low = QPointF(column, ay * (flipped ? e.max : e.min) + by);
        high = QPointF(column, ay * (flipped ? e.min : e.max) + by);
        low_first = flipped ? !e.min_first : e.min_first;
        i = next;
    }
    flush_line();
}

void PolylineBuilder::unsorted(const double* x, const double* y, int begin, int end, double ax,
                               double bx, double ay, double by, double tolerance,
                               const Sink& sink) {
    path(x, y, begin, end, ax, bx, ay, by, tolerance,
         [&sink](const QVector<QPointF>& line, const QVector<float>&) { sink(line); });
}

FOR_EACH_PROCESSOR void PolylineBuilder::path(const double* x, const double* y, int begin, int end,
                                              double ax, double bx, double ay, double by,
                                              double tolerance, const PassSink& sink) {
    const int capacity = std::min(end - begin, 1 << 16);
    QVector<QPointF> line;
    QVector<float> passes;
    line.reserve(capacity);
    passes.reserve(capacity);
    // The run since the last kept point: the points in between lie within the tolerance of
    // the chord from the kept point to the run's last point, and within twice the tolerance of
    // the run's first direction, moving forward along it. The chords that may end the run have
    // slopes from lowest to highest: across over along that direction, each kept as the two
    // (along positive). A slope's distance across from a point is no less than the chord's
    // distance from it.
    QPointF kept, previous, direction;
    QPointF lowest_slope, highest_slope;
    bool has_direction = false;
    bool has_previous = false;
    double reach = 0;
    // How far the run has travelled, forwards and back: along its direction once it has one,
    // and before that (within the tolerance of the kept point) its steps' length. And where
    // along its direction the run's latest point lies.
    double travelled = 0;
    double at = 0;
    // The latest point's step and the step's squared length.
    QPointF last_step;
    double last_step_squared = 0;

    // The passes of the segment from the kept point to p: how far its points travel along it,
    // forwards and back, over its length. A run that follows a curve travels along it once,
    // and one that jitters back and forth more often. Going back and forth once by no more than
    // the tolerance is no pass: a run may lag that far behind its furthest point. Consecutive
    // segments of a curve thus have equal passes, and their accumulated outline needs no edge
    // across the pen between them.
    const auto end_segment = [&](const QPointF& p) {
        const QPointF v = p - kept;
        const double straight = std::sqrt(v.x() * v.x() + v.y() * v.y());
        passes.append(straight > 0 ? float(std::clamp((travelled - 2 * tolerance) / straight, 1.0,
                                                      MAX_PASSES))
                                   : 1.0f);
    };
    const auto keep = [&](const QPointF& p) {
        if (!line.isEmpty()) end_segment(p);
        line.append(p);
        kept = p;
        previous = p;
        has_direction = false;
        has_previous = false;
        travelled = 0;
    };
    // p continues the run; the run takes its direction once it leaves the tolerance.
    const auto follow = [&](const QPointF& p) {
        const QPointF v = p - kept;
        const double length = std::sqrt(v.x() * v.x() + v.y() * v.y());
        if (length > tolerance) {
            direction = v / length;
            // The tangents to the circle of the tolerance about p.
            const double tangent = std::sqrt(length * length - tolerance * tolerance);
            lowest_slope = QPointF(tangent, -tolerance);
            highest_slope = QPointF(tangent, tolerance);
            has_direction = true;
            reach = length;
            at = length;
        }
        previous = p;
        has_previous = true;
    };
    // The run ends at the previous point, and p, the latest step away, starts the next one
    // there.
    const auto restart = [&](const QPointF& p) {
        keep(previous);
        travelled = std::sqrt(last_step_squared);
        follow(p);
    };
    const auto flush_line = [&]() {
        if (has_previous) {
            end_segment(previous);
            line.append(previous);
        }
        has_previous = false;
        if (line.size() >= 2) sink(line, passes);
        line = QVector<QPointF>();
        line.reserve(capacity);
        passes.clear();
    };

    for (int i = begin; i < end; ++i) {
        if (missing(x[i], y[i])) {
            flush_line();
            continue;
        }
        const QPointF p(ax * x[i] + bx, ay * y[i] + by);
        if (line.isEmpty()) {
            keep(p);
            continue;
        }
        // The latest point before p is the previous one.
        const QPointF s = p - previous;
        const double step_squared = s.x() * s.x() + s.y() * s.y();
        const QPointF turned_from = last_step;
        const double turned_from_squared = last_step_squared;
        last_step = s;
        last_step_squared = step_squared;
        if (tolerance <= 0) {
            keep(p);
            continue;
        }
        // A point where the path turns sharply is kept however close it lies to the run: the
        // pen draws each short step across its own direction, so a path that turns round over
        // a few points (the tip of a fine wiggle) is drawn wider than the straight run.
        const double ahead = s.x() * turned_from.x() + s.y() * turned_from.y();
        if (has_previous && step_squared < TURN_STEP * TURN_STEP * tolerance * tolerance &&
            (ahead < 0 || ahead * ahead < MOST_TURN_AT_A_POINT * MOST_TURN_AT_A_POINT *
                                              step_squared * turned_from_squared)) {
            restart(p);
            continue;
        }
        if (!has_direction) {
            travelled += std::sqrt(step_squared);
            follow(p);
            continue;
        }
        const QPointF v = p - kept;
        const double along = v.x() * direction.x() + v.y() * direction.y();
        const double across = v.x() * direction.y() - v.y() * direction.x();
        // How far p's slope lies above the lowest and below the highest, times along and the
        // bound's along.
        const double above_lowest = across * lowest_slope.x() - lowest_slope.y() * along;
        const double below_highest = highest_slope.y() * along - across * highest_slope.x();
        const bool on_a_chord = above_lowest >= 0 && below_highest >= 0;
        // A point that passes the test along lies ahead (reach is beyond the tolerance). Near the
        // kept point, any chord passes within the tolerance of it.
        if (std::abs(across) <= MOST_SPREAD_FROM_FIRST_DIRECTION * tolerance &&
            along >= reach - tolerance &&
            (on_a_chord || v.x() * v.x() + v.y() * v.y() <= tolerance * tolerance)) {
            // The chords that pass within the tolerance of p too (for a point near the kept one,
            // the slopes' bounds may be narrower than its own: the run only ends sooner).
            if (above_lowest > tolerance * lowest_slope.x())
                lowest_slope = QPointF(along, across - tolerance);
            if (below_highest > tolerance * highest_slope.x())
                highest_slope = QPointF(along, across + tolerance);
            travelled += std::abs(along - at);
            at = along;
            reach = std::max(reach, along);
            previous = p;
            continue;
        }
        // The run ends at the previous point; a new one starts there.
        restart(p);
    }
    flush_line();
}
