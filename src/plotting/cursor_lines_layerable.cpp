/*
 * Paints each cursor as a dashed vertical line across the axes area, with its letter in a
 * translucent white box near the top. Positions come from the CursorLines it was given; sizes in
 * points become pixels through the factor passed at construction. Drawing is clipped to the axes
 * rect and not antialiased.
 */
#include "cursor_lines_layerable.h"

#include "cursor_lines.h"

CursorLinesLayerable::CursorLinesLayerable(QCustomPlot* plot, const QString& layer,
                                           const CursorLines* lines, double pixels_per_point)
    : QCPLayerable(plot, layer), _lines(lines), _pixels_per_point(pixels_per_point) {}

void CursorLinesLayerable::applyDefaultAntialiasingHint(QCPPainter* painter) const {
    painter->setAntialiasing(false);
}

QRect CursorLinesLayerable::clipRect() const {
    return mParentPlot->axisRect()->rect();
}

void CursorLinesLayerable::draw(QCPPainter* painter) {
    const QRect axes = mParentPlot->axisRect()->rect();
    QFont font = mParentPlot->font();
    font.setBold(true);
    // Labels are 10 points high and at least 1 pixel.
    font.setPixelSize(std::max(1, qRound(10 * _pixels_per_point)));
    painter->setFont(font);
    const QFontMetricsF metrics(font);
    for (CursorLines::Cursor cursor : {CursorLines::A, CursorLines::B}) {
        const double x = mParentPlot->xAxis->coordToPixel(_lines->position(cursor));
        // Positions with no finite pixel, or more than a pixel outside the axes area, draw
        // nothing.
        if (!std::isfinite(x) || x < axes.left() - 1 || x > axes.right() + 1) continue;
        const QColor color = CursorLines::COLORS[cursor];
        QPen pen(color, CursorLines::LINE_WIDTH * _pixels_per_point, Qt::DashLine);
        painter->setPen(pen);
        painter->drawLine(QLineF(x, axes.top(), x, axes.bottom()));

        const QString label = cursor == CursorLines::A ? QStringLiteral("A") : QStringLiteral("B");
        const double pad = 2 * _pixels_per_point;
        // The box is the label's width plus a pad on each side and its height plus one pad.
        QRectF box(0, 0, metrics.horizontalAdvance(label) + 2 * pad, metrics.height() + pad);
        box.moveTopLeft(QPointF(x + pad, axes.top() + pad));
        // Near the right edge the label goes to the left of its line.
        if (box.right() > axes.right()) box.moveRight(x - pad);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(255, 255, 255, 200));
        painter->drawRect(box);
        painter->setPen(color);
        painter->drawText(box, Qt::AlignCenter, label);
    }
}
