/*
 * Checks StrokeOutline::of_bars, which widens a reduced line, whose points stand in pixel columns,
 * by a half width into filled polygons and joining lines. The first test compares the exact
 * corners and joins for three small lines. The second paints a long band and checks that the band,
 * once cut, leaves no trace.
 */
#include <gtest/gtest.h>

#include "stroke_compare.h"
#include "stroke_outline.h"

TEST(StrokeOutline, TouchingBarsFillOneOutlineBarsApartInYMeetAndBarsApartInXAreJoined) {
    struct Case {
        const char* name;
        QVector<QPointF> line;
        std::vector<QVector<QPointF>> fills;
        QVector<QLineF> joins;
    };
    // With half width 1, the bars ending at 10 and starting at 50 in the second case each reach
    // the midpoint 30 and pass it by 1, so they overlap from 29 to 31 in one outline. In the third
    // case the points are 4 apart in x, so each becomes its own 2 by 2 square, with a join running
    // centre to centre.
    const Case cases[] = {
        {"touching",
         {{10.5, 0}, {10.5, 10}, {11.5, 9}, {11.5, 20}},
         {QVector<QPointF>({{9.5, -1},
                            {11.5, -1},
                            {11.5, 8},
                            {12.5, 8},
                            {12.5, 21},
                            {10.5, 21},
                            {10.5, 11},
                            {9.5, 11}})},
         {}},
        {"apart in y: both reach the middle of the crossing, 30",
         {{10.5, 0}, {10.5, 10}, {11.5, 50}, {11.5, 60}},
         {QVector<QPointF>({{9.5, -1},
                            {11.5, -1},
                            {11.5, 29},
                            {12.5, 29},
                            {12.5, 61},
                            {10.5, 61},
                            {10.5, 31},
                            {9.5, 31}})},
         {}},
        {"apart in x",
         {{10.5, 3}, {14.5, 3}},
         {QVector<QPointF>({{9.5, 2}, {11.5, 2}, {11.5, 4}, {9.5, 4}}),
          QVector<QPointF>({{13.5, 2}, {15.5, 2}, {15.5, 4}, {13.5, 4}})},
         {QLineF(10.5, 3, 14.5, 3)}},
    };
    for (const Case& c : cases) {
        const StrokeOutline outline = StrokeOutline::of_bars(c.line, 1);
        EXPECT_EQ(outline.fills, c.fills) << c.name;
        EXPECT_EQ(outline.joins, c.joins) << c.name;
    }
}

TEST(StrokeOutline, LongBandIsCutWithoutATraceInThePicture) {
    // A band across the whole picture, one bar per pixel column at odd places.
    QVector<QPointF> line;
    for (int c = 0; c < W; ++c) {
        line << QPointF(c + 0.37, 100.3 + (c % 3)) << QPointF(c + 0.37, 110.6 - (c % 2));
    }
    // With half width 1.2, row 105 lies inside every bar, since the lowest top is 102.3 and the
    // highest bottom is 109.6. So every pixel in that row must be fully pen-coloured wherever the
    // band was cut into separate fills.
    const StrokeOutline outline = StrokeOutline::of_bars(line, 1.2);
    EXPECT_GT(outline.fills.size(), 1u);
    EXPECT_TRUE(outline.joins.isEmpty());
    const QImage image = paint({outline});
    for (int x = 2; x < W - 2; ++x)
        ASSERT_EQ(image.pixel(x, 105), STROKE_PEN.color().rgba()) << "column " << x;
}
