/*
 * Tests how PolylineBuilder reduces long series to fewer polylines in pixel coordinates. Each
 * reduction is stroked with the same antialiased pen as the full data, and the two pictures must
 * match in shape. Missing values must split lines. The sorted entry point is given a series with
 * rising x, the unsorted one an X-Y path whose x goes back and forth; both hand each finished line
 * to a callback.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <cmath>
#include <limits>

#include "polyline_builder.h"

namespace {
constexpr int W = 400;
constexpr int H = 300;

// Each line is stroked as its own polyline with a 2-pixel antialiased blue pen, so each has its
// own ends.
QImage stroke(const std::vector<QVector<QPointF>>& lines) {
    QImage image(W, H, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::blue, 2));
    for (const auto& line : lines) painter.drawPolyline(line.constData(), line.size());
    return image;
}

// Share of the drawn pixels whose coverage differs by more than half: shades of the
// antialiased edge may differ, the drawn shape may not.
double differing_share(const QImage& a, const QImage& b) {
    // Blue on white lowers the red channel as coverage grows, so red below 255 marks a drawn
    // pixel, and a gap over 128 marks a pixel in one shape but not the other. Only the top-left W
    // by H pixels are read, and two blank images give 0 instead of dividing by zero.
    int differing = 0, drawn = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int ra = a.pixelColor(x, y).red(), rb = b.pixelColor(x, y).red();
            if (ra < 255 || rb < 255) ++drawn;
            if (std::abs(ra - rb) > 128) ++differing;
        }
    return double(differing) / std::max(drawn, 1);
}

std::vector<QVector<QPointF>> all_points(const std::vector<double>& x,
                                         const std::vector<double>& y) {
    // One polyline through every point in order; y must hold at least as many values as x.
    std::vector<QVector<QPointF>> lines(1);
    for (size_t i = 0; i < x.size(); ++i) lines[0].append(QPointF(x[i], y[i]));
    return lines;
}
}  // namespace

TEST(PolylineBuilder, SortedSeriesReducedPerColumnLooksLikeAllItsPoints) {
    std::vector<double> x, y;
    QRandomGenerator rng(7);
    for (int i = 0; i < 200000; ++i) {
        x.push_back(i * (W - 1.0) / 200000);
        y.push_back(150 + 100 * std::sin(i * 1e-4) + 20 * (rng.generateDouble() - 0.5));
    }
    std::vector<QVector<QPointF>> reduced;
    size_t points = 0;
    PolylineBuilder::sorted(x.data(), y.data(), 0, int(x.size()), 1, 0, 1, 0,
                            [&](const QVector<QPointF>& line) {
                                reduced.push_back(line);
                                points += line.size();
                            });
    // x covers columns 0 to W-1, so at most four points per pixel column (1600 in all) may remain.
    EXPECT_LE(points, size_t(4 * W));
    EXPECT_LT(differing_share(stroke(reduced), stroke(all_points(x, y))), 0.02);
}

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
    // The path must shrink to under half of its 200000 points.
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
        // With scale 10 and offset 0 on both axes, as the expected points show, (1,1) lands at
        // (10,10). The NaNs at indices 2 and 5 each end a line, and point 6, alone after the
        // second break, yields no line.
        ASSERT_EQ(lines.size(), 2u) << sorted;
        EXPECT_EQ(lines[0], (QVector<QPointF>{{0, 0}, {10, 10}}));
        EXPECT_EQ(lines[1], (QVector<QPointF>{{30, 30}, {40, 40}}));
    }
}
