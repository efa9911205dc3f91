/*
 * Keeps the positions of cursors A and B and turns left-button drags on the canvas into signals.
 * The constructor puts a CursorLinesLayerable on the canvas's overlay layer and installs itself as
 * the canvas's event filter. Every change marks the canvas changed and requests a repaint; a drag
 * only emits dragged, and the line moves when its owner calls set_position.
 */
#include "cursor_lines.h"

#include <qcustomplot.h>

#include <QMouseEvent>
#include <cmath>

#include "cursor_lines_layerable.h"
#include "plot_canvas.h"

CursorLines::CursorLines(PlotCanvas* canvas) : _canvas(canvas), _plot(canvas->_plot) {
    _layerable = new CursorLinesLayerable(canvas->_plot, canvas->_overlay_layer->name(), this,
                                          canvas->points_to_pixels(1));
    _layerable->setVisible(false);
    canvas->installEventFilter(this);
}

CursorLines::~CursorLines() {
    // Both pointers are QPointers: null when the canvas or plot went first, and then nothing is
    // removed or deleted.
    if (_canvas) _canvas->removeEventFilter(this);
    // The plot owns the layerable as its child and deletes it when it goes first.
    if (_plot) delete _layerable;
}

void CursorLines::set_visible(bool visible) {
    if (visible == _visible) return;
    _visible = visible;
    // Hiding ends a drag, so a later move is not taken as part of one.
    if (!visible) _dragged = -1;
    _layerable->setVisible(visible);
    _changed();
}

void CursorLines::place_in_view() {
    const auto [lower, upper] = _canvas->x_range();
    _x[A] = lower + 0.25 * (upper - lower);
    _x[B] = lower + 0.75 * (upper - lower);
    _changed();
}

void CursorLines::set_position(Cursor cursor, double x) {
    // A non-finite or unchanged position is dropped, so no repaint is asked for.
    if (!std::isfinite(x) || _x[cursor] == x) return;
    _x[cursor] = x;
    _changed();
}

double CursorLines::pixel_x(Cursor cursor) const {
    return _canvas->data_to_pixel(QPointF(_x[cursor], 0)).x();
}

void CursorLines::_changed() {
    _canvas->_mark_changed(true);
    _canvas->request_repaint();
}

int CursorLines::_pick(const QPointF& pixel) const {
    const QRectF axes = _canvas->axes_rect();
    // A press above or below the axes area never picks a line.
    if (pixel.y() < axes.top() || pixel.y() > axes.bottom()) return -1;
    int best = -1;
    double best_distance = PICK_PIXELS;
    for (Cursor cursor : {A, B}) {
        const double distance = std::abs(pixel.x() - pixel_x(cursor));
        // With <=, B wins a tie, so where the two lines meet a press takes B.
        if (distance <= best_distance) {
            best = cursor;
            best_distance = distance;
        }
    }
    return best;
}

bool CursorLines::eventFilter(QObject* watched, QEvent* event) {
    if (watched != _canvas || !_visible) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Returning true keeps the press from the canvas; a press that picks no line goes on
            // to the plot's other users.
            if (mouse->button() != Qt::LeftButton || _canvas->is_held()) return false;
            _dragged = _pick(mouse->localPos());
            return _dragged >= 0;
        }
        case QEvent::MouseMove: {
            if (_dragged < 0) return false;
            const double x =
                _canvas->pixel_to_data(static_cast<QMouseEvent*>(event)->localPos()).x();
            emit dragged(static_cast<Cursor>(_dragged), x);
            return true;
        }
        case QEvent::MouseButtonRelease: {
            if (_dragged < 0 || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
                return false;
            _dragged = -1;
            return true;
        }
        default:
            return false;
    }
}
