#include "path_raster.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <cmath>
#include <functional>
#include <limits>

#include "plot_canvas.h"
#include "plot_test_helpers.h"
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

// A long X-Y path of 300000 points that loops over itself, in data units about -1.3 to 1.3.
std::pair<QVector<double>, QVector<double>> looping_path() {
    QVector<double> x, y;
    for (int i = 0; i < 300000; ++i) {
        const double t = i * 1e-4;
        x.append(std::cos(t) + 0.3 * std::cos(7 * t));
        y.append(std::sin(1.7 * t));
    }
    return {x, y};
}

int drawn_pixels(const QImage& image) {
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) drawn += image.pixelColor(x, y).red() < 255;
    return drawn;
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
    return qAlpha(raster.image().pixel(x - painted.left(), y - painted.top()));
}

TEST(PathRaster, CoverageOfAPenAlongARow) {
    // A pen 2 pixels wide along the centre of row 10 covers it whole and the rows beside it by
    // half; a square end reaches one pixel beyond each end of the line. A lone point is the
    // pen's square about it.
    PathRaster raster;
    raster.begin(QRect(100, 200, 40, 30), QColor(0, 0, 255), 2);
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
    EXPECT_EQ(QColor::fromRgba(raster.image().pixel(110 - 104, 210 - 209)), QColor(0, 0, 255));
}

TEST(PathRaster, JoinsAreBevelledOutsideAndCoveredTwiceInside) {
    // A right-angle turn at (20.5, 10.5), as Qt's raster engine draws it: the bevel leaves
    // three eighths of the pixels at the outer corner, and the pixel at the inner corner, where
    // both rectangles cover a quarter of it, is full.
    PathRaster raster;
    raster.begin(QRect(0, 0, 40, 30), Qt::blue, 2);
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
    raster.begin(QRect(0, 0, 40, 30), Qt::blue, 2);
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
    raster.begin(QRect(0, 0, 50, 50), Qt::red, 2);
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
    raster.begin(QRect(0, 0, 50, 50), Qt::red, 2);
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
        raster.begin(QRect(10, 5, 95, 80), QColor(0, 128, 0, 120), 3.5);
        raster.add_polyline(line);
    };
    PathRaster raster;
    drawn(raster);
    QImage expected = background;
    QPainter painter(&expected);
    painter.drawImage(raster.painted().topLeft(), raster.image());
    painter.end();
    ASSERT_GT(largest_difference(expected, background), 100);
    QImage after = background;
    raster.paint_over(after);
    EXPECT_LE(largest_difference(after, expected), 1) << "after the image was made";
    PathRaster fresh;
    drawn(fresh);
    QImage direct = background;
    fresh.paint_over(direct);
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
    used.begin(area, Qt::blue, 2);
    QVector<QPointF> spiral;
    for (int i = 0; i < 60000; ++i)
        spiral.append(QPointF(60, 40) +
                      (5 + i * 5e-4) * QPointF(std::cos(i * 0.01), std::sin(i * 0.01)));
    used.add_polyline(spiral);
    QImage first = blank();
    used.paint_over(first);
    ASSERT_GT(largest_difference(first, blank()), 200);
    const QVector<QPointF> line = {QPointF(20.5, 30.2), QPointF(90.3, 50.7)};
    used.begin(area, Qt::red, 2);
    used.add_polyline(line);
    QImage again = blank();
    used.paint_over(again);
    PathRaster fresh;
    fresh.begin(area, Qt::red, 2);
    fresh.add_polyline(line);
    QImage expected = blank();
    fresh.paint_over(expected);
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
    together.begin(area, Qt::blue, 2);
    together.add_polylines(lines, QPointF(), {});
    QImage shared = blank();
    together.paint_over(shared);
    PathRaster alone;
    alone.begin(area, Qt::blue, 2);
    for (const auto& line : lines) alone.add_polyline(line);
    QImage expected = blank();
    alone.paint_over(expected);
    ASSERT_GT(largest_difference(expected, blank()), 200);
    EXPECT_LE(largest_difference(shared, expected), 1);
}

TEST(PathRaster, PlotDrawsALongPathAsItsPointsStroked) {
    // The plot's own long X-Y path, zoomed so that much of it lies beyond the axes, drawn in
    // each way: the same picture, and nothing outside the axes.
    auto canvas = shown_canvas();
    ASSERT_TRUE(canvas);
    auto [x, y] = looping_path();
    TraceStyle style;
    style.color = QColor(0, 0, 255);
    canvas->trace(x, y, style);
    canvas->set_view(PlotView{-0.6, 0.9, -0.7, 0.8});
    canvas->set_path_rendering(PathRendering::Accumulated);
    const QImage accumulated = canvas->render_pixmap().toImage();
    canvas->set_path_rendering(PathRendering::Reused);
    const QImage reused = canvas->render_pixmap().toImage();
    canvas->set_path_rendering(PathRendering::Stroked);
    const QImage stroked = canvas->render_pixmap().toImage();
    // Reduced once and moved by the axes' offsets, or reduced where it is drawn: one picture.
    EXPECT_LT(differing_share(reused, stroked), 0.001);
    ASSERT_GT(drawn_pixels(stroked), 10000);
    EXPECT_NE(accumulated, stroked) << "the path was not accumulated";
    EXPECT_LT(differing_share(accumulated, stroked), 0.02);
    const QRect axes = canvas->axes_rect().toAlignedRect().adjusted(-2, -2, 2, 2);
    for (int py = 0; py < accumulated.height(); ++py)
        for (int px = 0; px < accumulated.width(); ++px)
            if (!axes.contains(px, py)) {
                ASSERT_EQ(accumulated.pixel(px, py), stroked.pixel(px, py)) << px << "," << py;
            }
}

TEST(PathRaster, LongPathReducedInTwoHalvesJoinsThemWhereTheyMeet) {
    // 300000 points on a straight line, x falling (so an X-Y path, not a time series): reduced
    // in two halves on two threads, the halves meet at the middle point and are joined into one
    // line. Ends left there would overlap and show as darker shades about the middle.
    auto canvas = shown_canvas();
    ASSERT_TRUE(canvas);
    QVector<double> x, y;
    for (int i = 0; i < 300000; ++i) {
        x.append(-i * 1e-5);
        y.append(0.37 * i * 1e-5);
    }
    canvas->trace(x, y, TraceStyle());
    canvas->set_view(PlotView{-3.2, 0.2, -0.2, 1.3});
    canvas->set_path_rendering(PathRendering::Accumulated);
    const QImage accumulated = canvas->render_pixmap().toImage();
    canvas->set_path_rendering(PathRendering::Stroked);
    const QImage stroked = canvas->render_pixmap().toImage();
    ASSERT_GT(drawn_pixels(stroked), 1000);
    EXPECT_LE(largest_difference(accumulated, stroked), 8);
}

TEST(PathRaster, PanWhileHeldMovesTheKeptPictureAsDrawingAfreshWould) {
    // Two plots of the same long path; one is held (as in pan mode) and keeps its picture.
    // Pans by whole pixels, one beyond what the kept picture holds, and new data while held:
    // each picture is the one drawing afresh gives, but for rounding in the last shade.
    auto held = shown_canvas();
    auto fresh = shown_canvas();
    ASSERT_TRUE(held && fresh);
    auto [x, y] = looping_path();
    for (PlotCanvas* canvas : {held.get(), fresh.get()}) {
        canvas->trace(x, y, TraceStyle());
        canvas->set_view(PlotView{-1, 1, -1, 1});
    }
    held->set_held(true);
    held->render_pixmap();
    const double per_pixel_x = 2 / held->axes_rect().width();
    const double per_pixel_y = 2 / held->axes_rect().height();
    double left = -1, bottom = -1;
    for (const QPoint pixels : {QPoint(7, -3), QPoint(-40, 25), QPoint(500, 0), QPoint(1, 1)}) {
        left -= pixels.x() * per_pixel_x;
        bottom += pixels.y() * per_pixel_y;
        for (PlotCanvas* canvas : {held.get(), fresh.get()})
            canvas->set_view(PlotView{left, left + 2, bottom, bottom + 2});
        EXPECT_LE(
            largest_difference(held->render_pixmap().toImage(), fresh->render_pixmap().toImage()),
            4)
            << pixels.x() << "," << pixels.y();
    }
    for (double& value : y) value *= 0.5;
    for (PlotCanvas* canvas : {held.get(), fresh.get()}) canvas->traces().front()->set_y_data(y);
    EXPECT_LE(largest_difference(held->render_pixmap().toImage(), fresh->render_pixmap().toImage()),
              4)
        << "new data";
}

TEST(PathRaster, PansKeepTheReductionOfALongPathAndZoomsMakeANewOne) {
    // A pan moves both ends of each axis's range by the same amount, which changes the scale
    // in its last bits only: the path reduced at the first scale is drawn at the others.
    auto canvas = shown_canvas();
    ASSERT_TRUE(canvas);
    auto [x, y] = looping_path();
    PlotTrace* trace = canvas->trace(x, y);
    canvas->set_view(PlotView{-1, 1, -1, 1});
    canvas->render_pixmap();
    const int reduced = trace->path_reductions();
    EXPECT_GT(reduced, 0);
    double left = -1, bottom = -1;
    for (int pan = 1; pan <= 20; ++pan) {
        left += 0.0123 * (pan % 3 - 1);
        bottom -= 0.0071 * (pan % 4 - 2);
        canvas->set_view(PlotView{left, left + 2, bottom, bottom + 2});
        canvas->render_pixmap();
    }
    EXPECT_EQ(trace->path_reductions(), reduced);
    canvas->set_view(PlotView{left, left + 1.5, bottom, bottom + 2});
    canvas->render_pixmap();
    EXPECT_EQ(trace->path_reductions(), reduced + 1);
}

TEST(PathRaster, LongPathOnTheWidgetLooksAsInASavedPicture) {
    // The widget draws into its own image buffers, a saved picture into a new pixmap: one
    // picture. An opaque path and a wide translucent one over it, partly beyond the axes.
    auto canvas = shown_canvas();
    ASSERT_TRUE(canvas);
    auto [x, y] = looping_path();
    canvas->trace(x, y);
    mirrored_translucent_trace(*canvas, x, y);
    canvas->set_view(PlotView{-0.6, 0.9, -0.7, 0.8});
    const auto [axes, widget, saved] = widget_and_saved(*canvas);
    ASSERT_GT(drawn_pixels(saved), 10000);
    EXPECT_LE(largest_difference(widget, saved), 2);
}
