#include "polyline_builder.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <cmath>
#include <functional>
#include <limits>

#include "block_extremes.h"
#include "stroke_compare.h"

namespace {
struct DenseSeries {
    const char* name;
    std::function<double(int, QRandomGenerator&)> value;  // pixel y of sample i
    int samples = 200000;                                 // across the picture
};

class SortedReduction : public ::testing::TestWithParam<DenseSeries> {};
}  // namespace

TEST_P(SortedReduction, LooksLikeAllItsPoints) {
    const int SAMPLES = GetParam().samples;
    std::vector<double> x, y;
    QRandomGenerator rng(7);
    for (int i = 0; i < SAMPLES; ++i) {
        x.push_back(5 + i * (W - 10.0) / SAMPLES);
        y.push_back(GetParam().value(i, rng));
    }
    const QImage expected = stroke(all_points(x, y));
    // Values upwards as on a plot (pixel y = H - value) and as pixels.
    for (const double ay : {-1.0, 1.0}) {
        std::vector<double> values = y;
        if (ay < 0)
            for (double& v : values) v = H - v;
        std::vector<QVector<QPointF>> reduced;
        size_t points = 0;
        PolylineBuilder::sorted(x.data(), values.data(), 0, SAMPLES, 1, 0, ay, ay < 0 ? H : 0,
                                [&](const QVector<QPointF>& line) {
                                    reduced.push_back(line);
                                    points += line.size();
                                });
        EXPECT_LE(points, size_t(2 * W)) << ay;
        // Edge pixels may shift by one (an isolated spike is the worst case); the shape may not.
        EXPECT_LT(differing_share(stroke(reduced), expected), 0.1) << ay;
        // The same bars filled as outlines, as solid dense traces are drawn: closer still (bars
        // apart in y joined centre to centre instead of meeting halfway differ in 4.5% of the
        // steep series).
        std::vector<StrokeOutline> outlines;
        for (const auto& line : reduced)
            outlines.push_back(StrokeOutline::of_bars(line, STROKE_PEN.widthF() / 2));
        const QImage filled = paint(outlines);
        EXPECT_LT(differing_share(filled, expected), 0.03) << ay;
        // The bars' union written as exact pixel coverage, as the plot does on its own paint
        // buffer: as close, and the shape of the fill.
        const QImage written = write_spans(reduced);
        EXPECT_LT(differing_share(written, expected), 0.03) << ay;
        EXPECT_LT(differing_share(written, filled), 0.005) << ay;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Series, SortedReduction,
    ::testing::Values(
        DenseSeries{"NoisySine",
                    [](int i, QRandomGenerator& rng) {
                        return 150 + 100 * std::sin(i * 1e-4) + 20 * (rng.generateDouble() - 0.5);
                    }},
        DenseSeries{"FastCleanSine",
                    [](int i, QRandomGenerator&) { return 150 + 120 * std::sin(i * 3e-3); }},
        DenseSeries{"FlatWithSpikes",
                    [](int i, QRandomGenerator&) { return i % 5000 == 2500 ? 40.0 : 200.0; }},
        // Three samples a column, up to 8 pixels apart: the bars of neighbouring columns are
        // apart in y.
        DenseSeries{"SteepWithFewSamplesPerColumn",
                    [](int i, QRandomGenerator&) { return 150 + 140 * std::sin(i * 0.02); }, 1170},
        // The scope's density: a few samples a column.
        DenseSeries{"ScopeRipple",
                    [](int i, QRandomGenerator&) {
                        return 150 + 100 * std::sin(i * 2e-3) + 3 * std::sin(i * 0.4);
                    },
                    2300},
        // Runs of missing values cut the trace into pieces, some of them a lone point.
        DenseSeries{"GapsOfMissingValues",
                    [](int i, QRandomGenerator& rng) {
                        const int k = i % 40000;
                        if ((k > 15000 && k < 17000) || k == 30000 || k == 30002)
                            return std::nan("");
                        return 150 + 80 * std::sin(i * 1e-4) + 10 * rng.generateDouble();
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PolylineBuilder, PathReducedInScreenSpaceLooksLikeAllItsPoints) {
    std::vector<double> x, y;
    QRandomGenerator rng(11);
    for (int i = 0; i < 200000; ++i) {
        // A looping X-Y path whose x goes back and forth, with a little measurement noise.
        const double t = i * 1e-4;
        x.push_back(200 + 150 * std::cos(t) + 0.2 * (rng.generateDouble() - 0.5));
        y.push_back(150 + 100 * std::sin(2.3 * t) + 0.2 * (rng.generateDouble() - 0.5));
    }
    std::vector<QVector<QPointF>> reduced;
    size_t points = 0;
    PolylineBuilder::unsorted(x.data(), y.data(), 0, int(x.size()), 1, 0, 1, 0, 0.1,
                              [&](const QVector<QPointF>& line) {
                                  reduced.push_back(line);
                                  points += line.size();
                              });
    EXPECT_LT(points, x.size() / 2);
    EXPECT_LT(differing_share(stroke(reduced), stroke(all_points(x, y))), 0.02);
}

TEST(PolylineBuilder, MissingValueBreaksTheLineAndLonePointsAreNotLines) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> x = {0, 1, 2, 3, 4, 5, 6};
    const std::vector<double> y = {0, 1, nan, 3, 4, nan, 6};
    for (bool sorted : {true, false}) {
        std::vector<QVector<QPointF>> lines;
        const auto sink = [&](const QVector<QPointF>& line) { lines.push_back(line); };
        if (sorted)
            PolylineBuilder::sorted(x.data(), y.data(), 0, 7, 10, 0, 10, 0, sink);
        else
            PolylineBuilder::unsorted(x.data(), y.data(), 0, 7, 10, 0, 10, 0, 0, sink);
        ASSERT_EQ(lines.size(), 2u) << sorted;
        EXPECT_EQ(lines[0], (QVector<QPointF>{{0, 0}, {10, 10}}));
        EXPECT_EQ(lines[1], (QVector<QPointF>{{30, 30}, {40, 40}}));
    }
}

TEST(PolylineBuilder, MissingValueInsideADenseColumnBreaksTheLine) {
    // Ten points in pixel column 0 and four in column 1; a NaN or an infinity at index 5.
    std::vector<double> x, y;
    for (int i = 0; i < 14; ++i) {
        x.push_back(i < 10 ? i * 0.1 : 1 + (i - 10) * 0.2);
        y.push_back(i);
    }
    for (double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        y[5] = bad;
        std::vector<QVector<QPointF>> lines;
        PolylineBuilder::sorted(x.data(), y.data(), 0, 14, 1, 0, 1, 0,
                                [&](const QVector<QPointF>& line) { lines.push_back(line); });
        ASSERT_EQ(lines.size(), 2u) << bad;
        EXPECT_EQ(lines[0], (QVector<QPointF>{{0.5, 0}, {0.5, 4}}));
        EXPECT_EQ(lines[1], (QVector<QPointF>{{0.5, 6}, {0.5, 9}, {1.5, 10}, {1.5, 13}}));
    }
}

TEST(PolylineBuilder, DenseColumnBarRunsFromTheExtremeReachedFirst) {
    // One pixel column: the series rises to 9, then falls to 1; the next column holds 4 alone.
    const std::vector<double> x = {0.1, 0.4, 0.7, 1.2};
    const std::vector<double> y = {5, 9, 1, 4};
    struct Case {
        double ay;
        QVector<QPointF> expected;
    };
    for (const Case& c :
         {Case{1, {{0.5, 9}, {0.5, 1}, {1.2, 4}}}, Case{-1, {{0.5, -9}, {0.5, -1}, {1.2, -4}}}}) {
        std::vector<QVector<QPointF>> lines;
        PolylineBuilder::sorted(x.data(), y.data(), 0, 4, 1, 0, c.ay, 0,
                                [&](const QVector<QPointF>& line) { lines.push_back(line); });
        ASSERT_EQ(lines.size(), 1u) << c.ay;
        EXPECT_EQ(lines[0], c.expected) << c.ay;
    }
}

TEST(PolylineBuilder, BlockExtremesGiveTheSameColumnsAsEverySample) {
    // Plateaus (ties between the extremes' first places), missing values inside and at the
    // edges of blocks, and columns from under two blocks to many blocks wide.
    QRandomGenerator rng(11);
    std::vector<double> x, y;
    for (int i = 0; i < 300000; ++i) {
        x.push_back(i * 1e-3);
        const int plateau = (i / 500) % 7;
        double v = plateau == 3   ? 2.0
                   : plateau == 5 ? -2.0
                                  : std::sin(i * 1e-4) + rng.generateDouble();
        if (i % 77777 == 0 || (i > 150000 && i < 150130) || i == 200063 || i == 200064)
            v = i % 2 ? std::numeric_limits<double>::infinity() : std::nan("");
        y.push_back(v);
    }
    const BlockExtremes blocks(y.data(), int(y.size()));
    for (const double ax : {1.0 / 0.1, 1.0 / 0.4, 1.0 / 3.0, 1.0 / 40.0}) {
        for (const double ay : {-50.0, 50.0}) {
            std::vector<QVector<QPointF>> every, blocked;
            PolylineBuilder::sorted(x.data(), y.data(), 1000, 290000, ax, 3.3, ay, 200,
                                    [&](const QVector<QPointF>& l) { every.push_back(l); });
            PolylineBuilder::sorted(
                x.data(), y.data(), 1000, 290000, ax, 3.3, ay, 200,
                [&](const QVector<QPointF>& l) { blocked.push_back(l); }, &blocks);
            EXPECT_EQ(blocked, every) << ax << " " << ay;
        }
    }
}

TEST(PolylineBuilder, PassesCountTravelBackAndForthAlongASegment) {
    // Each case is a path and the range the passes of every segment it is reduced to must fall
    // in. Segments of equal passes join without a seam in the accumulated picture, so a path
    // that passes over itself once must give exactly 1.
    const struct {
        const char* name;
        std::function<QPointF(int)> point;
        int points;
        float fewest, most;
    } cases[] = {
        // A circle 40 pixels across in steps of a tenth of a pixel: each segment is a chord of
        // an arc whose points travel along it once, though their path is a little longer.
        {"Curve",
         [](int i) {
             return QPointF(200, 150) + QPointF(std::cos(i * 0.005), std::sin(i * 0.005)) * 20;
         },
         1200, 1, 1},
        // Forwards in steps of half a pixel, once back by 0.07 (within the tolerance).
        {"LagWithinTheTolerance", [](int i) { return QPointF(i == 7 ? 2.93 : i * 0.5, 3); }, 40, 1,
         1},
        // Forwards 0.1, back 0.06, over and over: each pixel is passed over about 4 times.
        {"JitterAlongTheLine", [](int i) { return QPointF(i * 0.02 + (i % 2 ? 0.08 : 0), 3); }, 400,
         3.8, 4.1},
    };
    for (const auto& c : cases) {
        std::vector<double> x, y;
        for (int i = 0; i < c.points; ++i) {
            x.push_back(c.point(i).x());
            y.push_back(c.point(i).y());
        }
        std::vector<float> passes;
        PolylineBuilder::path(x.data(), y.data(), 0, c.points, 1, 0, 1, 0, 0.1,
                              [&](const QVector<QPointF>&, const QVector<float>& counts) {
                                  passes.insert(passes.end(), counts.begin(), counts.end());
                              });
        ASSERT_FALSE(passes.empty()) << c.name;
        for (float p : passes) {
            EXPECT_GE(p, c.fewest) << c.name;
            EXPECT_LE(p, c.most) << c.name;
        }
    }
}

TEST(PolylineBuilder, ChordsOfACurveCutInsideItByAboutHalfTheTolerance) {
    // A circle 120 pixels across in steps of a hundredth of a pixel. Its chords may cut inside
    // it by about half the tolerance: no further, as a path that comes round over the same
    // pixels with its chords elsewhere each time would be drawn wider inside; nor much less,
    // which would only make more segments to draw.
    const double radius = 60, tolerance = 0.1;
    std::vector<double> x, y;
    for (int i = 0; i < 37700; ++i) {
        x.push_back(200 + radius * std::cos(i * 1e-2 / radius));
        y.push_back(150 + radius * std::sin(i * 1e-2 / radius));
    }
    QVector<QPointF> reduced;
    PolylineBuilder::unsorted(x.data(), y.data(), 0, int(x.size()), 1, 0, 1, 0, tolerance,
                              [&](const QVector<QPointF>& line) { reduced += line; });
    ASSERT_GE(reduced.size(), 2);
    double deepest = 0, shallowest = radius;
    for (int k = 0; k + 1 < reduced.size(); ++k) {
        // The chord's midpoint lies deepest inside the circle.
        const QPointF middle = (reduced[k] + reduced[k + 1]) / 2 - QPointF(200, 150);
        const double depth = radius - std::hypot(middle.x(), middle.y());
        deepest = std::max(deepest, depth);
        if (k + 2 < reduced.size()) shallowest = std::min(shallowest, depth);
    }
    EXPECT_LE(deepest, 0.6 * tolerance);
    EXPECT_GE(shallowest, 0.4 * tolerance);
}
