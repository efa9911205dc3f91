#include "polyline_builder.h"

#include <cmath>
#include <limits>

namespace {
bool missing(double x, double y) {
    return !std::isfinite(x) || !std::isfinite(y);
}
}  // namespace

void PolylineBuilder::sorted(const double* x, const double* y, int begin, int end, double ax,
                             double bx, double ay, double by, const Sink& sink) {
    QVector<QPointF> line;
    line.reserve(std::min(end - begin, 1 << 16));
    // The current pixel column: its first, last, lowest and highest points.
    double column = std::numeric_limits<double>::quiet_NaN();
    int count = 0;
    QPointF first, last, low, high;
    int low_index = 0, high_index = 0;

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
        const bool low_first = low_index <= high_index;
        line.append(QPointF(mid, (low_first ? low : high).y()));
        line.append(QPointF(mid, (low_first ? high : low).y()));
        count = 0;
    };
    const auto flush_line = [&]() {
        flush_column();
        if (line.size() > 1) sink(line);
        line.clear();
    };

    for (int i = begin; i < end; ++i) {
        if (missing(x[i], y[i])) {
            flush_line();
            column = std::numeric_limits<double>::quiet_NaN();
            continue;
        }
        const QPointF p(ax * x[i] + bx, ay * y[i] + by);
        const double c = std::floor(p.x());
        if (c != column || count == 0) {
            flush_column();
            column = c;
            first = last = low = high = p;
            low_index = high_index = i;
            count = 1;
            continue;
        }
        last = p;
        ++count;
        if (p.y() < low.y()) {
            low = p;
            low_index = i;
        } else if (p.y() > high.y()) {
            high = p;
            high_index = i;
        }
    }
    flush_line();
}

void PolylineBuilder::unsorted(const double* x, const double* y, int begin, int end, double ax,
                               double bx, double ay, double by, double tolerance,
                               const Sink& sink) {
    QVector<QPointF> line;
    line.reserve(std::min(end - begin, 1 << 16));
    // The run since the last kept point: the points in between lie within the tolerance of
    // the straight line from the kept point along the run's direction, moving forward.
    QPointF kept, previous, direction;
    bool has_direction = false;
    bool has_previous = false;
    double reach = 0;

    const auto keep = [&](const QPointF& p) {
        line.append(p);
        kept = p;
        has_direction = false;
        has_previous = false;
    };
    // p continues the run; the run takes its direction once it leaves the tolerance.
    const auto follow = [&](const QPointF& p) {
        const QPointF v = p - kept;
        const double length = std::hypot(v.x(), v.y());
        if (length > tolerance) {
            direction = v / length;
            has_direction = true;
            reach = length;
        }
        previous = p;
        has_previous = true;
    };
    const auto flush_line = [&]() {
        if (has_previous) line.append(previous);
        has_previous = false;
        if (line.size() > 1) sink(line);
        line.clear();
    };

    for (int i = begin; i < end; ++i) {
        if (missing(x[i], y[i])) {
            flush_line();
            continue;
        }
        const QPointF p(ax * x[i] + bx, ay * y[i] + by);
        if (line.isEmpty() || tolerance <= 0) {
            keep(p);
            continue;
        }
        if (!has_direction) {
            follow(p);
            continue;
        }
        const QPointF v = p - kept;
        const double along = v.x() * direction.x() + v.y() * direction.y();
        const double across = v.x() * direction.y() - v.y() * direction.x();
        if (std::abs(across) <= tolerance && along >= reach - tolerance) {
            reach = std::max(reach, along);
            previous = p;
            continue;
        }
        // The run ends at the previous point; a new one starts there.
        keep(previous);
        follow(p);
    }
    flush_line();
}
