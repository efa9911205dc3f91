#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// Step-response figures of a series between cursor A (the step's start) and cursor B:
// initial value y0 = the value at A, final value y_inf = the mean of the last 2 % (at least one)
// of the samples from A to B. Times are measured from A, in the units of `times`.
// A figure that does not exist is missing: every one when B is not after A or y_inf = y0; the
// rise time when the series never reaches 90 % of the step; the peak time when there is no
// overshoot (the overshoot is 0 then); the settling time when the series is still outside the
// band at B.
struct StepFigures {
    static constexpr double RISE_LOW = 0.1;
    static constexpr double RISE_HIGH = 0.9;
    static constexpr double SETTLING_BAND = 0.02;
    static constexpr double FINAL_SHARE = 0.02;

    std::optional<double> rise_time;      // 10 % to 90 % of y_inf - y0
    std::optional<double> overshoot;      // per cent of y_inf - y0
    std::optional<double> peak_time;      // time of the largest excursion beyond y_inf
    std::optional<double> settling_time;  // last time outside y_inf +- 2 % of |y_inf - y0|

    // values and times share indices [0, count); times ascend. Crossing times are
    // interpolated linearly between the samples either side.
    static StepFigures of(const int32_t* values, const double* times, size_t count, size_t index_a,
                          size_t index_b, double scale);
    static StepFigures of(const double* values, const double* times, size_t count, size_t index_a,
                          size_t index_b, double scale);
};
