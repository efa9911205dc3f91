/*
 * Keeps a QCustomPlot paint buffer as a QImage that its painters draw on directly, and draw copies
 * that image onto the target at its top-left corner. The image format follows the backdrop: RGB32
 * while an opaque backdrop is set, premultiplied ARGB otherwise. set_backdrop reallocates only
 * when the buffer switches between opaque and transparent.
 */
#include "image_paint_buffer.h"

ImagePaintBuffer::ImagePaintBuffer(const QSize& size, double device_pixel_ratio)
    : QCPAbstractPaintBuffer(size, device_pixel_ratio) {
    ImagePaintBuffer::reallocateBuffer();
}

QCPPainter* ImagePaintBuffer::startPainting() {
    return new QCPPainter(&_image);
}

void ImagePaintBuffer::draw(QCPPainter* painter) const {
    if (painter && painter->isActive()) painter->drawImage(0, 0, _image);
}

void ImagePaintBuffer::clear(const QColor& color) {
    _image.fill(_backdrop.isValid() ? _backdrop : color);
}

void ImagePaintBuffer::set_backdrop(const QColor& color) {
    // A translucent colour counts as no backdrop, since an RGB32 image keeps no alpha.
    const QColor backdrop = color.isValid() && color.alpha() == 255 ? color : QColor();
    if (backdrop == _backdrop) return;
    // A change between two opaque colours keeps the image and its format, and the new colour is
    // used at the next clear.
    const bool format_changes = backdrop.isValid() != _backdrop.isValid();
    _backdrop = backdrop;
    if (format_changes) reallocateBuffer();
}

void ImagePaintBuffer::reallocateBuffer() {
    setInvalidated();
    // An opaque image is copied onto the widget line by line; one with alpha is blended.
    _image =
        QImage(mSize * mDevicePixelRatio,
               _backdrop.isValid() ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    _image.setDevicePixelRatio(mDevicePixelRatio);
}
