/*
 * Places a straight-line item on the canvas's overlay layer with a pen sized from points to
 * pixels, and keeps the x it was last set to; each visible change marks the canvas changed.
 */
#include "vertical_line.h"

#include <qcustomplot.h>

#include "plot_canvas.h"

VerticalLine::VerticalLine(PlotCanvas* canvas, const QColor& color, LineStyle style, double width)
    : _canvas(canvas), _line(new QCPItemStraightLine(canvas->_plot)) {
    _line->setLayer(canvas->_overlay_layer);
    QPen pen(color, canvas->points_to_pixels(width));
    if (style == LineStyle::Dashed) pen.setStyle(Qt::DashLine);
    _line->setPen(pen);
    _line->setSelectable(false);
    _line->setClipToAxisRect(true);
    set_x(0);
}

void VerticalLine::set_x(double x) {
    _x = x;
    // Two points that share x and differ in y make the infinite line vertical at x, whatever the
    // value range.
    _line->point1->setCoords(x, 0);
    _line->point2->setCoords(x, 1);
    _canvas->_mark_changed(true);
}

void VerticalLine::set_visible(bool visible) {
    if (visible == _line->visible()) return;
    _line->setVisible(visible);
    _canvas->_mark_changed(true);
}

bool VerticalLine::is_visible() const {
    return _line->visible();
}
