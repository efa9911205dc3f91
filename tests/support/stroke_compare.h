#pragma once

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

#include "path_raster.h"
#include "span_raster.h"
#include "stroke_outline.h"

// Pictures of lines drawn as the plot draws them (antialiased, 2 pixels wide), to compare a
// reduced drawing with the drawing of every point.
inline constexpr int W = 400;
inline constexpr int H = 300;

inline const QPen STROKE_PEN(Qt::blue, 2);

inline Argb argb(const QColor& color) {
    return Argb{color.rgba()};
}

// The pixels of a premultiplied ARGB32 or RGB32 image, for the raster engine to paint on.
inline Pixels pixels_of(QImage& image) {
    return Pixels{reinterpret_cast<uint32_t*>(image.bits()), image.width(), image.height(),
                  image.bytesPerLine() / qsizetype(sizeof(uint32_t))};
}

// The engine's pixels as an image that shares their memory.
inline QImage image_of(const Pixels& pixels) {
    return QImage(reinterpret_cast<const uchar*>(pixels.first), pixels.width, pixels.height,
                  int(pixels.stride * qsizetype(sizeof(uint32_t))),
                  QImage::Format_ARGB32_Premultiplied);
}

inline QImage blank_image() {
    QImage image(W, H, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

inline QImage stroke(const std::vector<QVector<QPointF>>& lines) {
    QImage image = blank_image();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(STROKE_PEN);
    for (const auto& line : lines) painter.drawPolyline(line.constData(), line.size());
    return image;
}

// Outlines painted as the plot paints them: filled, and their joins stroked.
inline QImage paint(const std::vector<StrokeOutline>& outlines) {
    QImage image = blank_image();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const auto& outline : outlines) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(STROKE_PEN.color());
        for (const auto& fill : outline.fills) painter.drawPolygon(fill.constData(), fill.size());
        painter.setPen(STROKE_PEN);
        painter.drawLines(outline.joins);
    }
    return image;
}

// Dense lines as the plot writes them into its paint buffer: the bars' union as exact pixel
// coverage, then the joins stroked.
inline QImage write_spans(const std::vector<QVector<QPointF>>& lines) {
    QImage image = blank_image();
    QVector<QLineF> joins;
    std::vector<StrokeOutline::Span> spans;
    for (const auto& line : lines) {
        spans.clear();
        StrokeOutline::spans_of_bars(line, STROKE_PEN.widthF() / 2, spans, joins);
        SpanRaster::paint(pixels_of(image), image.rect(), argb(STROKE_PEN.color()), spans,
                          QPointF());
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(STROKE_PEN);
    painter.drawLines(joins);
    return image;
}

// Largest difference of any colour channel between two pictures.
inline int largest_difference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb pa = a.pixel(x, y), pb = b.pixel(x, y);
            const int d =
                std::max({std::abs(qRed(pa) - qRed(pb)), std::abs(qGreen(pa) - qGreen(pb)),
                          std::abs(qBlue(pa) - qBlue(pb))});
            largest = std::max(largest, d);
        }
    return largest;
}

// Lines accumulated as the plot accumulates long X-Y paths, drawn as one image.
inline QImage accumulate(const std::vector<QVector<QPointF>>& lines,
                         const std::vector<QVector<float>>& passes = {}) {
    QImage image = blank_image();
    PathRaster raster;
    raster.begin(image.rect(), argb(STROKE_PEN.color()), STROKE_PEN.widthF());
    for (size_t i = 0; i < lines.size(); ++i)
        raster.add_polyline(lines[i], QPointF(), passes.empty() ? QVector<float>() : passes[i]);
    QPainter painter(&image);
    if (!raster.painted().isEmpty())
        painter.drawImage(raster.painted().topLeft(), image_of(raster.image()));
    return image;
}

// Share of the drawn pixels whose coverage differs by more than half: shades of the
// antialiased edge may differ, the drawn shape may not.
inline double differing_share(const QImage& a, const QImage& b) {
    int differing = 0, drawn = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const int ra = a.pixelColor(x, y).red(), rb = b.pixelColor(x, y).red();
            if (ra < 255 || rb < 255) ++drawn;
            if (std::abs(ra - rb) > 128) ++differing;
        }
    return double(differing) / std::max(drawn, 1);
}

// Pixels drawn (not white) in a picture.
inline int drawn_pixels(const QImage& image) {
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) drawn += image.pixelColor(x, y).red() < 255;
    return drawn;
}

// Every point, a missing value breaking the line.
inline std::vector<QVector<QPointF>> all_points(const std::vector<double>& x,
                                                const std::vector<double>& y) {
    std::vector<QVector<QPointF>> lines(1);
    for (size_t i = 0; i < x.size(); ++i) {
        if (std::isfinite(x[i]) && std::isfinite(y[i]))
            lines.back().append(QPointF(x[i], y[i]));
        else if (!lines.back().isEmpty())
            lines.emplace_back();
    }
    return lines;
}
