#pragma once

#include <cstdint>

// Each channel of a premultiplied ARGB32 pixel times a / 255, rounded.
inline uint32_t scale_pixel(uint32_t pixel, uint32_t a) {
    uint32_t rb = (pixel & 0x00ff00ffu) * a + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    uint32_t ag = ((pixel >> 8) & 0x00ff00ffu) * a + 0x00800080u;
    ag = (ag + ((ag >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
    return rb | ag;
}

// A premultiplied pixel painted over another (source over).
inline uint32_t paint_over(uint32_t painted, uint32_t under) {
    return painted + scale_pixel(under, 255 - (painted >> 24));
}
