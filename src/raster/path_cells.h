#pragma once

// The cells a long line is accumulated into before it is drawn (see PathRaster).

#include <QPointF>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "processor_builds.h"

namespace path_raster_detail {
// Signed areas of polygon edges, a cell per pixel of the area and its margins, in rows of
// stride cells (one spare at the end of a row), summed along each row at the end. Each thread
// has its own, on cache lines of their own.
struct alignas(64) Cells {
    std::vector<float> data;
    int stride = 0;
    int rows = 0;
    // The touched cells; none while bottom < top.
    int left = 0, right = -1, top = 0, bottom = -1;
    // Whether the cells hold the picture in progress; otherwise the touched ones hold an old
    // picture, cleared when the cells are next taken (by the thread that takes them).
    bool in_use = false;
    // Edges added but not yet in the cells, their coordinates and weights each in an array of
    // their own, to be worked out eight at a time (see flush).
    static constexpr int WAITING = 64;
    alignas(32) float waiting_x0[WAITING], waiting_y0[WAITING], waiting_x1[WAITING],
        waiting_y1[WAITING], waiting_weight[WAITING];
    int waiting = 0;

    // For a new picture of the given size: nothing in use.
    void release(int new_stride, int new_rows) {
        if (new_stride != stride || new_rows != rows) {
            data.assign(size_t(new_stride) * size_t(new_rows), 0.0f);
            stride = new_stride;
            rows = new_rows;
            bottom = -1;
        }
        in_use = false;
        waiting = 0;
    }

    void take() {
        if (in_use) return;
        for (int row = top; row <= bottom; ++row)
            std::fill_n(&data[size_t(row) * size_t(stride) + size_t(left)], right - left + 1, 0.0f);
        left = stride;
        right = -1;
        top = rows;
        bottom = -1;
        in_use = true;
    }

    void edge(const QPointF& from, const QPointF& to, float weight) {
        edge(float(from.x()), float(from.y()), float(to.x()), float(to.y()), weight);
    }

    // The area the edge closes off to its right, with the touched cells' bounds widened to
    // hold it.
    void edge(float x0, float y0, float x1, float y1, float weight) {
        if (y0 == y1) return;
        top = std::min(top, std::max(0, int(std::min(y0, y1))));
        bottom = std::max(bottom, std::min(rows, int(std::ceil(std::max(y0, y1)))) - 1);
        left = std::min(left, int(std::min(x0, x1)));
        right = std::max(right, int(std::max(x0, x1)) + 2);
        add(x0, y0, x1, y1, weight);
    }

    // The area the edge closes off to its right, row by row, left in the cells it crosses and
    // carried on to the end of the row by the cell after them: added to the cells at the next
    // flush, or once WAITING edges wait. The touched cells' bounds are the caller's to widen.
    BUILT_WITH_CALLER void add(float x0, float y0, float x1, float y1, float weight) {
        if (y0 == y1) return;
        waiting_x0[waiting] = x0;
        waiting_y0[waiting] = y0;
        waiting_x1[waiting] = x1;
        waiting_y1[waiting] = y1;
        waiting_weight[waiting] = weight;
        if (++waiting == WAITING) flush();
    }

    // Adds the waiting edges to the cells. Those within two rows and three cells of a row, as
    // most edges of a dense path are, are worked out eight at a time, without branches; the
    // others row by row. Returns how many were worked out eight at a time.
    int flush();

    // The same for an edge going down (y0 < y1) with weight d, row by row, whatever its
    // length.
    BUILT_WITH_CALLER void add_by_rows(float x0, float y0, float x1, float y1, float d) {
        const int first = std::max(0, int(y0));
        const int end = std::min(rows, int(std::ceil(y1)));
        if (first >= end) return;
        float* cells = &data[size_t(first) * size_t(stride)];
        if (end == first + 1) {
            add_to_row(cells, x0, x1, (y1 - y0) * d);
            return;
        }
        const float slope = (x1 - x0) / (y1 - y0);
        float x = x0;
        for (int row = first; row < end; ++row, cells += stride) {
            const float dy = std::min(float(row + 1), y1) - std::max(float(row), y0);
            const float next = x + slope * dy;
            add_to_row(cells, x, next, dy * d);
            x = next;
        }
    }

    // The part of an edge within a row, from x to next, closing off height d: a pixel takes
    // the share of d that lies right of the edge within it, on average along the edge, and
    // the rest of d is carried on by the next cell.
    BUILT_WITH_CALLER static void add_to_row(float* cells, float x, float next, float d) {
        const float lo = std::min(x, next), hi = std::max(x, next);
        const int lo_cell = int(lo);
        const float hi_span = hi - float(lo_cell);
        if (hi_span <= 1) {
            // Within one cell: the share right of the edge's middle goes to the next.
            const float share = 0.5f * (x + next) - float(lo_cell);
            cells[lo_cell] += d - d * share;
            cells[lo_cell + 1] += d * share;
            return;
        }
        const float lo_f = lo - float(lo_cell);
        const int hi_cell = int(std::ceil(hi));
        const float s = 1 / (hi - lo);
        const float a0 = 0.5f * s * (1 - lo_f) * (1 - lo_f);
        const float hi_f = hi - float(hi_cell) + 1;
        const float am = 0.5f * s * hi_f * hi_f;
        cells[lo_cell] += d * a0;
        if (hi_cell == lo_cell + 2) {
            cells[lo_cell + 1] += d * (1 - a0 - am);
        } else {
            const float a1 = s * (1.5f - lo_f);
            cells[lo_cell + 1] += d * (a1 - a0);
            for (int cell = lo_cell + 2; cell < hi_cell - 1; ++cell) cells[cell] += d * s;
            const float a2 = a1 + float(hi_cell - lo_cell - 3) * s;
            cells[hi_cell - 1] += d * (1 - a2 - am);
        }
        cells[hi_cell] += d * am;
    }
};
}  // namespace path_raster_detail
