/*
 * Tests a logarithmic x axis, a second y axis on the right, stacked plots under one toolbar, and a
 * trace that is full-coloured where its points are flagged and pale elsewhere. Drawing checks
 * render the canvas and look at the pixel under a data point through drawn_at. Navigation checks
 * simulate drags in pan or zoom mode and compare the view ranges afterwards, including after back
 * and forward.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <cmath>

#include "faded_trace.h"
#include "navigation_toolbar.h"
#include "plot_test_helpers.h"
#include "plot_trace.h"
#include "stacked_plots.h"

namespace {
// Whether the pixel at the data point, or one next to it, has the colour.
bool drawn_at(PlotCanvas& canvas, double x, double y, const QColor& color) {
    // The colour must match exactly, so blended line edges never count; looking at the 3 by 3
    // block around the rounded pixel lets a 2-pixel line that lies half a pixel off still be
    // found.
    const QImage image = canvas.render_pixmap().toImage();
    const QPoint at = pixel_of(canvas, x, y);
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (QColor(image.pixel(at + QPoint(dx, dy))) == color) return true;
    return false;
}
}  // namespace

TEST(LogAxis, PlacesDecadesEvenlyAndDrawsTracesThere) {
    auto canvas = shown_canvas();
    ASSERT_TRUE(canvas);
    canvas->set_x_log(true);
    canvas->set_x_range(10, 10000);
    canvas->set_y_range(0, 1);
    const QRectF axes = canvas->axes_rect();
    // From 10 to 10000 there are three decades, so on screen 100 lies one third and 1000 two
    // thirds across the axes, to within a pixel of rounding.
    EXPECT_NEAR(pixel_of(*canvas, 100, 0).x(), axes.left() + axes.width() / 3, 1);
    EXPECT_NEAR(pixel_of(*canvas, 1000, 0).x(), axes.left() + axes.width() * 2 / 3, 1);

    // A zigzag with corners at the decades: straight between them on the screen, and a point
    // at 0 Hz left out rather than breaking the drawing.
    const QColor red(255, 0, 0);
    TraceStyle style;
    style.color = red;
    style.line_width = 2;
    canvas->trace({0, 10, 100, 1000, 10000}, {0.5, 0.1, 0.9, 0.1, 0.9}, style);
    EXPECT_TRUE(drawn_at(*canvas, 100, 0.9, red));
    // 31.6, the square root of 10 times 100, is halfway between the corners at 10 (y 0.1) and 100
    // (y 0.9) on a log axis, so the straight segment crosses y 0.5 there.
    EXPECT_TRUE(drawn_at(*canvas, std::sqrt(10.0 * 100.0), 0.5, red));
    EXPECT_TRUE(drawn_at(*canvas, std::sqrt(100.0 * 1000.0), 0.5, red));
    // On a linear reading of the same x values the corner would lie near the left edge.
    EXPECT_FALSE(drawn_at(*canvas, 100, 0.5, red));
}

TEST(LogAxis, PanMovesByRatios) {
    auto canvas = shown_canvas();
    ASSERT_TRUE(canvas);
    NavigationToolbar toolbar(canvas.get());
    canvas->trace({10, 10000}, {0, 1});
    canvas->set_x_log(true);
    canvas->set_view(PlotView{10, 10000, 0, 1});
    toolbar.action_pan()->trigger();
    // The pointer moves one decade to the right, so the view is divided by ten: 10 to 10000
    // becomes 1 to 1000, whose logarithms are 0 and 3.
    drag(canvas.get(), Qt::LeftButton, pixel_of(*canvas, 100, 0.5), pixel_of(*canvas, 1000, 0.5));
    const PlotView view = canvas->view();
    EXPECT_NEAR(std::log10(view.x_lower), 0, 0.02);
    EXPECT_NEAR(std::log10(view.x_upper), 3, 0.02);
    toolbar.back();
    EXPECT_DOUBLE_EQ(canvas->view().x_lower, 10);
}

TEST(RightAxis, HasItsOwnRangeAndStaysOutOfRescale) {
    auto canvas = shown_canvas();
    ASSERT_TRUE(canvas);
    const double right_edge = canvas->axes_rect().right();
    canvas->trace({0, 10}, {-5, 5});
    PlotTrace* right = canvas->right_trace({0, 10}, {0, 1000});
    EXPECT_TRUE(canvas->has_right_axis());
    EXPECT_EQ(canvas->traces().size(), 1u);
    canvas->set_right_y_range(0, 1);
    // Rescale fits only the left axis, where -5 to 5 widened by 5% gives -5.5 to 5.5, under 6; the
    // right range stays 0 to 1 although its data reaches 1000.
    canvas->rescale();
    EXPECT_LT(canvas->y_range().second, 6);
    EXPECT_EQ(canvas->right_y_range(), std::make_pair(0.0, 1.0));
    // The numbers of the right axis need room.
    EXPECT_LT(canvas->axes_rect().right(), right_edge - 40);
    EXPECT_EQ(right->size(), 2);
}

TEST(StackedPlots, ShareTheXAxisUnderOneToolbar) {
    StackedPlots plots(2, 8, 3, 100);
    plots.resize(800, 700);
    plots.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plots));
    PlotCanvas* top = plots.plot(0);
    PlotCanvas* bottom = plots.plot(1);
    top->trace({0, 10}, {0, 10});
    bottom->trace({0, 10}, {-1, 1});
    plots.set_x_range(0, 10);
    top->set_y_range(0, 10);
    bottom->set_y_range(-1, 1);
    EXPECT_EQ(bottom->x_range(), std::make_pair(0.0, 10.0));
    plots.toolbar()->reset_view_history();

    // A zoom drawn on the lower plot narrows x on both and y on the lower one only.
    plots.toolbar()->action_zoom()->trigger();
    // Zoom mode holds every plot in the stack, not only the one that is dragged.
    EXPECT_TRUE(top->is_held() && bottom->is_held());
    drag(bottom, Qt::LeftButton, pixel_of(*bottom, 2, -0.5), pixel_of(*bottom, 4, 0.5));
    EXPECT_NEAR(bottom->x_range().first, 2, 0.05);
    EXPECT_NEAR(bottom->x_range().second, 4, 0.05);
    EXPECT_EQ(top->x_range(), bottom->x_range());
    EXPECT_NEAR(bottom->y_range().second, 0.5, 0.02);
    EXPECT_EQ(top->y_range(), std::make_pair(0.0, 10.0));

    plots.toolbar()->back();
    EXPECT_EQ(top->x_range(), std::make_pair(0.0, 10.0));
    EXPECT_EQ(bottom->view(), (PlotView{0, 10, -1, 1}));
    plots.toolbar()->forward();
    EXPECT_NEAR(top->x_range().first, 2, 0.05);
    EXPECT_NEAR(bottom->y_range().second, 0.5, 0.02);
}

TEST(StackedPlots, AxesLineUpWhenOneHasARightAxis) {
    StackedPlots plots(2, 8, 3, 100);
    plots.resize(800, 700);
    plots.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plots));
    plots.plot(0)->right_trace({0, 1}, {0, 1});
    EXPECT_NE(plots.plot(0)->axes_rect().right(), plots.plot(1)->axes_rect().right());
    // After this both plots have the same left and right axes edges, though only plot 0 has a
    // right axis, and plot 1 still gets none.
    plots.align_axes();
    EXPECT_EQ(plots.plot(0)->axes_rect().left(), plots.plot(1)->axes_rect().left());
    EXPECT_EQ(plots.plot(0)->axes_rect().right(), plots.plot(1)->axes_rect().right());
    EXPECT_FALSE(plots.plot(1)->has_right_axis());
}

TEST(FadedTrace, DrawsWeakStretchesPale) {
    auto canvas = shown_canvas();
    ASSERT_TRUE(canvas);
    const QColor blue(0, 0, 255);
    FadedTrace trace(canvas.get(), blue);
    // The third list flags points 2 and 3 as weak; the strong trace holds NaN there so that its
    // line breaks, while the faded trace keeps every y.
    trace.set_data({0, 1, 2, 3, 4}, {1, 1, 1, 1, 1}, {true, true, false, false, true});
    const QVector<double> strong = trace.strong_trace()->y_data();
    EXPECT_EQ(strong[1], 1);
    EXPECT_TRUE(std::isnan(strong[2]) && std::isnan(strong[3]));
    EXPECT_EQ(trace.faded_trace()->y_data(), QVector<double>({1, 1, 1, 1, 1}));
    canvas->set_view(PlotView{0, 4, 0, 2});
    EXPECT_TRUE(drawn_at(*canvas, 0.5, 1, blue));
    EXPECT_TRUE(drawn_at(*canvas, 2.5, 1, FadedTrace::faded_color(blue)));
    EXPECT_FALSE(drawn_at(*canvas, 2.5, 1, blue));
}
