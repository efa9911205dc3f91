#pragma once

// How a plot draws a long X-Y path (a solid line of more points than twice its pixel columns).
enum class PathRendering {
    Stroked,      // reduced on every repaint and stroked by Qt segment by segment
    Reused,       // reduced once for each scale of the axes (a pan keeps it), stroked by Qt
    Accumulated,  // reduced once for each scale, accumulated into an image (PathRaster)
};
