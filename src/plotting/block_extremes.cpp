#include "block_extremes.h"

#include <algorithm>
#include <cmath>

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
    _min_at.resize(blocks);
    _max_at.resize(blocks);
    _missing.resize(blocks);
    for (int b = 0; b < blocks; ++b) {
        const double* v = y + b * BLOCK;
        // Lowest and highest in four lanes each, then where they are first reached.
        double lo[4] = {v[0], v[1], v[2], v[3]}, hi[4] = {v[0], v[1], v[2], v[3]};
        double check = 0;  // v - v is 0 for a number, NaN for a NaN or an infinity
        for (int k = 0; k < BLOCK; k += 4)
            for (int l = 0; l < 4; ++l) {
                lo[l] = v[k + l] < lo[l] ? v[k + l] : lo[l];
                hi[l] = v[k + l] > hi[l] ? v[k + l] : hi[l];
                check += v[k + l] - v[k + l];
            }
        _missing[b] = !std::isfinite(check);
        if (_missing[b]) continue;
        const double mn = std::min({lo[0], lo[1], lo[2], lo[3]});
        const double mx = std::max({hi[0], hi[1], hi[2], hi[3]});
        _min[b] = mn;
        _max[b] = mx;
        _min_at[b] = int(std::find(v, v + BLOCK, mn) - y);
        _max_at[b] = int(std::find(v, v + BLOCK, mx) - y);
    }
}

BlockExtremes::Extremes BlockExtremes::of(const double* y, int begin, int end) const {
    Extremes e;
    const int first_block = (begin + BLOCK - 1) / BLOCK;
    const int last_block = std::min(end / BLOCK, int(_min.size()));
    if (first_block >= last_block) {
        add_samples(y, begin, end, e);
        return e;
    }
    add_samples(y, begin, first_block * BLOCK, e);
    for (int b = first_block; b < last_block && !e.has_missing; ++b) {
        if (_missing[b]) {
            e.has_missing = true;
            break;
        }
        // Blocks come in order: a later block takes an extreme only when it goes beyond.
        if (e.min_at < 0 || _min[b] < e.min) {
            e.min = _min[b];
            e.min_at = _min_at[b];
        }
        if (e.max_at < 0 || _max[b] > e.max) {
            e.max = _max[b];
            e.max_at = _max_at[b];
        }
    }
    if (!e.has_missing) add_samples(y, last_block * BLOCK, end, e);
    return e;
}
