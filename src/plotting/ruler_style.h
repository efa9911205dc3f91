#pragma once

#include <QColor>

#include "trace_style.h"

// Look of the measurement rulers of the trajectory views: a red line 2 points wide, and red
// circles 5 points wide at its ends and middle.
struct RulerStyle {
    static TraceStyle line() {
        TraceStyle style;
        style.color = QColor(Qt::red);
        style.line_width = 2;
        return style;
    }
    static TraceStyle marker() {
        TraceStyle style;
        style.marker = MarkerShape::Circle;
        style.marker_size = 5;
        style.marker_edge_color = QColor(Qt::red);
        return style;
    }
};
