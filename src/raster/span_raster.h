#pragma once

#include <QPointF>
#include <QRect>
#include <vector>

#include "pixels.h"
#include "stroke_outline.h"

// Paints the union of a dense trace's bars (StrokeOutline spans) straight into the pixels of an
// image: each pixel takes the exact share of it that the spans cover, as an antialiased fill of
// their outline gives it, blended over what the pixel holds. Columns and rows the spans do not
// touch cost nothing, and no outline goes through a general polygon rasteriser.
class SpanRaster {
public:
    // Paints spans, moved by offset, in colour into the pixels of image that lie inside area.
    // The spans of one call lie apart from one another, from left to right. The image is
    // premultiplied ARGB32 or RGB32.
    static void paint(const Pixels& image, const QRect& area, Argb color,
                      const std::vector<StrokeOutline::Span>& spans, const QPointF& offset);
};
