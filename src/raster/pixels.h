#pragma once

#include <cstddef>
#include <cstdint>

// Pixels of an image held elsewhere (a QImage's memory, for one): premultiplied ARGB32 words,
// row after row, stride words from the start of one row to the start of the next.
struct Pixels {
    uint32_t* first = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;

    uint32_t* row(int y) const { return first + std::ptrdiff_t(y) * stride; }
};

// A colour as 0xAARRGGBB, not premultiplied (what QColor::rgba() gives).
struct Argb {
    uint32_t value = 0xff000000u;
};
