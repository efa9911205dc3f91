/*
 * Makes sure that, before every replot, QCustomPlot's paint buffers are ImagePaintBuffers, one for
 * each buffer its layer layout will use. When the background is a solid, fully opaque brush with
 * no pixmap, the bottom buffer gets that brush's colour as its backdrop. _prepare_buffers runs on
 * beforeReplot, ahead of QCustomPlot's own buffer setup. It first switches the watched layer to
 * buffered or logical mode, depending on whether any of its children is really visible. paintEvent
 * then skips the background fill whenever the bottom buffer is opaque and valid.
 */
#include "image_plot.h"

#include <algorithm>

#include "image_paint_buffer.h"

ImagePlot::ImagePlot(QWidget* parent) : QCustomPlot(parent) {
    connect(this, &QCustomPlot::beforeReplot, this, &ImagePlot::_prepare_buffers);
}

void ImagePlot::_prepare_buffers() {
    if (QCPLayer* layer = _buffered_while_shown) {
        const QList<QCPLayerable*> children = layer->children();
        const bool shown = std::any_of(children.begin(), children.end(),
                                       [](QCPLayerable* child) { return child->realVisibility(); });
        // The mode is set before counting, so the count matches the layout this replot will use.
        layer->setMode(shown ? QCPLayer::lmBuffered : QCPLayer::lmLogical);
    }
    // As QCustomPlot lays its buffers out: one for the first run of logical layers, one for
    // each buffered layer, and one for each run of logical layers after a buffered one.
    int count = 1;
    for (int i = 0; i < layerCount(); ++i) {
        if (layer(i)->mode() != QCPLayer::lmBuffered) continue;
        ++count;
        // Example: layers logical, buffered, logical, logical give 1 + 1 + 1 = 3 buffers.
        if (i + 1 < layerCount() && layer(i + 1)->mode() == QCPLayer::lmLogical) ++count;
    }
    const bool solid = mBackgroundBrush.style() == Qt::SolidPattern &&
                       mBackgroundBrush.color().alpha() == 255 && mBackgroundPixmap.isNull();
    for (int i = 0; i < count; ++i) {
        auto* buffer = i < mPaintBuffers.size()
                           ? dynamic_cast<ImagePaintBuffer*>(mPaintBuffers[i].data())
                           : nullptr;
        // A slot that is missing or holds another kind of buffer gets a fresh image buffer at the
        // viewport's size.
        if (!buffer) {
            buffer = new ImagePaintBuffer(viewport().size(), bufferDevicePixelRatio());
            const auto shared = QSharedPointer<QCPAbstractPaintBuffer>(buffer);
            if (i < mPaintBuffers.size())
                mPaintBuffers[i] = shared;
            else
                mPaintBuffers.append(shared);
        }
        buffer->set_backdrop(i == 0 && solid ? mBackgroundBrush.color() : QColor());
    }
}

bool ImagePlot::_opaque_bottom() const {
    const auto* bottom = mPaintBuffers.isEmpty()
                             ? nullptr
                             : dynamic_cast<const ImagePaintBuffer*>(mPaintBuffers.first().data());
    // An invalidated bottom buffer is due for repainting and may not hold the background yet, so
    // the base paintEvent, which fills the background first, is used instead.
    return bottom && bottom->opaque() && !bottom->invalidated();
}

void ImagePlot::paintEvent(QPaintEvent* event) {
    if (!_opaque_bottom()) {
        QCustomPlot::paintEvent(event);
        return;
    }
    // The bottom buffer holds the background: nothing to fill under it.
    QCPPainter painter(this);
    if (!painter.isActive()) return;
    for (const auto& buffer : mPaintBuffers) buffer->draw(&painter);
}
