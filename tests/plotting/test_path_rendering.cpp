#include <gtest/gtest.h>

#include <cmath>

#include "plot_canvas.h"
#include "plot_test_helpers.h"
#include "stroke_compare.h"

// Long X-Y paths drawn by the plot in each of its ways: accumulated, reduced once and kept, or
// stroked by Qt.
namespace {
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
}  // namespace

TEST(PlotPath, PlotDrawsALongPathAsItsPointsStroked) {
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

TEST(PlotPath, LongPathReducedInTwoHalvesJoinsThemWhereTheyMeet) {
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

TEST(PlotPath, PanWhileHeldMovesTheKeptPictureAsDrawingAfreshWould) {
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

TEST(PlotPath, PansKeepTheReductionOfALongPathAndZoomsMakeANewOne) {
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

TEST(PlotPath, LongPathOnTheWidgetLooksAsInASavedPicture) {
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
