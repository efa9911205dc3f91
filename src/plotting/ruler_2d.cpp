/*
 * A left press only records the start; motions inside the axes then drag a grabbed marker or,
 * while drawing, show marker A and extend the line.
 */
#include "ruler_2d.h"

void Ruler2D::_handle_button1_press(const PlotMouseEvent& event) {
    // Nothing is shown before the first motion.
    _mouse1_pressed = true;
    _x0 = event.data->x();
    _y0 = event.data->y();
}

void Ruler2D::_on_move(const PlotMouseEvent& event) {
    if (!event.inaxes) return;
    if (_end_a_lock || _end_b_lock || _end_c_lock) _move_ruler(*event.data);
    if (_mouse1_pressed) {
        _set_marker(_marker_a, QPointF(_x0, _y0), true);
        _draw_ruler(*event.data);
    }
}
