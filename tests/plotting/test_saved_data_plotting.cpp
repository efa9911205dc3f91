/*
 * Renders canvases to images and counts pixels near a colour to check three things: reference
 * traces stay out of axis fitting and lie beneath data traces, the legend appears in the upper
 * right only while it has entries, and a ColorPath colours its segments by value. The ColorPath
 * test also bounds the number of segments drawn by the path's length on screen.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

#include "color_path.h"
#include "plot_legend.h"
#include "plot_test_helpers.h"

namespace {

// Pixels of `color` (within a small tolerance) inside `area` of the rendered canvas.
int count_color(const QImage& image, const QRect& area, const QColor& color) {
    // A pixel counts when the red, green and blue differences add up to less than 12. The loops
    // clip the area to the image, so a rectangle partly off the image is still valid.
    int n = 0;
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right());
             ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) +
                    std::abs(c.blue() - color.blue()) <
                12)
                ++n;
        }
    return n;
}

}  // namespace

TEST(ReferenceTrace, TakesNoPartInFittingAndLiesBeneathTheData) {
    auto canvas = shown_canvas();
    ASSERT_TRUE(canvas);
    TraceStyle reference;
    reference.color = QColor(Qt::green);
    reference.line_width = 6;
    reference.reference = true;
    // Made first and last: drawn beneath the data either way.
    canvas->trace({-100, 100}, {-50, 50}, reference);
    // The data trace is 6 pixels wide, so the 5×5 box at its middle lies wholly inside it when it
    // is drawn on top.
    TraceStyle data;
    data.color = QColor(Qt::red);
    data.line_width = 6;
    canvas->trace({0, 10}, {0, 10}, data);
    canvas->trace({0, 10}, {0, 10}, reference);
    canvas->rescale();
    // Only the data trace's 0 to 10 is fitted, widened by 0.5 at each end. The reference traces
    // reaching ±100 do not count.
    EXPECT_NEAR(canvas->x_range().first, -0.5, 1e-9);
    EXPECT_NEAR(canvas->x_range().second, 10.5, 1e-9);

    const QImage image = canvas->render_pixmap().toImage();
    const QPoint middle = pixel_of(*canvas, 5, 5);
    EXPECT_GT(count_color(image, QRect(middle - QPoint(2, 2), QSize(5, 5)), Qt::red), 0);
    EXPECT_EQ(count_color(image, QRect(middle - QPoint(2, 2), QSize(5, 5)), Qt::green), 0);
}

TEST(PlotLegend, ShowsItsEntriesInTheUpperRightCorner) {
    auto canvas = shown_canvas();
    ASSERT_TRUE(canvas);
    canvas->trace({0, 1}, {0, 1});
    const QColor color(0x20, 0xa0, 0x60);
    const QRectF axes = canvas->axes_rect();
    // The right half of the axes' top quarter.
    const QRect corner(int(axes.center().x()), int(axes.top()), int(axes.width() / 2),
                       int(axes.height() / 4));
    // A canvas with no entries set has no legend, so none of the legend's colour appears in the
    // corner.
    EXPECT_FALSE(canvas->legend()->shown());
    EXPECT_EQ(count_color(canvas->render_pixmap().toImage(), corner, color), 0);

    canvas->legend()->set_entries({LegendEntry{"сравнение: data_1_1_2024_0_0_0", color, 2}});
    EXPECT_TRUE(canvas->legend()->shown());
    EXPECT_GT(count_color(canvas->render_pixmap().toImage(), corner, color), 10);

    // An empty entry list removes the legend from the picture again.
    canvas->legend()->set_entries({});
    EXPECT_EQ(count_color(canvas->render_pixmap().toImage(), corner, color), 0);
}

TEST(ColorPath, SegmentsTakeTheColourOfTheirLargestValue) {
    auto canvas = shown_canvas();
    ASSERT_TRUE(canvas);
    // A dense diagonal: values rise along it; the trace fixes the axes.
    const int n = 100000;
    QVector<double> x(n), y(n), value(n);
    for (int k = 0; k < n; ++k) {
        x[k] = y[k] = 10.0 * k / (n - 1);
        // The first half of the points has value 1 and the second half has value 5, so the step
        // falls at data (5,5).
        value[k] = k < n / 2 ? 1.0 : 5.0;
    }
    PlotTrace* trace = canvas->trace(x, y);
    // The hidden trace only sets the axes for rescale. None of its pixels can be confused with the
    // path's colours.
    trace->set_visible(false);
    canvas->rescale();
    ColorPath* path = canvas->color_path("Ошибка");
    path->set_data(x, y, value);
    EXPECT_EQ(path->value_range(), std::make_pair(1.0, 5.0));
    EXPECT_NE(path->color_of(1.0), path->color_of(5.0));

    // Hidden until shown; shown, it narrows the axes to make room for its scale.
    const double axes_width = canvas->axes_rect().width();
    QImage image = canvas->render_pixmap().toImage();
    const QPoint low = pixel_of(*canvas, 2, 2);
    // The path is not visible yet, so the low colour is absent near (2,2).
    EXPECT_EQ(count_color(image, QRect(low - QPoint(3, 3), QSize(7, 7)), path->color_of(1.0)), 0);
    path->set_visible(true);
    // Once shown, the path takes width from the axes for its scale. Pixel positions must therefore
    // be read again after this.
    EXPECT_LT(canvas->axes_rect().width(), axes_width);
    image = canvas->render_pixmap().toImage();
    const QPoint low_now = pixel_of(*canvas, 2, 2);
    const QPoint high_now = pixel_of(*canvas, 8, 8);
    EXPECT_GT(count_color(image, QRect(low_now - QPoint(3, 3), QSize(7, 7)), path->color_of(1.0)),
              0);
    EXPECT_GT(count_color(image, QRect(high_now - QPoint(3, 3), QSize(7, 7)), path->color_of(5.0)),
              0);
    // Near (8,8), every segment holds only values of 5, so no low-coloured pixel may appear there.
    EXPECT_EQ(count_color(image, QRect(high_now - QPoint(3, 3), QSize(7, 7)), path->color_of(1.0)),
              0);
    // One segment per couple of pixels of screen length, not one per point.
    const double screen_length =
        std::hypot(high_now.x() - low_now.x(), high_now.y() - low_now.y()) * 10 / 6;
    // The points (2,2) and (8,8) span 6 of the 10 data units, so scaling by 10/6 gives the screen
    // length of the whole diagonal. The drawn segment count must lie between half and 1.5 times
    // that length divided by MIN_SEGMENT_PIXELS.
    EXPECT_GT(path->drawn_segments(), screen_length / ColorPath::MIN_SEGMENT_PIXELS / 2);
    EXPECT_LT(path->drawn_segments(), screen_length / ColorPath::MIN_SEGMENT_PIXELS * 1.5);
}
