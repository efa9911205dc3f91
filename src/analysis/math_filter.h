#pragma once

#include <array>
#include <cstddef>

// The filter a math channel applies to its expression's values over one frame, with dt = 1 /
// sample_rate:
// - derivative, per second: central differences, one-sided at the frame's two ends;
// - integral, per second: trapezoids, 0 at the frame's first sample;
// - low-pass of the first order: y0 = x0, yk = yk-1 + alpha (xk - yk-1),
//   alpha = 1 - exp(-2 pi cutoff / sample_rate).
// The derivative is NaN at a non-finite value and at its neighbours. The integral and the low-pass
// hold their last value over a non-finite value; the integral takes no area from an interval
// with a non-finite end, and the low-pass starts at the first finite value (NaN before it).
class MathFilter {
public:
    enum class Kind { NONE, DERIVATIVE, INTEGRAL, LOW_PASS };

    // The filter picker's texts, in the order of Kind.
    static constexpr std::array<const char*, 4> LABELS = {"—", "Производная", "Интеграл", "ФНЧ"};
    static constexpr double CUTOFF_MIN_HZ = 1;
    static constexpr double CUTOFF_MAX_HZ = 5000;
    static constexpr double CUTOFF_DEFAULT_HZ = 100;

    // sample_rate in samples per second; cutoff_hz within [CUTOFF_MIN_HZ, CUTOFF_MAX_HZ] matters
    // to the low-pass only. Throws std::invalid_argument for a rate that is not positive and
    // finite or a cutoff outside its range.
    MathFilter(Kind kind, double sample_rate, double cutoff_hz = CUTOFF_DEFAULT_HZ);

    Kind kind() const { return _kind; }
    // The low-pass's alpha.
    double alpha() const { return _alpha; }

    // Filters count values in place.
    void apply(double* values, size_t count) const;

private:
    void _derivative(double* values, size_t count) const;
    void _integral(double* values, size_t count) const;
    void _low_pass(double* values, size_t count) const;

    Kind _kind;
    double _rate;
    double _alpha;
};
