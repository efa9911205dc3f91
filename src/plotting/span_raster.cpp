/*
 * Paints spans, clipped to the area and the image, in one colour onto a premultiplied 32-bit
 * image, with each pixel's covered area as its antialiasing. Spans are walked column by column
 * into the thread-local Column. Whenever the column changes, the finished one is written: coverage
 * becomes alpha, blended source-over.
 */
#include "span_raster.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace {
// Each channel of a premultiplied pixel times a / 255, rounded.
uint32_t scale(uint32_t pixel, uint32_t a) {
    // Two channels at a time in one word: red and blue here, alpha and green below, each product
    // brought back to eight bits.
    uint32_t rb = (pixel & 0x00ff00ffu) * a + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    uint32_t ag = ((pixel >> 8) & 0x00ff00ffu) * a + 0x00800080u;
    ag = (ag + ((ag >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
    return rb | ag;
}

// Coverage of the current pixel column, row by row: shares of partly covered rows in `edge`,
// and runs of rows covered by a span's whole width as differences in `full` (added up from the
// top when the column is written).
struct Column {
    std::vector<float> full, edge;
    int x = INT_MIN;
    int top = INT_MAX, bottom = -1;

    void touch(int row) {
        top = std::min(top, row);
        bottom = std::max(bottom, row);
    }
};
}  // namespace

void SpanRaster::paint(QImage& image, const QRect& area, const QColor& color,
                       const std::vector<StrokeOutline::Span>& spans, const QPointF& offset) {
    const QRect clip = area & image.rect();
    if (clip.isEmpty() || spans.empty()) return;
    // Kept between calls on this thread. write() zeroes every row it reads, so only new rows need
    // the zero fill. The two spare rows hold the row below a span's last row, which touch()
    // reaches.
    thread_local Column column;
    column.full.resize(size_t(image.height()) + 2, 0.0f);
    column.edge.resize(size_t(image.height()) + 2, 0.0f);
    // No column yet, so the first span's column calls write() on an empty range, which returns at
    // once.
    column.x = INT_MIN;

    const uint32_t source = qPremultiply(color.rgba());
    const bool opaque = qAlpha(source) == 255;
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();

    const auto write = [&]() {
        if (column.bottom < column.top) return;
        float running = 0;
        for (int r = column.top; r <= column.bottom; ++r) {
            running += column.full[r];
            const float coverage = running + column.edge[r];
            column.full[r] = 0;
            column.edge[r] = 0;
            // Overlapping spans can sum past one, hence the clamp; 0.75 gives int(191.25 + 0.5) =
            // 191.
            const int a = coverage >= 1 ? 255 : int(coverage * 255 + 0.5f);
            if (a <= 0) continue;
            uint32_t& pixel = reinterpret_cast<uint32_t*>(bits + r * stride)[column.x];
            if (a == 255 && opaque) {
                pixel = source;
                continue;
            }
            const uint32_t painted = a == 255 ? source : scale(source, uint32_t(a));
            // Source-over: the painted colour plus the old pixel scaled by what the painted alpha
            // lets through.
            pixel = painted + scale(pixel, 255 - qAlpha(painted));
        }
        column.top = INT_MAX;
        column.bottom = -1;
    };

    const double left = clip.left(), right = clip.right() + 1.0;
    const double top = clip.top(), bottom = clip.bottom() + 1.0;
    for (const StrokeOutline::Span& span : spans) {
        const double x0 = std::max(left, span.x0 + offset.x());
        const double x1 = std::min(right, span.x1 + offset.x());
        const double y0 = std::max(top, span.top + offset.y());
        const double y1 = std::min(bottom, span.bottom + offset.y());
        // The negated tests also skip spans with NaN ends.
        if (!(x1 > x0) || !(y1 > y0)) continue;
        const int first_row = int(std::floor(y0));
        const int last_row = std::min(int(std::ceil(y1)) - 1, clip.bottom());
        const int last_column = std::min(int(std::ceil(x1)) - 1, clip.right());
        for (int c = int(std::floor(x0)); c <= last_column; ++c) {
            if (c != column.x) {
                write();
                column.x = c;
            }
            // Share of this column's width under the span: x0 = 2.25, x1 = 3 gives 0.75 in column
            // 2.
            const float w = float(std::min(x1, c + 1.0) - std::max(x0, double(c)));
            column.touch(first_row);
            column.touch(last_row + 1);
            if (first_row == last_row) {
                column.edge[first_row] += w * float(y1 - y0);
                continue;
            }
            // End rows take their partial heights, and the rows between get w through the running
            // sum. With w = 0.75 and y from 1.5 to 4.25: edge[1] 0.375, full[2] +0.75, full[4]
            // -0.75, edge[4] 0.1875, so rows 2 and 3 cover 0.75.
            column.edge[first_row] += w * float(first_row + 1 - y0);
            column.edge[last_row] += w * float(y1 - last_row);
            column.full[first_row + 1] += w;
            column.full[last_row] -= w;
        }
    }
    write();
}
