#include "span_statistics.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

namespace {

// Raw sums over [first, last]: the scale is applied once at the end, not per sample.
// Four independent sums of values and of squares, so that the additions overlap. Integer samples
// keep min, max and sum exact in integers; the squares go into doubles.
template <typename T>
SpanSums raw_sums(const T* values, size_t first, size_t last) {
    using Sum = std::conditional_t<std::is_integral_v<T>, int64_t, double>;
    T lo = values[first];
    T hi = values[first];
    Sum sums[4] = {0, 0, 0, 0};
    double squares[4] = {0, 0, 0, 0};
    size_t k = first;
    for (; k + 4 <= last + 1; k += 4) {
        for (size_t j = 0; j < 4; ++j) {
            const T v = values[k + j];
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            sums[j] += v;
            const double d = static_cast<double>(v);
            squares[j] += d * d;
        }
    }
    for (; k <= last; ++k) {
        const T v = values[k];
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        sums[0] += v;
        squares[0] += static_cast<double>(v) * static_cast<double>(v);
    }
    SpanSums raw;
    raw.min = static_cast<double>(lo);
    raw.max = static_cast<double>(hi);
    raw.sum = static_cast<double>((sums[0] + sums[1]) + (sums[2] + sums[3]));
    raw.sum_squares = (squares[0] + squares[1]) + (squares[2] + squares[3]);
    raw.count = last - first + 1;
    return raw;
}

template <typename T>
std::optional<SpanStatistics> statistics(const T* values, size_t count, size_t index_a,
                                         size_t index_b, double scale) {
    if (!values || index_a >= count || index_b >= count) return std::nullopt;
    const size_t first = std::min(index_a, index_b);
    const size_t last = std::max(index_a, index_b);
    return SpanStatistics::of_sums(static_cast<double>(values[index_a]),
                                   static_cast<double>(values[index_b]),
                                   raw_sums(values, first, last), scale);
}

}  // namespace

std::optional<SpanStatistics> SpanStatistics::of(const int32_t* values, size_t count,
                                                 size_t index_a, size_t index_b, double scale) {
    return statistics(values, count, index_a, index_b, scale);
}

std::optional<SpanStatistics> SpanStatistics::of(const double* values, size_t count, size_t index_a,
                                                 size_t index_b, double scale) {
    return statistics(values, count, index_a, index_b, scale);
}

SpanSums SpanSums::of(const int32_t* values, size_t count) {
    if (!values || count == 0) return SpanSums();
    return raw_sums(values, 0, count - 1);
}

void SpanSums::merge(const SpanSums& other) {
    if (other.count == 0) return;
    if (count == 0) {
        *this = other;
        return;
    }
    min = std::min(min, other.min);
    max = std::max(max, other.max);
    sum += other.sum;
    sum_squares += other.sum_squares;
    count += other.count;
}

SpanStatistics SpanStatistics::of_sums(double raw_a, double raw_b, const SpanSums& sums,
                                       double scale) {
    const double n = static_cast<double>(sums.count);
    SpanStatistics s;
    s.at_a = raw_a * scale;
    s.at_b = raw_b * scale;
    s.difference = s.at_b - s.at_a;
    s.min = sums.min * scale;
    s.max = sums.max * scale;
    // A negative multiplier turns the extremes over.
    if (s.min > s.max) std::swap(s.min, s.max);
    // A span that holds a non-finite value has no extremes (min and max would step over a NaN).
    if (!std::isfinite(sums.sum)) s.min = s.max = NAN;
    s.range = s.max - s.min;
    s.mean = sums.sum / n * scale;
    s.rms = std::sqrt(sums.sum_squares / n) * std::abs(scale);
    return s;
}
