/*
 * Draws a PlotTextBox's text, and optionally a plain or rounded box behind it, over the axes area
 * of a QCustomPlot. Its place comes from the style's anchor in axes fractions plus an offset in
 * points, turned into pixels by pixels_per_point.
 */
#include "text_box_layerable.h"

#include "plot_text_box.h"

TextBoxLayerable::TextBoxLayerable(QCustomPlot* plot, const QString& layer, const PlotTextBox* box,
                                   double pixels_per_point)
    : QCPLayerable(plot, layer), _box(box), _pixels_per_point(pixels_per_point) {}

void TextBoxLayerable::applyDefaultAntialiasingHint(QCPPainter* painter) const {
    painter->setAntialiasing(true);
}

void TextBoxLayerable::draw(QCPPainter* painter) {
    // Empty text draws nothing, not even the box.
    if (_box->text().isEmpty()) return;
    const TextBoxStyle& style = _box->style();
    const QRect axes = mParentPlot->axisRect()->rect();
    // Pixel rows grow downward, hence 1 - anchor_y and the subtracted y offset. With axes left 50,
    // top 20, width 400, height 300, anchor (0, 1), offset (5, -5) and 2 pixels a point: x = 60, y
    // = 30.
    const QPointF anchor(
        axes.left() + style.anchor_x * axes.width() + style.offset_x * _pixels_per_point,
        axes.top() + (1 - style.anchor_y) * axes.height() - style.offset_y * _pixels_per_point);

    QFont font = mParentPlot->font();
    // At least one pixel, however small the font size.
    font.setPixelSize(std::max(1, qRound(style.font_size * _pixels_per_point)));
    painter->setFont(font);
    const QRectF text = QFontMetricsF(font).boundingRect(
        QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::AlignTop, _box->text());

    // By default the text starts at the anchor and is centred on it vertically; the flags below
    // override either direction.
    QPointF top_left(anchor.x(), anchor.y() - text.height() / 2);
    if (style.alignment & Qt::AlignRight) top_left.rx() = anchor.x() - text.width();
    if (style.alignment & Qt::AlignHCenter) top_left.rx() = anchor.x() - text.width() / 2;
    if (style.alignment & Qt::AlignTop) top_left.ry() = anchor.y();
    if (style.alignment & Qt::AlignBottom) top_left.ry() = anchor.y() - text.height();
    const QRectF text_rect(top_left, text.size());

    if (style.box) {
        // The padding also serves as the corner radius: font size 10 at 2 pixels a point gives 6
        // pixels.
        const double pad = TextBoxStyle::PADDING_SHARE * style.font_size * _pixels_per_point;
        QColor face = style.face_color;
        face.setAlphaF(style.face_opacity * face.alphaF());
        painter->setPen(QPen(style.edge_color, 1.0));
        painter->setBrush(face);
        const QRectF box = text_rect.adjusted(-pad, -pad, pad, pad);
        if (style.rounded)
            painter->drawRoundedRect(box, pad, pad);
        else
            painter->drawRect(box);
    }
    // The text is black whatever the box's colours.
    painter->setPen(Qt::black);
    painter->drawText(text_rect, Qt::AlignLeft | Qt::AlignTop, _box->text());
}
