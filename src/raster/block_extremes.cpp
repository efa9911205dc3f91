#include "block_extremes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

BlockExtremes::Extremes BlockExtremes::of_samples(const double* y, int begin, int end) {
    using Pair = double __attribute__((vector_size(16)));
    Extremes e;
    if (end <= begin) return e;
    // Lowest and highest in two pairs of vector lanes. v - v is 0 for a number and NaN for a
    // NaN or an infinity, which the sums then keep; each lane sums on its own.
    const Pair first = {y[begin], y[begin]};
    Pair lo0 = first, lo1 = first, hi0 = first, hi1 = first, check0 = {}, check1 = {};
    int k = begin;
    for (; k + 4 <= end; k += 4) {
        Pair v0, v1;
        std::memcpy(&v0, y + k, sizeof v0);
        std::memcpy(&v1, y + k + 2, sizeof v1);
        lo0 = v0 < lo0 ? v0 : lo0;
        lo1 = v1 < lo1 ? v1 : lo1;
        hi0 = v0 > hi0 ? v0 : hi0;
        hi1 = v1 > hi1 ? v1 : hi1;
        check0 += v0 - v0;
        check1 += v1 - v1;
    }
    double lo = std::min({lo0[0], lo0[1], lo1[0], lo1[1]});
    double hi = std::max({hi0[0], hi0[1], hi1[0], hi1[1]});
    double check = check0[0] + check0[1] + check1[0] + check1[1];
    for (; k < end; ++k) {
        lo = y[k] < lo ? y[k] : lo;
        hi = y[k] > hi ? y[k] : hi;
        check += y[k] - y[k];
    }
    e.has_missing = !std::isfinite(check);
    if (e.has_missing) return e;
    e.min = lo;
    e.max = hi;
    // Which of the two comes first: a scan that stops at the first of either.
    for (k = begin; y[k] != lo && y[k] != hi;) ++k;
    e.min_first = y[k] == lo;
    return e;
}

BlockExtremes::BlockExtremes(const double* y, int size) {
    const int blocks = size / BLOCK;
    _min.resize(blocks);
    _max.resize(blocks);
    _min_first.resize(blocks);
    _missing.resize(blocks);
    for (int b = 0; b < blocks; ++b) {
        const Extremes e = of_samples(y, b * BLOCK, (b + 1) * BLOCK);
        _missing[b] = e.has_missing;
        _min[b] = e.min;
        _max[b] = e.max;
        _min_first[b] = e.min_first;
    }
}

BlockExtremes::Extremes BlockExtremes::of(const double* y, int begin, int end) const {
    const int first_block = (begin + BLOCK - 1) / BLOCK;
    const int last_block = std::min(end / BLOCK, int(_min.size()));
    if (first_block >= last_block) return of_samples(y, begin, end);
    // The run in parts in order (the samples before the first whole block, the blocks, the
    // samples after the last): a later part takes an extreme only when it goes beyond, so each
    // extreme stays with the part that first reaches it; when both stay with one part, the
    // part's own order decides.
    Extremes e;
    int min_part = -1, max_part = -1;
    bool min_part_first = true;
    const auto take = [&](int part, double lowest, double highest, bool lowest_first) {
        if (min_part < 0 || lowest < e.min) {
            e.min = lowest;
            min_part = part;
            min_part_first = lowest_first;
        }
        if (max_part < 0 || highest > e.max) {
            e.max = highest;
            max_part = part;
        }
    };
    const auto take_samples = [&](int from, int to) {
        if (to <= from) return;
        const Extremes part = of_samples(y, from, to);
        e.has_missing = part.has_missing;
        if (!e.has_missing) take(from, part.min, part.max, part.min_first);
    };
    take_samples(begin, first_block * BLOCK);
    for (int b = first_block; b < last_block && !e.has_missing; ++b) {
        e.has_missing = _missing[b];
        if (!e.has_missing) take(b * BLOCK, _min[b], _max[b], _min_first[b]);
    }
    if (!e.has_missing) take_samples(last_block * BLOCK, end);
    if (e.has_missing) return Extremes{0, 0, true, true};
    e.min_first = min_part == max_part ? min_part_first : min_part < max_part;
    return e;
}
