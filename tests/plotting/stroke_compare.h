#pragma once

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

#include "path_raster.h"
#include "stroke_outline.h"

// Pictures of lines drawn as the plot draws them (antialiased, 2 pixels wide), to compare a
// reduced drawing with the drawing of every point.
inline constexpr int W = 400;
inline constexpr int H = 300;

inline const QPen STROKE_PEN(Qt::blue, 2);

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
        for (const QPolygonF& fill : outline.fills) painter.drawPolygon(fill);
        painter.setPen(STROKE_PEN);
        painter.drawLines(outline.joins);
    }
    return image;
}

// Lines accumulated as the plot accumulates long X-Y paths, drawn as one image.
inline QImage accumulate(const std::vector<QVector<QPointF>>& lines,
                         const std::vector<QVector<float>>& passes = {}) {
    QImage image = blank_image();
    PathRaster raster;
    raster.begin(image.rect(), STROKE_PEN.color(), STROKE_PEN.widthF());
    for (size_t i = 0; i < lines.size(); ++i)
        raster.add_polyline(lines[i], QPointF(), passes.empty() ? QVector<float>() : passes[i]);
    QPainter painter(&image);
    if (!raster.painted().isEmpty()) painter.drawImage(raster.painted().topLeft(), raster.image());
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

inline std::vector<QVector<QPointF>> all_points(const std::vector<double>& x,
                                                const std::vector<double>& y) {
    std::vector<QVector<QPointF>> lines(1);
    for (size_t i = 0; i < x.size(); ++i) lines[0].append(QPointF(x[i], y[i]));
    return lines;
}
