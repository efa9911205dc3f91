/*
 * Checks SpanRaster::paint, which writes rectangular spans into a premultiplied ARGB pixel buffer
 * as exact area coverage. Each pixel takes the share of it that the spans cover, clipped to a
 * rectangle and moved by an offset. The first test reads the red of chosen pixels after painting
 * black on white. The second compares a translucent fill with what QPainter paints over opaque and
 * transparent backgrounds.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "span_raster.h"
#include "stroke_compare.h"

using Span = StrokeOutline::Span;

TEST(SpanRaster, PixelsTakeTheShareTheSpansCoverAndNothingOutsideTheArea) {
    struct Pixel {
        int x, y, red;
    };
    // A span's four numbers are left x, right x, top y and bottom y. In the first case, pixel (2,
    // 3) is covered 0.75 across and 0.5 down, so 0.375 of 255 rounds to 96. Pixel (4, 5) is
    // covered 0.75 across and fully down, which gives 191.
    struct Case {
        const char* name;
        std::vector<Span> spans;
        QRect area;
        QPointF offset;
        std::vector<Pixel> pixels;
    };
    // Black on white: a pixel's red is 255 less its covered share in 1/255.
    const Case cases[] = {
        {"one span",
         {{2.25, 4.75, 3.5, 6.0}},
         QRect(0, 0, 20, 20),
         {},
         {{2, 3, 255 - 96}, {3, 4, 0}, {4, 5, 255 - 191}, {3, 6, 255}, {5, 4, 255}, {1, 4, 255}}},
        {"two spans meeting inside a pixel leave no seam",
         {{2.25, 3.4, 3.5, 6.0}, {3.4, 4.75, 3.5, 6.0}},
         QRect(0, 0, 20, 20),
         {},
         {{3, 4, 0}, {3, 5, 0}, {3, 3, 255 - 128}}},
        {"spans of different heights share a column",
         {{2.0, 2.5, 1.0, 9.0}, {2.5, 3.0, 4.0, 5.0}},
         QRect(0, 0, 20, 20),
         {},
         {{2, 4, 0}, {2, 2, 255 - 128}, {2, 8, 255 - 128}, {2, 9, 255}}},
        {"moved by the offset",
         {{2.25, 4.75, 3.5, 6.0}},
         QRect(0, 0, 20, 20),
         QPointF(0.75, 0.5),
         {{3, 4, 0}, {5, 5, 255 - 128}, {2, 4, 255}, {3, 6, 255 - 128}}},
        {"clipped to the area",
         {{2.25, 4.75, 3.5, 6.0}},
         QRect(0, 0, 4, 5),
         {},
         {{3, 4, 0}, {4, 4, 255}, {3, 5, 255}, {2, 3, 255 - 96}}},
    };
    for (const Case& c : cases) {
        QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        SpanRaster::paint(pixels_of(image), c.area, argb(Qt::black), c.spans, c.offset);
        for (const Pixel& p : c.pixels)
            EXPECT_EQ(qRed(image.pixel(p.x, p.y)), p.red) << c.name << " at " << p.x << ", " << p.y;
    }
}

TEST(SpanRaster, TranslucentColourBlendsAsQtPaintsIt) {
    const QColor colour(200, 30, 90, 100);
    // The fully transparent background checks the blend where nothing lies underneath.
    for (const QColor& under : {QColor(Qt::white), QColor(10, 120, 250), QColor(0, 0, 0, 0)}) {
        QImage written(8, 8, QImage::Format_ARGB32_Premultiplied);
        written.fill(under);
        QImage painted = written;
        SpanRaster::paint(pixels_of(written), written.rect(), argb(colour), {{0, 8, 0, 8}},
                          QPointF());
        QPainter(&painted).fillRect(painted.rect(), colour);
        EXPECT_LE(largest_difference(written, painted), 1) << under.name().toStdString();
        EXPECT_LE(std::abs(qAlpha(written.pixel(4, 4)) - qAlpha(painted.pixel(4, 4))), 1);
    }
}
