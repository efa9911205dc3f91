/*
 * Checks PlotCanvas layout, autoscaling and trace colouring through its public calls: the axes
 * rectangle of a resized widget, the ranges rescale() picks from trace data, and the colours given
 * to new traces.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plot_test_helpers.h"
#include "scope_colors.h"

namespace {
const double NAN_VALUE = std::numeric_limits<double>::quiet_NaN();
}

TEST(PlotCanvas, AxesAreaFollowsTheWidgetSize) {
    PlotCanvas canvas(20, 10, 100);
    EXPECT_EQ(canvas.sizeHint(), QSize(2000, 1000));
    canvas.resize(1000, 500);
    const QRectF axes = canvas.axes_rect();
    EXPECT_NEAR(axes.left(), 100, 1);
    EXPECT_NEAR(axes.left() + axes.width(), 970, 1);
    EXPECT_NEAR(axes.top(), 10, 1);
    EXPECT_NEAR(axes.top() + axes.height(), 460, 1);
    EXPECT_NEAR(canvas.points_to_pixels(72), 100, 1e-9);
}

TEST(PlotCanvas, RescaleWidensByFivePercentAndCountsHiddenButNotClearedTraces) {
    auto canvas = shown_canvas();
    ASSERT_TRUE(canvas);
    canvas->trace({0, 10}, {0, 100});
    PlotTrace* hidden = canvas->trace({0, 20}, {-100, 0});
    hidden->hide();
    canvas->rescale();
    // The hidden trace still counts: x spans 0 to 20, widened by 5% of 20 on each side to -1 and
    // 21; y spans -100 to 100, widened by 10 to -110 and 110.
    EXPECT_DOUBLE_EQ(canvas->x_range().first, -1);
    EXPECT_DOUBLE_EQ(canvas->x_range().second, 21);
    EXPECT_DOUBLE_EQ(canvas->y_range().first, -110);
    EXPECT_DOUBLE_EQ(canvas->y_range().second, 110);

    hidden->clear();
    EXPECT_FALSE(hidden->is_visible_trace());
    canvas->rescale();
    // Once cleared, only the first trace counts: 0 to 10 widened by 0.5, and 0 to 100 widened by
    // 5.
    EXPECT_DOUBLE_EQ(canvas->x_range().first, -0.5);
    EXPECT_DOUBLE_EQ(canvas->x_range().second, 10.5);
    EXPECT_DOUBLE_EQ(canvas->y_range().first, -5);
    EXPECT_DOUBLE_EQ(canvas->y_range().second, 105);
}

TEST(PlotCanvas, ColourCycleRestartsAfterTenAndSkipsTracesWithAColour) {
    PlotCanvas canvas;
    EXPECT_EQ(canvas.trace()->color(), QColor("#1f77b4"));
    canvas.trace({}, {}, [] {
        TraceStyle red;
        red.color = QColor(Qt::red);
        return red;
    }());
    // The red trace took no colour from the cycle, so the next default trace gets the second one.
    EXPECT_EQ(canvas.trace()->color(), QColor("#ff7f0e"));
    for (int i = 2; i < 10; ++i) EXPECT_EQ(canvas.trace()->color(), QColor(ScopeColors::PLOT_COLORS[i]));
    // Ten traces have now used the cycle, so the eleventh wraps back to the first colour.
    EXPECT_EQ(canvas.trace()->color().name(), "#1f77b4");
}
