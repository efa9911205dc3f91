/*
 * Checks two calculations that need no canvas: the text RulerMeasures builds for the line between
 * two points, and the range DataLimits fits around the values added to it.
 */
#include <gtest/gtest.h>

#include "data_limits.h"
#include "ruler_measures.h"

struct MeasureCase {
    QPointF p0, p1;
    const char* text;
};

class RulerMeasuresTest : public ::testing::TestWithParam<MeasureCase> {};

TEST_P(RulerMeasuresTest, TextOfTheLine) {
    EXPECT_EQ(RulerMeasures::of(GetParam().p0, GetParam().p1).text(), GetParam().text);
}

// The expected angles match atan2(dx, dy) in degrees, measured from the upward y axis. For
// example, (0,0) to (3,4) gives 36.870, a leftward line gives -90, and a downward line gives 180.
// A zero-length line gives 0.
INSTANTIATE_TEST_SUITE_P(
    Lines, RulerMeasuresTest,
    ::testing::Values(
        MeasureCase{{0, 0}, {3, 4}, "L: 5.000; dx: 3.000; dy: 4.000; ang: 36.870 deg"},
        MeasureCase{{0, 0}, {2, -2}, "L: 2.828; dx: 2.000; dy: -2.000; ang: 135.000 deg"},
        MeasureCase{{1, 1}, {1, 3}, "L: 2.000; dx: 0.000; dy: 2.000; ang: 0.000 deg"},
        MeasureCase{{1, 1}, {-1, 1}, "L: 2.000; dx: -2.000; dy: 0.000; ang: -90.000 deg"},
        MeasureCase{{1, 1}, {1, -1}, "L: 2.000; dx: 0.000; dy: -2.000; ang: 180.000 deg"},
        MeasureCase{{0.5, 0.5}, {0.5, 0.5}, "L: 0.000; dx: 0.000; dy: 0.000; ang: 0.000 deg"}));

// The two adds merge into the values -6 to 4, a span of 10. Each end is widened by 0.5, which
// gives -6.5 and 4.5.
TEST(DataLimits, FittedRangeWidensEachEndByFivePercentOfTheSpan) {
    DataLimits limits;
    EXPECT_TRUE(limits.empty());
    limits.add(2, 4);
    limits.add(-6, 0);
    EXPECT_FALSE(limits.empty());
    EXPECT_DOUBLE_EQ(limits.fitted().first, -6.5);
    EXPECT_DOUBLE_EQ(limits.fitted().second, 4.5);
}

// With no span, each end moves by 5 % of the value's size: 200 gives ±10 and -10 gives ±0.5. At
// zero the margin is 0.05.
TEST(DataLimits, ZeroSpanStillGivesARangeAroundTheValue) {
    EXPECT_EQ(DataLimits::fitted_range(200, 200), std::make_pair(190.0, 210.0));
    EXPECT_EQ(DataLimits::fitted_range(-10, -10), std::make_pair(-10.5, -9.5));
    EXPECT_EQ(DataLimits::fitted_range(0, 0), std::make_pair(-0.05, 0.05));
}
