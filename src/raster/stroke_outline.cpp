#include "stroke_outline.h"

#include <algorithm>
#include <cmath>

#include "processor_builds.h"

namespace {
constexpr double SEAM_PIXELS = 32;

// Consecutive points of the line at one x: a bar from lo to hi, entered at first and left at
// last.
struct Bar {
    double x, lo, hi, first, last;
};

// Working space kept from call to call on each thread: dense traces are outlined on every
// repaint, and fresh buffers each time cost more than filling them.
struct Scratch {
    std::vector<Bar> bars;
    std::vector<double> lefts, rights, edges;
};

void bars_of(const QVector<QPointF>& line, std::vector<Bar>& bars) {
    bars.clear();
    for (const QPointF& p : line) {
        if (!bars.empty() && bars.back().x == p.x()) {
            Bar& b = bars.back();
            b.lo = std::min(b.lo, p.y());
            b.hi = std::max(b.hi, p.y());
            b.last = p.y();
        } else {
            bars.push_back({p.x(), p.y(), p.y(), p.y(), p.y()});
        }
    }
}

// Whether the rectangles painted around two neighbouring bars overlap.
bool touch(const Bar& a, const Bar& b, double h) {
    return b.x - a.x <= 2 * h && b.lo - h <= a.hi + h && a.lo - h <= b.hi + h;
}

// Neighbouring bars whose rectangles overlap in x but not in y: the samples between them cross
// from one to the other at their common column boundary. Each bar is stretched to the middle of
// the crossing, which paints the crossing closer to the samples than a join from centre to
// centre would, and keeps the two in one outline.
void bridge(Bar& a, Bar& b, double h) {
    if (b.x - a.x > 2 * h || touch(a, b, h)) return;
    const double middle = (a.last + b.first) / 2;
    a.lo = std::min(a.lo, middle);
    a.hi = std::max(a.hi, middle);
    b.lo = std::min(b.lo, middle);
    b.hi = std::max(b.hi, middle);
}

// Appends (x0, y) and (x1, y) to one side of an outline, or stretches its last level.
void extend(QVector<QPointF>& side, double x0, double x1, double y) {
    if (!side.isEmpty() && side.last().y() == y) {
        side.last().setX(x1);
        return;
    }
    side << QPointF(x0, y) << QPointF(x1, y);
}

// The union of the rectangles of count bars, handed to emit as spans from left to right: between
// consecutive rectangle edges the covering bars are a contiguous range, whose extremes give the
// union's top and bottom there.
template <class Emit>
void for_each_span(const Bar* bars, int count, double h, Scratch& scratch, const Emit& emit) {
    std::vector<double>& lefts = scratch.lefts;
    std::vector<double>& rights = scratch.rights;
    std::vector<double>& edges = scratch.edges;
    lefts.resize(count);
    rights.resize(count);
    for (int i = 0; i < count; ++i) {
        lefts[i] = bars[i].x - h;
        rights[i] = bars[i].x + h;
    }
    edges.resize(2 * size_t(count));
    std::merge(lefts.begin(), lefts.end(), rights.begin(), rights.end(), edges.begin());

    int first = 0, last = -1;
    for (size_t k = 0; k + 1 < edges.size(); ++k) {
        const double x0 = edges[k];
        const double x1 = edges[k + 1];
        if (!(x1 > x0)) continue;
        const double mid = (x0 + x1) / 2;
        while (last + 1 < count && lefts[last + 1] <= mid) ++last;
        while (first < count && rights[first] < mid) ++first;
        if (first > last) continue;
        double lo = bars[first].lo, hi = bars[first].hi;
        for (int i = first + 1; i <= last; ++i) {
            lo = std::min(lo, bars[i].lo);
            hi = std::max(hi, bars[i].hi);
        }
        emit(x0, x1, lo - h, hi + h);
    }
}

// The union's outline, cut into pieces at every SEAM_PIXELS-th pixel boundary of the device
// (at x + seam_offset): the rasteriser slows down sharply on outlines of thousands of corners,
// and a cut on a pixel boundary leaves no trace in the picture.
void add_outline(const Bar* bars, int count, double h, double seam_offset, Scratch& scratch,
                 std::vector<QVector<QPointF>>& fills) {
    QVector<QPointF> top, bottom;
    const auto close = [&]() {
        if (top.isEmpty()) return;
        std::reverse(bottom.begin(), bottom.end());
        fills.push_back(top + bottom);
        top.clear();
        bottom.clear();
    };
    double seam = std::nan("");
    for_each_span(bars, count, h, scratch, [&](double x0, double x1, double upper, double lower) {
        if (std::isnan(seam))
            seam = (std::floor((x0 + seam_offset) / SEAM_PIXELS) + 1) * SEAM_PIXELS - seam_offset;
        for (; seam < x1; seam += SEAM_PIXELS) {
            if (seam <= x0) continue;
            extend(top, x0, seam, upper);
            extend(bottom, x0, seam, lower);
            close();
            x0 = seam;
        }
        extend(top, x0, x1, upper);
        extend(bottom, x0, x1, lower);
    });
    close();
}

// Splits the bars into runs whose rectangles touch, hands each run to outline and each gap
// between runs to join.
template <class Outline>
void for_each_run(const QVector<QPointF>& line, double h, Scratch& scratch, QVector<QLineF>& joins,
                  const Outline& outline) {
    std::vector<Bar>& bars = scratch.bars;
    bars_of(line, bars);
    for (size_t i = 1; i < bars.size(); ++i) bridge(bars[i - 1], bars[i], h);
    size_t run = 0;
    for (size_t i = 1; i <= bars.size(); ++i) {
        if (i < bars.size() && touch(bars[i - 1], bars[i], h)) continue;
        outline(bars.data() + run, int(i - run));
        if (i < bars.size())
            joins.append(QLineF(bars[i - 1].x, bars[i - 1].last, bars[i].x, bars[i].first));
        run = i;
    }
}
}  // namespace

StrokeOutline StrokeOutline::of_bars(const QVector<QPointF>& line, double half_width,
                                     double seam_offset) {
    StrokeOutline result;
    thread_local Scratch scratch;
    for_each_run(line, half_width, scratch, result.joins, [&](const Bar* bars, int count) {
        add_outline(bars, count, half_width, seam_offset, scratch, result.fills);
    });
    return result;
}

FOR_EACH_PROCESSOR void StrokeOutline::spans_of_bars(const QVector<QPointF>& line,
                                                     double half_width, std::vector<Span>& spans,
                                                     QVector<QLineF>& joins) {
    thread_local Scratch scratch;
    for_each_run(line, half_width, scratch, joins, [&](const Bar* bars, int count) {
        for_each_span(bars, count, half_width, scratch,
                      [&spans](double x0, double x1, double top, double bottom) {
                          if (!spans.empty() && spans.back().x1 == x0 && spans.back().top == top &&
                              spans.back().bottom == bottom)
                              spans.back().x1 = x1;
                          else
                              spans.push_back({x0, x1, top, bottom});
                      });
    });
}
