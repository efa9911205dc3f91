#include "image_plot.h"

#include "image_paint_buffer.h"

ImagePlot::ImagePlot(QWidget* parent) : QCustomPlot(parent) {
    connect(this, &QCustomPlot::beforeReplot, this, &ImagePlot::_prepare_buffers);
}

void ImagePlot::_prepare_buffers() {
    // As QCustomPlot lays its buffers out: one for the first run of logical layers, one for
    // each buffered layer, and one for each run of logical layers after a buffered one.
    int count = 1;
    for (int i = 0; i < layerCount(); ++i) {
        if (layer(i)->mode() != QCPLayer::lmBuffered) continue;
        ++count;
        if (i + 1 < layerCount() && layer(i + 1)->mode() == QCPLayer::lmLogical) ++count;
    }
    for (int i = 0; i < count; ++i) {
        if (i < mPaintBuffers.size() && dynamic_cast<ImagePaintBuffer*>(mPaintBuffers[i].data()))
            continue;
        auto buffer = QSharedPointer<QCPAbstractPaintBuffer>(
            new ImagePaintBuffer(viewport().size(), bufferDevicePixelRatio()));
        if (i < mPaintBuffers.size())
            mPaintBuffers[i] = buffer;
        else
            mPaintBuffers.append(buffer);
    }
}
