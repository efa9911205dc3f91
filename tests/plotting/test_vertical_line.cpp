#include "vertical_line.h"

#include <gtest/gtest.h>

#include <QImage>

#include "plot_canvas.h"
#include "plot_test_helpers.h"

namespace {

// Dark pixels in the pixel column at data x, over the axes area's height.
int dark_pixels_at(PlotCanvas& canvas, double x) {
    const QImage image = canvas.render_pixmap().toImage();
    const QRectF axes = canvas.axes_rect();
    const int column = pixel_of(canvas, x, 0).x();
    int dark = 0;
    for (int y = static_cast<int>(axes.top()) + 2; y < static_cast<int>(axes.bottom()) - 2; ++y)
        if (qGray(image.pixel(column, y)) < 96) ++dark;
    return dark;
}

TEST(VerticalLine, SpansTheAxesAtItsXAndStaysOutOfRescale) {
    auto canvas = shown_canvas();
    ASSERT_NE(canvas, nullptr);
    TraceStyle light;
    light.color = QColor(200, 200, 255);
    canvas->trace({5, 10}, {1, 2}, light);
    VerticalLine line(canvas.get(), Qt::black, LineStyle::Dashed, 1.0);
    line.set_x(0);
    canvas->rescale();
    // The fit is the trace's alone: 5 to 10 widened by 5 %, not reaching the line at 0.
    EXPECT_DOUBLE_EQ(canvas->x_range().first, 4.75);
    EXPECT_DOUBLE_EQ(canvas->x_range().second, 10.25);

    line.set_x(7.3);
    canvas->repaint_now();
    const int height = static_cast<int>(canvas->axes_rect().height());
    // Dashed: more than a third of the height is drawn, and not all of it. (Away from the
    // whole numbers, where the axis ticks reach into the axes.)
    const int drawn = dark_pixels_at(*canvas, 7.3);
    EXPECT_GT(drawn, height / 3);
    EXPECT_LT(drawn, height - 4);
    EXPECT_EQ(dark_pixels_at(*canvas, 8.7), 0);

    line.set_visible(false);
    EXPECT_FALSE(line.is_visible());
    canvas->repaint_now();
    EXPECT_EQ(dark_pixels_at(*canvas, 7.3), 0);
}

}  // namespace
