#include "path_cells.h"

#include <cstring>

namespace path_raster_detail {
namespace {
// A float, or an int, for each of eight edges. (Functions here hand them back through
// references: they are built into their callers, and the default build has no registers for
// them to be returned in.)
typedef float Lanes __attribute__((vector_size(32)));
typedef int Ints __attribute__((vector_size(32)));

// min(max(t, 0), 1) into ramp, and the integral of that ramp from 0 to t into integral.
BUILT_WITH_CALLER void ramp(const Lanes& t, Lanes& ramp) {
    const Lanes zero = {}, one = zero + 1;
    ramp = t < zero ? zero : (t > one ? one : t);
}

BUILT_WITH_CALLER void ramp_integral(const Lanes& t, Lanes& integral) {
    const Lanes zero = {}, one = zero + 1;
    Lanes c;
    ramp(t, c);
    integral = 0.5f * c * c + (t > one ? t - one : zero);
}

// What the parts of eight edges in one row, from lo to hi in x from their first cell, closing
// off height, add to that cell and the three after it (one a lane in added[0] to added[3]):
// each cell takes the share of height that lies right of the edge within it, on average along
// the edge, less what the cell before took. The average is the integral of the ramp over
// right - hi to right - lo over the width, or the share at the middle where the width is too
// small to divide by. A part ends before the third cell's right side, so the fourth cell only
// carries on the rest.
BUILT_WITH_CALLER void row_additions(const Lanes& lo, const Lanes& hi, const Lanes& height,
                                     Lanes added[4]) {
    const Lanes zero = {}, one = zero + 1;
    const Lanes width = hi - lo;
    const Ints wide = width > 1e-3f;
    const Lanes per_width = height / (wide ? width : one);
    const Lanes middle = 0.5f * (hi + lo);
    Lanes before = zero;
    for (int cell = 0; cell < 3; ++cell) {
        const float right = float(cell + 1);
        Lanes upper, lower, at_middle;
        ramp_integral(right - lo, upper);
        ramp_integral(right - hi, lower);
        ramp(right - middle, at_middle);
        Lanes covered = wide ? (upper - lower) * per_width : height * at_middle;
        covered = right - hi >= one ? height : covered;
        added[cell] = covered - before;
        before = covered;
    }
    added[3] = height - before;
}

// The rows of m become its columns.
BUILT_WITH_CALLER void transpose(Lanes m[8]) {
    Lanes a[8], b[8];
    for (int k = 0; k < 8; k += 2) {
        a[k] = __builtin_shufflevector(m[k], m[k + 1], 0, 8, 1, 9, 4, 12, 5, 13);
        a[k + 1] = __builtin_shufflevector(m[k], m[k + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }
    for (int k = 0; k < 8; k += 4) {
        b[k] = __builtin_shufflevector(a[k], a[k + 2], 0, 1, 8, 9, 4, 5, 12, 13);
        b[k + 1] = __builtin_shufflevector(a[k], a[k + 2], 2, 3, 10, 11, 6, 7, 14, 15);
        b[k + 2] = __builtin_shufflevector(a[k + 1], a[k + 3], 0, 1, 8, 9, 4, 5, 12, 13);
        b[k + 3] = __builtin_shufflevector(a[k + 1], a[k + 3], 2, 3, 10, 11, 6, 7, 14, 15);
    }
    for (int k = 0; k < 4; ++k) {
        m[k] = __builtin_shufflevector(b[k], b[k + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        m[k + 4] = __builtin_shufflevector(b[k], b[k + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
}

// Eight floats from from on.
BUILT_WITH_CALLER void load(const float* from, Lanes& to) {
    std::memcpy(&to, from, sizeof to);
}
}  // namespace

FOR_EACH_PROCESSOR int Cells::flush() {
    // The last eight are filled up with zeros, worked out but not added.
    for (int k = waiting; k % 8 != 0; ++k) {
        waiting_x0[k] = waiting_y0[k] = waiting_x1[k] = waiting_y1[k] = waiting_weight[k] = 0;
    }
    int in_lanes = 0;
    const Lanes zero = {};
    const Lanes row_count = zero + float(rows), row_length = zero + float(stride);
    for (int first = 0; first < waiting; first += 8) {
        const int count = std::min(8, waiting - first);
        Lanes x0, y0, x1, y1, weight;
        load(waiting_x0 + first, x0);
        load(waiting_y0 + first, y0);
        load(waiting_x1 + first, x1);
        load(waiting_y1 + first, y1);
        load(waiting_weight + first, weight);
        // Each edge going down, from (top_x, top_y) to (bottom_x, bottom_y) with weight d.
        const Ints up = y0 > y1;
        const Lanes top_x = up ? x1 : x0, top_y = up ? y1 : y0;
        const Lanes bottom_x = up ? x0 : x1, bottom_y = up ? y0 : y1;
        const Lanes d = up ? -weight : weight;
        const Lanes lo = top_x < bottom_x ? top_x : bottom_x;
        const Lanes hi = top_x < bottom_x ? bottom_x : top_x;
        // The first row and cell of each, and whether it lies within two rows and three
        // cells of the cells.
        const Ints inside =
            (top_y >= zero) & (lo >= zero) & (bottom_y <= row_count) & (hi < row_length);
        const Ints row = __builtin_convertvector(inside ? top_y : zero, Ints);
        const Ints cell = __builtin_convertvector(inside ? lo : zero, Ints);
        const Lanes c = __builtin_convertvector(cell, Lanes);
        const Lanes below = __builtin_convertvector(row, Lanes) + 1;
        const Ints short_edge = inside & (bottom_y <= below + 1) & (hi < c + 3) &
                                (below + 1 <= row_count) & (c + 4 <= row_length);
        // Where each crosses into the second row, in x from the first cell, and its parts'
        // bounds and heights in each row.
        const Lanes xm = bottom_y <= below
                             ? bottom_x
                             : top_x + (bottom_x - top_x) * ((below - top_y) / (bottom_y - top_y));
        const Lanes a0 = top_x - c, a1 = xm - c, a2 = bottom_x - c;
        const Lanes first_height = ((bottom_y < below ? bottom_y : below) - top_y) * d;
        const Lanes beyond = bottom_y - below;
        const Lanes second_height = (beyond > zero ? beyond : zero) * d;
        Lanes added[8];
        row_additions(a0 < a1 ? a0 : a1, a0 < a1 ? a1 : a0, first_height, added);
        row_additions(a1 < a2 ? a1 : a2, a1 < a2 ? a2 : a1, second_height, added + 4);
        transpose(added);
        // Now added[k] holds what edge k adds to four cells of its first row and the four
        // below them.
        typedef float Quad __attribute__((vector_size(16)));
        int others = 0;
        for (int k = 0; k < count; ++k) {
            if (!short_edge[k]) {
                others |= 1 << k;
                continue;
            }
            ++in_lanes;
            float* upper = &data[size_t(row[k]) * size_t(stride) + size_t(cell[k])];
            float* lower = upper + stride;
            Quad upper_cells, lower_cells;
            std::memcpy(&upper_cells, upper, sizeof upper_cells);
            std::memcpy(&lower_cells, lower, sizeof lower_cells);
            upper_cells += __builtin_shufflevector(added[k], added[k], 0, 1, 2, 3);
            lower_cells += __builtin_shufflevector(added[k], added[k], 4, 5, 6, 7);
            std::memcpy(upper, &upper_cells, sizeof upper_cells);
            std::memcpy(lower, &lower_cells, sizeof lower_cells);
        }
        for (; others != 0; others &= others - 1) {
            const int k = __builtin_ctz(others);
            add_by_rows(top_x[k], top_y[k], bottom_x[k], bottom_y[k], d[k]);
        }
    }
    waiting = 0;
    return in_lanes;
}
}  // namespace path_raster_detail
