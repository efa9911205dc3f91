#include "step_figures.h"

#include <algorithm>
#include <cmath>

namespace {

// Time where the line from (t0, u0) to (t1, u1) passes level.
double crossing(double t0, double u0, double t1, double u1, double level) {
    if (u1 == u0) return t1;
    return t0 + (level - u0) / (u1 - u0) * (t1 - t0);
}

template <typename T>
StepFigures figures(const T* values, const double* times, size_t count, size_t a, size_t b,
                    double scale) {
    StepFigures result;
    if (!values || !times || a >= b || b >= count || scale == 0) return result;

    const size_t n = b - a + 1;
    const size_t tail = std::max<size_t>(1, static_cast<size_t>(n * StepFigures::FINAL_SHARE));
    double tail_sum = 0;
    for (size_t k = b + 1 - tail; k <= b; ++k) tail_sum += static_cast<double>(values[k]);
    const double raw_initial = static_cast<double>(values[a]);
    const double raw_step = tail_sum / static_cast<double>(tail) - raw_initial;
    if (raw_step == 0 || !std::isfinite(raw_step)) return result;
    // The step as a fraction of itself: 0 at A, 1 at the final value. The multiplier cancels.
    const double inverse = 1.0 / raw_step;
    const auto u = [&](size_t k) {
        return (static_cast<double>(values[k]) - raw_initial) * inverse;
    };

    // Rise: the first crossings of 10 % and 90 %.
    std::optional<double> t_low;
    for (size_t k = a + 1; k <= b; ++k) {
        const double uk = u(k);
        if (!t_low && uk >= StepFigures::RISE_LOW)
            t_low = crossing(times[k - 1], u(k - 1), times[k], uk, StepFigures::RISE_LOW);
        if (uk >= StepFigures::RISE_HIGH) {
            result.rise_time =
                crossing(times[k - 1], u(k - 1), times[k], uk, StepFigures::RISE_HIGH) - *t_low;
            break;
        }
    }

    // Peak: the largest excursion in the step's direction, its first sample.
    size_t peak = a;
    double peak_u = u(a);
    for (size_t k = a + 1; k <= b; ++k) {
        const double uk = u(k);
        if (uk > peak_u) {
            peak_u = uk;
            peak = k;
        }
    }
    result.overshoot = 0.0;
    if (peak_u > 1) {
        result.overshoot = (peak_u - 1) * 100;
        result.peak_time = times[peak] - times[a];
    }

    // Settling: from B backwards to the last sample outside the band.
    const auto outside = [&](double uk) { return std::abs(uk - 1) > StepFigures::SETTLING_BAND; };
    size_t k = b;
    while (k > a && !outside(u(k))) --k;
    if (k < b && outside(u(k))) {
        const double uk = u(k);
        const double edge =
            uk > 1 ? 1 + StepFigures::SETTLING_BAND : 1 - StepFigures::SETTLING_BAND;
        result.settling_time = crossing(times[k], uk, times[k + 1], u(k + 1), edge) - times[a];
    }
    return result;
}

}  // namespace

StepFigures StepFigures::of(const int32_t* values, const double* times, size_t count,
                            size_t index_a, size_t index_b, double scale) {
    return figures(values, times, count, index_a, index_b, scale);
}

StepFigures StepFigures::of(const double* values, const double* times, size_t count, size_t index_a,
                            size_t index_b, double scale) {
    return figures(values, times, count, index_a, index_b, scale);
}
