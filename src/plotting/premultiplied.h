#pragma once

#include <QtGlobal>
#include <cstdint>

// Premultiplied ARGB32 pixels, painted over one another as the raster engine paints them.
namespace premultiplied {

// Each channel of a pixel times a / 255, rounded.
inline uint32_t scale(uint32_t pixel, uint32_t a) {
    uint32_t rb = (pixel & 0x00ff00ffu) * a + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    uint32_t ag = ((pixel >> 8) & 0x00ff00ffu) * a + 0x00800080u;
    ag = (ag + ((ag >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
    return rb | ag;
}

// The pixel painted over what lies below it.
inline uint32_t over(uint32_t painted, uint32_t below) {
    const uint32_t alpha = painted >> 24;
    return alpha == 255 ? painted : painted + scale(below, 255 - alpha);
}

}  // namespace premultiplied
