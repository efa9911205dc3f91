#pragma once

// The cells a long line is accumulated into before it is drawn (see PathRaster).

#include <QPointF>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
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

    // For a new picture of the given size: nothing in use.
    void release(int new_stride, int new_rows) {
        if (new_stride != stride || new_rows != rows) {
            data.assign(size_t(new_stride) * size_t(new_rows), 0.0f);
            stride = new_stride;
            rows = new_rows;
            bottom = -1;
        }
        in_use = false;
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
    // carried on to the end of the row by the cell after them. The touched cells' bounds are
    // the caller's to widen.
    BUILT_WITH_CALLER void add(float x0, float y0, float x1, float y1, float weight) {
        if (y0 == y1) return;
        float sign = weight;
        if (y0 > y1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
            sign = -weight;
        }
        if (!short_edge(x0, y0, x1, y1, sign)) add_by_rows(x0, y0, x1, y1, sign);
    }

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

    // Eight floats: four cells of a row and the four below them.
    typedef float Lanes __attribute__((vector_size(32)));

    // The integral of the ramp min(max(t, 0), 1) from 0 to t, in each lane.
    BUILT_WITH_CALLER static void ramp_integral(const Lanes& t, Lanes& integral) {
        const Lanes zero = {}, one = zero + 1;
        const Lanes clamped = t < zero ? zero : (t > one ? one : t);
        integral = 0.5f * clamped * clamped + (t > one ? t - one : zero);
    }

    // An edge going down from (x0, y0) to (x1, y1) within two rows and three cells of a
    // row, as most edges of a dense path are, added at once and without branches: each of
    // four cells from the leftmost one the edge crosses, in both rows, takes the share of d
    // that lies right of the edge in its row, less what the cell before took. False, and
    // nothing added, when the edge reaches further.
    BUILT_WITH_CALLER bool short_edge(float x0, float y0, float x1, float y1, float d) {
        const float lo = std::min(x0, x1), hi = std::max(x0, x1);
        if (!(y0 >= 0 && lo >= 0 && y1 <= float(rows) && hi < float(stride))) return false;
        const int row = int(y0), cell = int(lo);
        const float below = float(row + 1);
        if (!(y1 <= below + 1 && hi < float(cell + 3) && row + 2 <= rows && cell + 4 <= stride))
            return false;
        // Where the edge crosses into the second row, in x from the first cell.
        const float c = float(cell);
        const float xm = y1 <= below ? x1 : x0 + (x1 - x0) * ((below - y0) / (y1 - y0));
        const float a0 = x0 - c, a1 = xm - c, a2 = x1 - c;
        const float d0 = (std::min(y1, below) - y0) * d, d1 = std::max(0.0f, y1 - below) * d;
        // The part's bounds in each row.
        const float l0 = std::min(a0, a1), h0 = std::max(a0, a1);
        const float l1 = std::min(a1, a2), h1 = std::max(a1, a2);
        const Lanes lo_x = {l0, l0, l0, l0, l1, l1, l1, l1};
        const Lanes hi_x = {h0, h0, h0, h0, h1, h1, h1, h1};
        const Lanes height = {d0, d0, d0, d0, d1, d1, d1, d1};
        const Lanes right = {1, 2, 3, 4, 1, 2, 3, 4};  // each cell's right side
        const Lanes zero = {}, one = zero + 1;
        // The share right of the edge of the cell left of right, on average along the edge:
        // the integral of the ramp min(max(t, 0), 1) over right - hi_x to right - lo_x over
        // the width, or at the middle where the width is too small to divide by.
        Lanes upper, lower;
        ramp_integral(right - lo_x, upper);
        ramp_integral(right - hi_x, lower);
        const Lanes width = hi_x - lo_x;
        const Lanes middle = right - 0.5f * (hi_x + lo_x);
        const Lanes at_middle = middle < zero ? zero : (middle > one ? one : middle);
        const Lanes averaged = (upper - lower) / (width > 1e-3f ? width : one);
        Lanes share = width > 1e-3f ? averaged : at_middle;
        share = right - hi_x >= one ? one : share;
        const Lanes covered = height * share;
        const Lanes before = __builtin_shufflevector(covered, zero, 8, 0, 1, 2, 8, 4, 5, 6);
        const Lanes added = covered - before;
        float* first = &data[size_t(row) * size_t(stride) + size_t(cell)];
        float* second = first + stride;
        typedef float Quad __attribute__((vector_size(16)));
        Quad top, bottom;
        std::memcpy(&top, first, sizeof top);
        std::memcpy(&bottom, second, sizeof bottom);
        top += __builtin_shufflevector(added, added, 0, 1, 2, 3);
        bottom += __builtin_shufflevector(added, added, 4, 5, 6, 7);
        std::memcpy(first, &top, sizeof top);
        std::memcpy(second, &bottom, sizeof bottom);
        return true;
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
