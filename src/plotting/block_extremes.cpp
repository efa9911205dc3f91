#include "block_extremes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// Samples one by one, as the run's first and last samples outside whole blocks are taken.
void add_samples(const double* y, int begin, int end, BlockExtremes::Extremes& e) {
    for (int k = begin; k < end; ++k) {
        const double v = y[k];
        if (!std::isfinite(v)) {
            e.has_missing = true;
            return;
        }
        if (e.min_at < 0 || v < e.min) {
            e.min = v;
            e.min_at = k;
        }
        if (e.max_at < 0 || v > e.max) {
            e.max = v;
            e.max_at = k;
        }
    }
}
}  // namespace

BlockExtremes::BlockExtremes(const double* y, int size) {
    const int blocks = size / BLOCK;
    _min.resize(blocks);
    _max.resize(blocks);
    _min_first.resize(blocks);
    _missing.resize(blocks);
    using Pair = double __attribute__((vector_size(16)));
    for (int b = 0; b < blocks; ++b) {
        const double* v = y + b * BLOCK;
        // Lowest and highest in two pairs of vector lanes, then where they are first reached.
        // v - v is 0 for a number and NaN for a NaN or an infinity, which the sums then keep;
        // each lane sums on its own, so that no lane waits for another.
        Pair lo0, lo1;
        std::memcpy(&lo0, v, sizeof lo0);
        std::memcpy(&lo1, v + 2, sizeof lo1);
        Pair hi0 = lo0, hi1 = lo1, check0 = {}, check1 = {};
        for (int k = 0; k < BLOCK; k += 4) {
            Pair v0, v1;
            std::memcpy(&v0, v + k, sizeof v0);
            std::memcpy(&v1, v + k + 2, sizeof v1);
            lo0 = v0 < lo0 ? v0 : lo0;
            lo1 = v1 < lo1 ? v1 : lo1;
            hi0 = v0 > hi0 ? v0 : hi0;
            hi1 = v1 > hi1 ? v1 : hi1;
            check0 += v0 - v0;
            check1 += v1 - v1;
        }
        _missing[b] = !std::isfinite(check0[0] + check0[1] + check1[0] + check1[1]);
        if (_missing[b]) continue;
        const double mn = std::min({lo0[0], lo0[1], lo1[0], lo1[1]});
        const double mx = std::max({hi0[0], hi0[1], hi1[0], hi1[1]});
        _min[b] = mn;
        _max[b] = mx;
        // Which of the two the block reaches first: a scan that stops at the first of either.
        int k = 0;
        while (v[k] != mn && v[k] != mx) ++k;
        _min_first[b] = v[k] == mn;
    }
}

BlockExtremes::Extremes BlockExtremes::of(const double* y, int begin, int end) const {
    Extremes e;
    const int first_block = (begin + BLOCK - 1) / BLOCK;
    const int last_block = std::min(end / BLOCK, int(_min.size()));
    if (first_block >= last_block) {
        add_samples(y, begin, end, e);
        e.min_first = e.min_at <= e.max_at;
        return e;
    }
    add_samples(y, begin, first_block * BLOCK, e);
    // A block's extremes stand at its first sample; when both come from one block, its own
    // order decides.
    int block_of_both = -1;
    for (int b = first_block; b < last_block && !e.has_missing; ++b) {
        if (_missing[b]) {
            e.has_missing = true;
            break;
        }
        // Blocks come in order: a later block takes an extreme only when it goes beyond.
        const int at = b * BLOCK;
        if (e.min_at < 0 || _min[b] < e.min) {
            e.min = _min[b];
            e.min_at = at;
        }
        if (e.max_at < 0 || _max[b] > e.max) {
            e.max = _max[b];
            e.max_at = at;
        }
    }
    if (e.has_missing) return e;
    if (e.min_at == e.max_at && e.min_at >= first_block * BLOCK) block_of_both = e.min_at / BLOCK;
    add_samples(y, last_block * BLOCK, end, e);
    e.min_first = e.min_at == e.max_at && e.min_at / BLOCK == block_of_both
                      ? bool(_min_first[block_of_both])
                      : e.min_at <= e.max_at;
    return e;
}
