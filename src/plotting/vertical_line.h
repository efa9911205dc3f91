#pragma once

#include <QColor>

#include "trace_style.h"

class PlotCanvas;
class QCPItemStraightLine;

// A vertical line across the whole height of a plot at one x value (the trigger's x = 0 mark):
// an overlay item, so moving it repaints only the overlay, and no trace, so a rescale leaves it
// out of the fitted ranges. Owned by the plot.
class VerticalLine {
public:
    // width in points.
    VerticalLine(PlotCanvas* canvas, const QColor& color, LineStyle style, double width);
    VerticalLine(const VerticalLine&) = delete;
    VerticalLine& operator=(const VerticalLine&) = delete;

    void set_x(double x);
    double x() const { return _x; }
    void set_visible(bool visible);
    bool is_visible() const;

private:
    PlotCanvas* _canvas;
    QCPItemStraightLine* _line;
    double _x = 0;
};
