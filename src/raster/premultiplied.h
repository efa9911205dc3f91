#pragma once

#include <cstdint>

#include "pixels.h"

// Premultiplied ARGB32 pixels, painted over one another as the raster engine paints them.
namespace premultiplied {

inline uint32_t alpha(uint32_t pixel) {
    return pixel >> 24;
}

// The colour with each channel times its alpha / 255, rounded as Qt premultiplies a colour.
inline uint32_t of(Argb color) {
    const uint32_t a = alpha(color.value);
    uint32_t rb = (color.value & 0x00ff00ffu) * a;
    rb = ((rb + ((rb >> 8) & 0x00ff00ffu) + 0x00800080u) >> 8) & 0x00ff00ffu;
    uint32_t g = ((color.value >> 8) & 0xffu) * a;
    g = (g + ((g >> 8) & 0xffu) + 0x80u) & 0xff00u;
    return (a << 24) | rb | g;
}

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
    const uint32_t a = alpha(painted);
    return a == 255 ? painted : painted + scale(below, 255 - a);
}

}  // namespace premultiplied
