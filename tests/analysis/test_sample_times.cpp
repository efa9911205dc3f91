/*
 * Tests SampleTimes::nearest, which returns the index of the entry in a time series closest to a
 * given time, here over the times 0, 1, 2, 3.
 */
#include "sample_times.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct NearestRow {
    double t;
    size_t expected;
};

class SampleTimesNearest : public ::testing::TestWithParam<NearestRow> {};

TEST_P(SampleTimesNearest, SnapsToTheClosestSample) {
    const std::vector<double> times = {0, 1, 2, 3};
    EXPECT_EQ(SampleTimes::nearest(times.data(), times.size(), GetParam().t), GetParam().expected);
}

// A tie at 0.5 goes to the lower index. Times outside the series clamp to its ends, and NaN gives
// index 0.
INSTANTIATE_TEST_SUITE_P(Table, SampleTimesNearest,
                         ::testing::Values(NearestRow{-5, 0}, NearestRow{0, 0}, NearestRow{0.49, 0},
                                           NearestRow{0.5, 0}, NearestRow{0.51, 1},
                                           NearestRow{2.2, 2}, NearestRow{2.9, 3}, NearestRow{3, 3},
                                           NearestRow{100, 3}, NearestRow{NAN, 0}));

TEST(SampleTimes, EmptySeriesGivesTheFirstIndex) {
    // An empty series given as a null pointer still yields index 0.
    EXPECT_EQ(SampleTimes::nearest(nullptr, 0, 1.0), 0u);
}

}  // namespace
