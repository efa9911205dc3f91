#include "image_paint_buffer.h"

ImagePaintBuffer::ImagePaintBuffer(const QSize& size, double device_pixel_ratio)
    : QCPAbstractPaintBuffer(size, device_pixel_ratio) {
    ImagePaintBuffer::reallocateBuffer();
}

QCPPainter* ImagePaintBuffer::startPainting() {
    auto* painter = new QCPPainter(&_image);
    return painter;
}

void ImagePaintBuffer::draw(QCPPainter* painter) const {
    if (painter && painter->isActive()) painter->drawImage(0, 0, _image);
}

void ImagePaintBuffer::clear(const QColor& color) {
    _image.fill(color);
}

void ImagePaintBuffer::reallocateBuffer() {
    setInvalidated();
    _image = QImage(mSize * mDevicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    _image.setDevicePixelRatio(mDevicePixelRatio);
}
