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
    // With a backdrop the buffer is cleared to it, whatever the colour asked for.
    void clear(const QColor& color) override;

    // An opaque backdrop makes the buffer opaque: the bottom buffer then holds the plot's
    // background, and is copied onto the widget instead of blended over a filled background.
    // An invalid colour makes it a transparent layer again.
    void set_backdrop(const QColor& color);
    bool opaque() const { return _backdrop.isValid(); }

protected:
    void reallocateBuffer() override;

private:
    QImage _image;
    QColor _backdrop;
};
