/*
 * Tests MathFilter, which rewrites a column of doubles in place as its derivative, trapezoid
 * integral or one-pole low-pass at a given sample rate, or leaves it unchanged. A table feeds a
 * ramp, a 50 Hz sine and a step through each kind and compares every output with a closed form.
 * The tolerance is relative to the largest expected value. Further tests pin down how each kind
 * treats NaN and infinities, frames of zero, one and two samples, and which rates and cutoffs the
 * constructor refuses.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "math_filter.h"

namespace {

constexpr double RATE = 20000;  // the stream's records per second
constexpr double DT = 1 / RATE;
constexpr size_t SAMPLES = 4000;
constexpr double CUTOFF = 150;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// The inputs: a ramp, a sine of 50 Hz and a step at sample 1000.
constexpr double RAMP_START = -300, RAMP_SLOPE = 0.75;
constexpr double AMPLITUDE = 2000;
// Phase advance per sample of the 50 Hz sine: 400 samples per period, so the 4000 samples hold
// exactly ten periods.
const double THETA = 2 * M_PI * 50 / RATE;
constexpr size_t STEP_AT = 1000;
constexpr double STEP_HEIGHT = 500;

double ramp(size_t k) {
    return RAMP_START + RAMP_SLOPE * k;
}
double sine(size_t k) {
    return AMPLITUDE * std::sin(THETA * k);
}
double step(size_t k) {
    return k < STEP_AT ? 0 : STEP_HEIGHT;
}

// Low-pass gain per sample. The tests expect y_k = y_(k-1) + ALPHA (x_k - y_(k-1)), so BETA is the
// share of the previous output that is kept.
const double ALPHA = 1 - std::exp(-2 * M_PI * CUTOFF / RATE);
const double BETA = 1 - ALPHA;

struct FilterRow {
    const char* name;
    MathFilter::Kind kind;
    std::function<double(size_t)> input;
    // The filter's output at sample k of SAMPLES, in closed form.
    std::function<double(size_t)> expected;
};

void PrintTo(const FilterRow& row, std::ostream* os) {
    *os << row.name;
}

class MathFilterRow : public ::testing::TestWithParam<FilterRow> {};

TEST_P(MathFilterRow, MatchesItsClosedForm) {
    const FilterRow& row = GetParam();
    std::vector<double> values(SAMPLES);
    for (size_t k = 0; k < SAMPLES; ++k) values[k] = row.input(k);
    MathFilter(row.kind, RATE, CUTOFF).apply(values.data(), values.size());
    std::vector<double> expected(SAMPLES);
    // The tolerance is 1e-12 times the largest expected magnitude, but never below 1e-12. This
    // keeps mostly-zero outputs, such as the step's derivative, from getting a bound tighter than
    // rounding allows.
    double largest = 1;
    for (size_t k = 0; k < SAMPLES; ++k) {
        expected[k] = row.expected(k);
        largest = std::max(largest, std::fabs(expected[k]));
    }
    for (size_t k = 0; k < SAMPLES; ++k) ASSERT_NEAR(values[k], expected[k], 1e-12 * largest) << k;
}

// The low-pass's steady response to the sine: A Im(H e^(i theta k)), H = alpha / (1 - beta
// e^(-i theta)); from y0 = x0 = 0 a transient C beta^k is added.
double low_pass_sine(size_t k) {
    const std::complex<double> h = ALPHA / (1.0 - BETA * std::exp(std::complex<double>(0, -THETA)));
    const double steady = AMPLITUDE * std::imag(h * std::exp(std::complex<double>(0, THETA * k)));
    // At k = 0 the transient cancels the steady part exactly, A Im(H) - A Im(H) = 0, which matches
    // y0 = x0 = 0.
    return steady - AMPLITUDE * std::imag(h) * std::pow(BETA, k);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MathFilterRow,
    ::testing::Values(
        FilterRow{"none_ramp", MathFilter::Kind::NONE, ramp, ramp},
        FilterRow{"derivative_ramp", MathFilter::Kind::DERIVATIVE, ramp,
                  [](size_t) { return RAMP_SLOPE * RATE; }},
        // Central: A cos(theta k) sin(theta) / dt; one-sided at both ends.
        FilterRow{"derivative_sine", MathFilter::Kind::DERIVATIVE, sine,
                  [](size_t k) {
                      // The first sample takes the forward difference (x1 - x0) / dt, with x0 = 0.
                      if (k == 0) return AMPLITUDE * std::sin(THETA) * RATE;
                      // The last sample takes the backward difference. The identity sin a - sin b
                      // = 2 cos((a+b)/2) sin((a-b)/2) turns it into this form.
                      if (k == SAMPLES - 1)
                          return AMPLITUDE * 2 * std::cos(THETA * (k - 0.5)) * std::sin(THETA / 2) *
                                 RATE;
                      return AMPLITUDE * std::cos(THETA * k) * std::sin(THETA) * RATE;
                  }},
        FilterRow{"derivative_step", MathFilter::Kind::DERIVATIVE, step,
                  [](size_t k) {
                      // The central difference sees the jump from both sides. At samples 999 and
                      // 1000 it spans the jump over two steps, giving 500 / (2 dt); everywhere
                      // else it is 0.
                      return (k == STEP_AT - 1 || k == STEP_AT) ? STEP_HEIGHT * RATE / 2 : 0.0;
                  }},
        // Trapezoids are exact on a line.
        FilterRow{"integral_ramp", MathFilter::Kind::INTEGRAL, ramp,
                  [](size_t k) { return (RAMP_START * k + RAMP_SLOPE * k * k / 2.0) * DT; }},
        FilterRow{"integral_sine", MathFilter::Kind::INTEGRAL, sine,
                  [](size_t k) {
                      return AMPLITUDE * DT / 2 / std::tan(THETA / 2) * (1 - std::cos(THETA * k));
                  }},
        FilterRow{
            "integral_step", MathFilter::Kind::INTEGRAL, step,
            [](size_t k) { return k < STEP_AT ? 0.0 : STEP_HEIGHT * DT * (k - STEP_AT + 0.5); }},
        // The lag behind a ramp grows to beta / alpha samples' worth of slope.
        FilterRow{
            "low_pass_ramp", MathFilter::Kind::LOW_PASS, ramp,
            [](size_t k) { return ramp(k) - RAMP_SLOPE * BETA / ALPHA * (1 - std::pow(BETA, k)); }},
        FilterRow{"low_pass_sine", MathFilter::Kind::LOW_PASS, sine, low_pass_sine},
        FilterRow{"low_pass_step", MathFilter::Kind::LOW_PASS, step,
                  [](size_t k) {
                      // At k = STEP_AT the output is already ALPHA * 500 = 500 (1 - BETA), hence
                      // the exponent k - STEP_AT + 1.
                      return k < STEP_AT ? 0.0
                                         : STEP_HEIGHT * (1 - std::pow(BETA, k - STEP_AT + 1));
                  }}),
    [](const ::testing::TestParamInfo<FilterRow>& info) { return std::string(info.param.name); });

// Compares element by element and treats NaN as equal to NaN. Infinities compare by value.
void expect_same(const std::vector<double>& values, const std::vector<double>& expected) {
    ASSERT_EQ(values.size(), expected.size());
    for (size_t k = 0; k < values.size(); ++k) {
        if (std::isnan(expected[k]))
            EXPECT_TRUE(std::isnan(values[k])) << k;
        else
            EXPECT_DOUBLE_EQ(values[k], expected[k]) << k;
    }
}

// At 2 samples a second a trapezoid between h0 and h1 adds (h0 + h1) / 4.
TEST(MathFilter, IntegralHoldsOverNonFiniteValues) {
    // A trapezoid with a non-finite end adds nothing, and the output at a non-finite sample holds
    // the running sum. The sum grows by (2 + 2) / 4 = 1 only over samples 1–2 and 4–5.
    std::vector<double> values = {NaN, 2, 2, NaN, 2, 2, INF, 2, -INF};
    MathFilter(MathFilter::Kind::INTEGRAL, 2).apply(values.data(), values.size());
    expect_same(values, {0, 0, 1, 1, 1, 2, 2, 2, 2});
}

TEST(MathFilter, LowPassHoldsOverNonFiniteValues) {
    const MathFilter filter(MathFilter::Kind::LOW_PASS, 1000, 100);
    const double a = filter.alpha();
    EXPECT_DOUBLE_EQ(a, 1 - std::exp(-2 * M_PI * 0.1));
    // Non-finite samples before the first finite one come out NaN. The first finite sample, 4,
    // becomes its own output, and later non-finite samples hold the previous output.
    std::vector<double> values = {NaN, INF, 4, 4, NaN, 0, -INF, 8};
    filter.apply(values.data(), values.size());
    const double after_zero = 4 - a * 4;
    expect_same(values,
                {NaN, NaN, 4, 4, 4, after_zero, after_zero, after_zero + a * (8 - after_zero)});
}

TEST(MathFilter, DerivativeLeavesGapsAtNonFiniteValues) {
    std::vector<double> values = {0, 1, NaN, 5, 6, 8, INF};
    MathFilter(MathFilter::Kind::DERIVATIVE, 10).apply(values.data(), values.size());
    // Each non-finite sample gives NaN at its own place, while a neighbour's difference is plain
    // arithmetic. NaN beside it gives NaN, but at sample 5, (INF - 6) * 5 = INF, and at sample 4,
    // (8 - 5) * 5 = 15.
    expect_same(values, {10, NaN, NaN, NaN, 15, INF, NaN});
}

TEST(MathFilter, ShortFrames) {
    std::vector<double> one = {3};
    // A single sample has no neighbour to difference with, so its derivative is NaN.
    MathFilter(MathFilter::Kind::DERIVATIVE, RATE).apply(one.data(), 1);
    EXPECT_TRUE(std::isnan(one[0]));
    std::vector<double> two = {3, 5};
    // With two samples both ends are one-sided: (5 - 3) * 10 = 20.
    MathFilter(MathFilter::Kind::DERIVATIVE, 10).apply(two.data(), 2);
    expect_same(two, {20, 20});
    for (MathFilter::Kind kind : {MathFilter::Kind::INTEGRAL, MathFilter::Kind::LOW_PASS}) {
        std::vector<double> single = {3};
        MathFilter(kind, RATE).apply(single.data(), 1);
        // A lone sample integrates to 0, while the low-pass starts from its first finite input, 3.
        EXPECT_EQ(single[0], kind == MathFilter::Kind::INTEGRAL ? 0 : 3);
        // An empty frame given as a null pointer must be accepted.
        MathFilter(kind, RATE).apply(nullptr, 0);
    }
}

TEST(MathFilter, RefusesRateOrCutoffOutOfRange) {
    using K = MathFilter::Kind;
    EXPECT_NO_THROW(MathFilter(K::LOW_PASS, RATE, MathFilter::CUTOFF_MIN_HZ));
    EXPECT_NO_THROW(MathFilter(K::LOW_PASS, RATE, MathFilter::CUTOFF_MAX_HZ));
    for (const double cutoff : {0.5, 5000.5, NaN})
        EXPECT_THROW(MathFilter(K::LOW_PASS, RATE, cutoff), std::invalid_argument) << cutoff;
    for (const double rate : {0.0, -RATE, INF, NaN})
        EXPECT_THROW(MathFilter(K::INTEGRAL, rate), std::invalid_argument) << rate;
}

}  // namespace
