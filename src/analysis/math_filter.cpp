/*
 * Implements the frame filters of math channels. The constructor checks the rate and cutoff and
 * derives the low-pass alpha once. apply picks the filter by kind and overwrites the values in
 * place, each filter in a single pass that keeps only a few previous values.
 */
#include "math_filter.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {
constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
}

MathFilter::MathFilter(Kind kind, double sample_rate, double cutoff_hz)
    : _kind(kind), _rate(sample_rate) {
    if (!(std::isfinite(sample_rate) && sample_rate > 0))
        throw std::invalid_argument("The sample rate of a math filter must be positive");
    if (!(cutoff_hz >= CUTOFF_MIN_HZ && cutoff_hz <= CUTOFF_MAX_HZ))
        throw std::invalid_argument("The cut-off frequency of a math filter is out of range");
    // expm1 keeps alpha accurate for small ratios; with a 100 Hz cutoff at 10000 samples/s the
    // exponent is -0.0628 and alpha is about 0.0609.
    _alpha = -std::expm1(-2 * M_PI * cutoff_hz / sample_rate);
}

void MathFilter::apply(double* values, size_t count) const {
    switch (_kind) {
        case Kind::NONE:
            break;
        case Kind::DERIVATIVE:
            _derivative(values, count);
            break;
        case Kind::INTEGRAL:
            _integral(values, count);
            break;
        case Kind::LOW_PASS:
            _low_pass(values, count);
            break;
    }
}

void MathFilter::_derivative(double* x, size_t count) const {
    if (count == 0) return;
    if (count == 1) {
        x[0] = NOT_A_NUMBER;  // no slope from one sample
        return;
    }
    const double half_rate = _rate / 2;
    double before = x[0];  // x[k - 1] before it was overwritten
    // Forward difference at the first sample, using x[1] while it is not yet overwritten.
    x[0] = std::isfinite(x[0]) ? (x[1] - x[0]) * _rate : NOT_A_NUMBER;
    for (size_t k = 1; k + 1 < count; ++k) {
        const double here = x[k];
        // The central difference skips x[k]: a gap there stays a gap.
        x[k] = std::isfinite(here) ? (x[k + 1] - before) * half_rate : NOT_A_NUMBER;
        before = here;
    }
    const double last = x[count - 1];
    // Backward difference at the last sample, using the saved original of its neighbour.
    x[count - 1] = std::isfinite(last) ? (last - before) * _rate : NOT_A_NUMBER;
}

void MathFilter::_integral(double* x, size_t count) const {
    if (count == 0) return;
    const double half_dt = 0.5 / _rate;
    double sum = 0;
    double previous = x[0];
    x[0] = 0;
    for (size_t k = 1; k < count; ++k) {
        const double here = x[k];
        // Each interval adds its trapezoid; at 1000 samples/s, values 1 then 3 add (1 + 3) *
        // 0.0005 = 0.002.
        if (std::isfinite(here) && std::isfinite(previous)) sum += (previous + here) * half_dt;
        previous = here;
        x[k] = sum;
    }
}

void MathFilter::_low_pass(double* x, size_t count) const {
    // Leading non-finite values, infinities included, become NaN.
    size_t k = 0;
    while (k < count && !std::isfinite(x[k])) x[k++] = NOT_A_NUMBER;
    if (k == count) return;
    double y = x[k];
    for (++k; k < count; ++k) {
        if (std::isfinite(x[k])) y += _alpha * (x[k] - y);
        x[k] = y;
    }
}
