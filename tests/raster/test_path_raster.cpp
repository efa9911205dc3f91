#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <cmath>
#include <functional>
#include <limits>

#include "path_raster.h"
#include "polyline_builder.h"
#include "stroke_compare.h"

namespace {
struct LongPath {
    const char* name;
    int points;
    // Pixel position of point i.
    std::function<QPointF(int, QRandomGenerator&)> point;
};

class AccumulatedPath : public ::testing::TestWithParam<LongPath> {};

// The path reduced as the plot reduces it for accumulation, with the passes of each segment.
struct Reduced {
    std::vector<QVector<QPointF>> lines;
    std::vector<QVector<float>> passes;
};

Reduced reduced(const std::vector<double>& x, const std::vector<double>& y) {
    Reduced result;
    PolylineBuilder::path(x.data(), y.data(), 0, int(x.size()), 1, 0, 1, 0, 0.1,
                          [&](const QVector<QPointF>& line, const QVector<float>& passes) {
                              result.lines.push_back(line);
                              result.passes.push_back(passes);
                          });
    return result;
}
}  // namespace

TEST_P(AccumulatedPath, LooksLikeAllItsPointsStroked) {
    std::vector<double> x, y;
    QRandomGenerator rng(5);
    for (int i = 0; i < GetParam().points; ++i) {
        const QPointF p = GetParam().point(i, rng);
        x.push_back(p.x());
        y.push_back(p.y());
    }
    const QImage expected = stroke(all_points(x, y));
    ASSERT_GT(drawn_pixels(expected), 500);
    // Every segment accumulated, and the path reduced first as the plot reduces it; no
    // pixel is painted that the stroke leaves blank (an outline not closed would paint the
    // rest of its rows).
    const QImage every = accumulate(all_points(x, y));
    EXPECT_LT(differing_share(every, expected), 0.02) << "every point";
    EXPECT_LE(drawn_pixels(every), drawn_pixels(expected) * 1.01) << "every point";
    const Reduced r = reduced(x, y);
    const QImage reduced_path = accumulate(r.lines, r.passes);
    EXPECT_LT(differing_share(reduced_path, expected), 0.02) << "reduced";
    EXPECT_LE(drawn_pixels(reduced_path), drawn_pixels(expected) * 1.02) << "reduced";
}

INSTANTIATE_TEST_SUITE_P(
    Paths, AccumulatedPath,
    ::testing::Values(
        // Loops of different sizes that cross themselves, with a little measurement noise.
        LongPath{"CrossingLoops", 200000,
                 [](int i, QRandomGenerator& rng) {
                     const double t = i * 1e-4;
                     return QPointF(
                         200 + 150 * std::cos(t) + 0.2 * (rng.generateDouble() - 0.5),
                         150 + 100 * std::sin(2.3 * t) + 0.2 * (rng.generateDouble() - 0.5));
                 }},
        // Three hundred turns over the same circle: stroking each turn over the last would
        // darken the antialiased edge, one stroked polyline does not.
        LongPath{"RevisitsTheSamePixels", 300000,
                 [](int i, QRandomGenerator& rng) {
                     const double t = i * 2 * M_PI / 1000;
                     return QPointF(200.3 + 60 * std::cos(t) + 0.05 * rng.generateDouble(),
                                    150.7 + 60 * std::sin(t) + 0.05 * rng.generateDouble());
                 }},
        // A spiral in steps of a hundredth of a pixel, with a hairpin wiggle on it.
        LongPath{"SegmentsShorterThanAPixel", 150000,
                 [](int i, QRandomGenerator&) {
                     const double t = i * 1e-4;
                     const double r = 20 + 7 * t;
                     return QPointF(200 + r * std::cos(t) + 0.4 * std::sin(i * 0.3),
                                    150 + r * std::sin(t));
                 }},
        // Jumps to points far outside the picture and back, through and beside it.
        LongPath{"PointsFarOutsideTheView", 4000,
                 [](int i, QRandomGenerator& rng) {
                     if (i % 4 == 1) return QPointF(-1e7, 1e6 * (rng.generateDouble() - 0.5));
                     if (i % 4 == 3) return QPointF(3e6 * rng.generateDouble(), 5e8);
                     return QPointF(W * rng.generateDouble(), H * rng.generateDouble());
                 }},
        // A wide zigzag of thin spikes: every segment crosses many rows at a steep angle.
        LongPath{
            "SteepLongSegments", 800,
            [](int i, QRandomGenerator&) { return QPointF(10 + i * 0.47, i % 2 ? 20.2 : 280.9); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Alpha of the raster's pixel at (x, y): 0 outside what it painted.
int alpha_at(PathRaster& raster, int x, int y) {
    const QRect painted = raster.painted();
    if (!painted.contains(x, y)) return 0;
    return qAlpha(image_of(raster.image()).pixel(x - painted.left(), y - painted.top()));
}

TEST(PathRaster, CoverageOfAPenAlongARow) {
    // A pen 2 pixels wide along the centre of row 10 covers it whole and the rows beside it by
    // half; a square end reaches one pixel beyond each end of the line. A lone point is the
    // pen's square about it.
    PathRaster raster;
    raster.begin(QRect(100, 200, 40, 30), argb(QColor(0, 0, 255)), 2);
    raster.add_polyline({QPointF(105, 210.5), QPointF(115, 210.5)});
    raster.add_polyline({QPointF(130.5, 220.5)});
    EXPECT_EQ(raster.painted(), QRect(104, 209, 28, 13));
    const struct {
        int x, y, alpha;
    } pixels[] = {{110, 210, 255}, {110, 209, 128}, {110, 211, 128}, {110, 208, 0},
                  {104, 210, 255}, {103, 210, 0},   {116, 210, 0},   {130, 220, 255},
                  {131, 220, 128}, {131, 221, 64},  {132, 220, 0}};
    for (const auto& p : pixels)
        EXPECT_NEAR(alpha_at(raster, p.x, p.y), p.alpha, 1) << p.x << "," << p.y;
    EXPECT_EQ(QColor::fromRgba(image_of(raster.image()).pixel(110 - 104, 210 - 209)),
              QColor(0, 0, 255));
}

TEST(PathRaster, JoinsAreBevelledOutsideAndCoveredTwiceInside) {
    // A right-angle turn at (20.5, 10.5), as Qt's raster engine draws it: the bevel leaves
    // three eighths of the pixels at the outer corner, and the pixel at the inner corner, where
    // both rectangles cover a quarter of it, is full.
    PathRaster raster;
    raster.begin(QRect(0, 0, 40, 30), argb(Qt::blue), 2);
    raster.add_polyline({QPointF(10.5, 10.5), QPointF(20.5, 10.5), QPointF(20.5, 20.5)});
    const struct {
        int x, y, alpha;
    } pixels[] = {{20, 9, 96},   {21, 10, 96},  {21, 9, 0},   {20, 10, 255},
                  {19, 11, 255}, {18, 11, 128}, {19, 12, 128}};
    for (const auto& p : pixels)
        EXPECT_NEAR(alpha_at(raster, p.x, p.y), p.alpha, 1) << p.x << "," << p.y;
}

TEST(PathRaster, PassesOverAPixelAddUpAndOnePassDoesNot) {
    // A pen 2 pixels wide whose edge covers row 11 by a quarter. Many short segments along
    // one pass cover it no more than one long one; a second pass over it adds up, as filling
    // one stroked path does.
    PathRaster raster;
    raster.begin(QRect(0, 0, 40, 30), argb(Qt::blue), 2);
    for (int i = 0; i < 100; ++i)
        raster.add_segment(QPointF(5 + 0.2 * i, 10.25), QPointF(5.2 + 0.2 * i, 10.25));
    EXPECT_NEAR(alpha_at(raster, 15, 11), 64, 2);
    EXPECT_NEAR(alpha_at(raster, 15, 10), 255, 1);
    raster.add_segment(QPointF(30, 10.25), QPointF(3, 10.25));
    EXPECT_NEAR(alpha_at(raster, 15, 11), 128, 2);
    for (int pass = 0; pass < 3; ++pass) raster.add_segment(QPointF(3, 10.25), QPointF(30, 10.25));
    EXPECT_EQ(alpha_at(raster, 15, 11), 255);
    EXPECT_EQ(alpha_at(raster, 15, 12), 0);
}

TEST(PathRaster, NothingOutsideTheAreaAndAFreshPictureOnEachBegin) {
    PathRaster raster;
    raster.begin(QRect(0, 0, 50, 50), argb(Qt::red), 2);
    raster.add_segment(QPointF(-1e9, -5), QPointF(1e9, -5));
    raster.add_segment(QPointF(80, 80), QPointF(80, 80));
    EXPECT_TRUE(raster.painted().isEmpty());
    // A missing point breaks a line; nothing is drawn towards it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    raster.add_polyline({QPointF(10.5, 40.5), QPointF(20.5, 40.5), QPointF(nan, 40.5),
                         QPointF(30.5, 40.5), QPointF(40.5, 40.5)});
    EXPECT_EQ(raster.painted(), QRect(9, 39, 33, 3));
    const struct {
        int x, alpha;
    } row_40[] = {{20, 255}, {21, 128}, {22, 0}, {25, 0}, {28, 0}, {29, 128}, {30, 255}};
    for (const auto& p : row_40) EXPECT_EQ(alpha_at(raster, p.x, 40), p.alpha) << p.x;
    raster.add_segment(QPointF(25, 25), QPointF(26, 26));
    raster.begin(QRect(0, 0, 50, 50), argb(Qt::red), 2);
    raster.add_polyline({QPointF(5.5, 5.5)});
    EXPECT_EQ(raster.painted(), QRect(4, 4, 3, 3));
    EXPECT_EQ(alpha_at(raster, 5, 5), 255);
    EXPECT_EQ(alpha_at(raster, 25, 25), 0);
}

TEST(PathRaster, PaintedOverAnImageAsItsPictureDrawnThere) {
    // A translucent wide line over a patterned image, painted straight into its pixels: what
    // drawing the raster's image at its painted rectangle gives, before and after that image
    // was made.
    QImage background(120, 90, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < background.height(); ++y)
        for (int x = 0; x < background.width(); ++x)
            background.setPixel(x, y, qRgba(2 * x, 255 - 2 * y, (x * y) % 256, 255));
    const QVector<QPointF> line = {QPointF(12.3, 70.1), QPointF(60.7, 8.4), QPointF(61.2, 8.9),
                                   QPointF(100.4, 80.6), QPointF(30.5, 40.2)};
    const auto drawn = [&](PathRaster& raster) {
        raster.begin(QRect(10, 5, 95, 80), argb(QColor(0, 128, 0, 120)), 3.5);
        raster.add_polyline(line);
    };
    PathRaster raster;
    drawn(raster);
    QImage expected = background;
    QPainter painter(&expected);
    painter.drawImage(raster.painted().topLeft(), image_of(raster.image()));
    painter.end();
    ASSERT_GT(largest_difference(expected, background), 100);
    QImage after = background;
    raster.paint_over(pixels_of(after));
    EXPECT_LE(largest_difference(after, expected), 1) << "after the image was made";
    PathRaster fresh;
    drawn(fresh);
    QImage direct = background;
    fresh.paint_over(pixels_of(direct));
    EXPECT_LE(largest_difference(direct, expected), 1) << "straight from the cells";
}

TEST(PathRaster, PaintingOverLeavesNothingForTheNextPicture) {
    // Painting over takes the cells as it sums them, from both threads' sets for a long line.
    // A raster used again paints what a fresh one does.
    const QRect area(10, 10, 100, 60);
    const auto blank = [] {
        QImage image(130, 90, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        return image;
    };
    PathRaster used;
    used.begin(area, argb(Qt::blue), 2);
    QVector<QPointF> spiral;
    for (int i = 0; i < 60000; ++i)
        spiral.append(QPointF(60, 40) +
                      (5 + i * 5e-4) * QPointF(std::cos(i * 0.01), std::sin(i * 0.01)));
    used.add_polyline(spiral);
    QImage first = blank();
    used.paint_over(pixels_of(first));
    ASSERT_GT(largest_difference(first, blank()), 200);
    const QVector<QPointF> line = {QPointF(20.5, 30.2), QPointF(90.3, 50.7)};
    used.begin(area, argb(Qt::red), 2);
    used.add_polyline(line);
    QImage again = blank();
    used.paint_over(pixels_of(again));
    PathRaster fresh;
    fresh.begin(area, argb(Qt::red), 2);
    fresh.add_polyline(line);
    QImage expected = blank();
    fresh.paint_over(pixels_of(expected));
    ASSERT_GT(largest_difference(expected, blank()), 200);
    EXPECT_EQ(largest_difference(again, expected), 0);
}

TEST(PathRaster, ManyLinesSharedOutInPartsAsEachDrawnAlone) {
    // 40 lines of 500 segments: drawn at once, they are shared out in parts whose ends fall on
    // the ends of lines. Each end is drawn once, as when each line is drawn on its own (by one
    // thread); an end drawn twice shows as a darker shade about it.
    const QRect area(0, 0, 140, 210);
    std::vector<QVector<QPointF>> lines;
    for (int k = 0; k < 40; ++k) {
        QVector<QPointF> line;
        for (int i = 0; i <= 500; ++i)
            line.append(QPointF(10 + i * 0.23, 5 + k * 5 + 0.8 * std::sin(i * 0.7)));
        lines.push_back(line);
    }
    const auto blank = [&] {
        QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        return image;
    };
    PathRaster together;
    together.begin(area, argb(Qt::blue), 2);
    together.add_polylines(lines, QPointF(), {});
    QImage shared = blank();
    together.paint_over(pixels_of(shared));
    PathRaster alone;
    alone.begin(area, argb(Qt::blue), 2);
    for (const auto& line : lines) alone.add_polyline(line);
    QImage expected = blank();
    alone.paint_over(pixels_of(expected));
    ASSERT_GT(largest_difference(expected, blank()), 200);
    EXPECT_LE(largest_difference(shared, expected), 1);
}
