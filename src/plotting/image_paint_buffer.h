#pragma once

#include <qcustomplot.h>

#include <QImage>

// A QCustomPlot paint buffer held as a QImage: its painters paint on the image itself, so that
// a plottable may also write the image's pixels directly (see SpanRaster).
class ImagePaintBuffer : public QCPAbstractPaintBuffer {
public:
    ImagePaintBuffer(const QSize& size, double device_pixel_ratio);

    QCPPainter* startPainting() override;
    void draw(QCPPainter* painter) const override;
    void clear(const QColor& color) override;

protected:
    void reallocateBuffer() override;

private:
    QImage _image;
};
