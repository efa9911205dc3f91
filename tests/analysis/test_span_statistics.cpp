/*
 * Tests SpanStatistics::of, which takes a sample series, two cursor indexes A and B and a
 * multiplier. If both indexes lie in the series, it returns the values at the cursors, B − A, min,
 * max, range, mean and RMS over the samples from A to B inclusive, all multiplied into displayed
 * units. A table checks exact figures for int32 samples, a double sine checks RMS over whole
 * periods, and out-of-range indexes give no result.
 */
#include "span_statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

struct StatisticsRow {
    const char* name;
    std::vector<int32_t> values;
    size_t index_a;
    size_t index_b;
    double scale;
    // The eight expected figures in the order the rows list them: at A, at B, B − A, min, max,
    // range, mean, RMS.
    SpanStatistics expected;
};

class SpanStatisticsRow : public ::testing::TestWithParam<StatisticsRow> {};

TEST_P(SpanStatisticsRow, FiguresInDisplayedUnits) {
    const StatisticsRow& row = GetParam();
    // An empty result would mean the indexes were refused. Every row keeps both indexes inside its
    // series.
    const auto s = SpanStatistics::of(row.values.data(), row.values.size(), row.index_a,
                                      row.index_b, row.scale);
    ASSERT_TRUE(s.has_value());
    const SpanStatistics& e = row.expected;
    EXPECT_DOUBLE_EQ(s->at_a, e.at_a);
    EXPECT_DOUBLE_EQ(s->at_b, e.at_b);
    EXPECT_DOUBLE_EQ(s->difference, e.difference);
    EXPECT_DOUBLE_EQ(s->min, e.min);
    EXPECT_DOUBLE_EQ(s->max, e.max);
    EXPECT_DOUBLE_EQ(s->range, e.range);
    EXPECT_DOUBLE_EQ(s->mean, e.mean);
    EXPECT_DOUBLE_EQ(s->rms, e.rms);
}

std::vector<int32_t> ramp(int32_t first, int32_t last) {
    std::vector<int32_t> values;
    for (int32_t v = first; v <= last; ++v) values.push_back(v);
    return values;
}

const double RAMP_RMS = std::sqrt(385.0 / 11);  // 0..10: sum of squares 385 over 11 samples

// single_sample: -4 × 0.5 = -2 everywhere, with RMS 2. negative_multiplier: samples 0..10 times
// -0.1 run from 0 to -1, so min is -1, max 0 and mean -0.5. full_scale: B − A = INT32_MIN −
// INT32_MAX = -4294967295, and the mean is (2·INT32_MAX + 2·INT32_MIN) / 4 = -0.5.
INSTANTIATE_TEST_SUITE_P(
    Table, SpanStatisticsRow,
    ::testing::Values(
        StatisticsRow{
            "constant", std::vector<int32_t>(9, 5), 2, 7, 2.0, {10, 10, 0, 10, 10, 0, 10, 10}},
        StatisticsRow{"single_sample", {-4}, 0, 0, 0.5, {-2, -2, 0, -2, -2, 0, -2, 2}},
        StatisticsRow{"ramp", ramp(0, 10), 0, 10, 1.0, {0, 10, 10, 0, 10, 10, 5, RAMP_RMS}},
        // Cursors in either order cover the same samples; B - A keeps its sign.
        StatisticsRow{
            "ramp_b_before_a", ramp(0, 10), 10, 0, 1.0, {10, 0, -10, 0, 10, 10, 5, RAMP_RMS}},
        // Only the samples between the cursors count.
        StatisticsRow{"inner_span",
                      {100, 1, 2, 3, -100},
                      1,
                      3,
                      1.0,
                      {1, 3, 2, 1, 3, 2, 2, std::sqrt(14.0 / 3)}},
        // A negative multiplier turns the extremes over; RMS stays positive.
        StatisticsRow{"negative_multiplier",
                      ramp(0, 10),
                      0,
                      10,
                      -0.1,
                      {0, -1, -1, -1, 0, 1, -0.5, 0.1 * RAMP_RMS}},
        // Sums of full-scale samples stay exact.
        StatisticsRow{
            "full_scale",
            {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
             std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()},
            0,
            3,
            1.0,
            {2147483647.0, -2147483648.0, -4294967295.0, -2147483648.0, 2147483647.0, 4294967295.0,
             -0.5,
             std::sqrt((2.0 * 2147483647.0 * 2147483647.0 + 2.0 * 2147483648.0 * 2147483648.0) /
                       4)}}),
    [](const ::testing::TestParamInfo<StatisticsRow>& info) { return info.param.name; });

TEST(SpanStatistics, RmsOfWholeSinePeriodsIsAmplitudeOverRootTwo) {
    constexpr double AMPLITUDE = 3;
    constexpr int PER_PERIOD = 1000;
    constexpr int PERIODS = 4;
    // Seven extra samples after B must not count. Only samples 0..3999 enter the figures, and they
    // span four whole periods.
    std::vector<double> values(PER_PERIOD * PERIODS + 7);
    for (size_t k = 0; k < values.size(); ++k)
        values[k] = AMPLITUDE * std::sin(2 * M_PI * static_cast<double>(k) / PER_PERIOD + 0.3);
    const auto s =
        SpanStatistics::of(values.data(), values.size(), 0, PER_PERIOD * PERIODS - 1, 1.0);
    ASSERT_TRUE(s.has_value());
    // Over whole periods of equally spaced samples the mean of sin² is exactly one half, so the
    // RMS matches A / √2 to rounding.
    EXPECT_NEAR(s->rms, AMPLITUDE / std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(s->mean, 0, 1e-12);
    EXPECT_NEAR(s->max, AMPLITUDE, 1e-4);
    EXPECT_NEAR(s->min, -AMPLITUDE, 1e-4);
    EXPECT_NEAR(s->range, 2 * AMPLITUDE, 2e-4);
}

TEST(SpanStatistics, NothingForAnIndexOutsideTheSeries) {
    const std::vector<int32_t> values = {1, 2, 3};
    // Index 3 is one past the end of three samples. Either cursor out of range gives no result,
    // and so does an empty series.
    EXPECT_FALSE(SpanStatistics::of(values.data(), values.size(), 0, 3, 1.0));
    EXPECT_FALSE(SpanStatistics::of(values.data(), values.size(), 3, 0, 1.0));
    EXPECT_FALSE(SpanStatistics::of(values.data(), 0, 0, 0, 1.0));
}

}  // namespace
