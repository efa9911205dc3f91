#include "polyline_builder.h"

#include <cmath>
#include <limits>

namespace {
bool missing(double x, double y) { return !std::isfinite(x) || !std::isfinite(y); }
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
        line.append(first);
        if (count > 2) {
            // Extremes in the order the series passes them; the ends are already there.
            const bool low_first = low_index <= high_index;
            const QPointF& a = low_first ? low : high;
            const QPointF& b = low_first ? high : low;
            if (a != first && a != last) line.append(a);
            if (b != first && b != last && b != a) line.append(b);
        }
        if (count > 1) line.append(last);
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
                               double bx, double ay, double by, double min_step,
                               const Sink& sink) {
    QVector<QPointF> line;
    line.reserve(std::min(end - begin, 1 << 16));
    QPointF kept;
    QPointF pending;
    bool has_pending = false;

    const auto flush_line = [&]() {
        if (has_pending) line.append(pending);
        has_pending = false;
        if (line.size() > 1) sink(line);
        line.clear();
    };

    for (int i = begin; i < end; ++i) {
        if (missing(x[i], y[i])) {
            flush_line();
            continue;
        }
        const QPointF p(ax * x[i] + bx, ay * y[i] + by);
        if (line.isEmpty() || std::abs(p.x() - kept.x()) >= min_step ||
            std::abs(p.y() - kept.y()) >= min_step) {
            line.append(p);
            kept = p;
            has_pending = false;
        } else {
            pending = p;
            has_pending = true;
        }
    }
    flush_line();
}
