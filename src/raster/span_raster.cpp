/*
 * Paints spans by accumulating each pixel column's coverage in per-row scratch arrays, then
 * blending the colour into that column in one pass. Partly covered rows add their area to `edge`.
 * Rows a span covers top to bottom add `+w` and `-w` to `full` as a difference pair, turned into
 * coverage by a running sum. Spans arrive left to right, so a column is written once the next span
 * moves past it.
 */
#include "span_raster.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "premultiplied.h"
#include "processor_builds.h"

namespace {
using premultiplied::scale;

// Coverage of one pixel column, row by row: shares of partly covered rows in `edge`, and runs
// of rows covered by a span's whole width as differences in `full`, added up from the top when
// the column is written. Kept zero between columns, and from call to call on each thread.
struct Scratch {
    std::vector<float> full, edge;
};
}  // namespace

FOR_EACH_PROCESSOR void SpanRaster::paint(const Pixels& image, const QRect& area, Argb color,
                                          const std::vector<StrokeOutline::Span>& spans,
                                          const QPointF& offset) {
    const QRect clip = area & QRect(0, 0, image.width, image.height);
    if (clip.isEmpty() || spans.empty()) return;
    thread_local Scratch scratch;
    // Rows up to `clip.bottom() + 1` are indexed, one past the last clipped row. Growing only with
    // zeros keeps the invariant that every entry is zero on entry.
    scratch.full.resize(size_t(image.height) + 2, 0.0f);
    scratch.edge.resize(size_t(image.height) + 2, 0.0f);
    float* const full = scratch.full.data();
    float* const edge = scratch.edge.data();

    const uint32_t source = premultiplied::of(color);
    const bool opaque = premultiplied::alpha(source) == 255;
    const std::ptrdiff_t step = image.stride;

    // The column being gathered and the rows it touches.
    int column = INT_MIN;
    int first = INT_MAX, last = -1;
    // Writes the gathered column and zeroes every row it touched, so the next column starts from
    // zero.
    const auto write = [&]() {
        if (last < first) return;
        uint32_t* pixel = image.row(first) + column;
        float running = 0;
        for (int r = first; r <= last; ++r, pixel += step) {
            running += full[r];
            const float coverage = running + edge[r];
            full[r] = 0;
            edge[r] = 0;
            // Coverage 0.5 gives `int(128.0)`, alpha 128. Overlapping spans can sum past 1, which
            // is capped at 255.
            const int a = coverage >= 1 ? 255 : int(coverage * 255 + 0.5f);
            if (a <= 0) continue;
            // Full coverage by an opaque colour hides the pixel below, so no blend is needed.
            if (a == 255 && opaque) {
                *pixel = source;
                continue;
            }
            const uint32_t painted = a == 255 ? source : scale(source, uint32_t(a));
            *pixel = painted + scale(*pixel, 255 - premultiplied::alpha(painted));
        }
        first = INT_MAX;
        last = -1;
    };

    const double left = clip.left(), right = clip.right() + 1.0;
    const double top = clip.top(), bottom = clip.bottom() + 1.0;
    for (const StrokeOutline::Span& span : spans) {
        const double x0 = std::max(left, span.x0 + offset.x());
        const double x1 = std::min(right, span.x1 + offset.x());
        const double y0 = std::max(top, span.top + offset.y());
        const double y1 = std::min(bottom, span.bottom + offset.y());
        // Skips spans wholly outside the clip; the negated test also skips NaN bounds.
        if (!(x1 > x0) || !(y1 > y0)) continue;
        const int top_row = int(std::floor(y0));
        const int bottom_row = std::min(int(std::ceil(y1)) - 1, clip.bottom());
        // With y0 = 2.25 and y1 = 5.5, rows 2 to 5 are touched. The top share is 0.75 and the
        // bottom share 0.5. `full[3]` gets +w and `full[5]` gets −w, so rows 3 and 4 are fully
        // covered.
        const float top_share = float(top_row + 1 - y0);
        const float bottom_share = float(y1 - bottom_row);
        const float height = float(y1 - y0);
        const int last_column = std::min(int(std::ceil(x1)) - 1, clip.right());
        for (int c = int(std::floor(x0)); c <= last_column; ++c) {
            // Because spans are ordered left to right, a new column means the previous one is
            // complete.
            if (c != column) {
                write();
                column = c;
            }
            // This is the share of column c's width that the span covers, for example 0.5 when x0
            // = 3.5.
            const float w = float(std::min(x1, c + 1.0) - std::max(x0, double(c)));
            first = std::min(first, top_row);
            // The row after `bottom_row` holds the −w difference, so it must be inside the written
            // range to be read and zeroed.
            last = std::max(last, bottom_row + 1);
            // A span inside one row covers only its width times its height there.
            if (top_row == bottom_row) {
                edge[top_row] += w * height;
                continue;
            }
            edge[top_row] += w * top_share;
            edge[bottom_row] += w * bottom_share;
            full[top_row + 1] += w;
            full[bottom_row] -= w;
        }
    }
    // Flushes the last column, which no later span pushed out.
    write();
}
