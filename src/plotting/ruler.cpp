/*
 * Runs a measuring ruler on a PlotCanvas, made of a two-point line trace, square markers at its
 * start, middle and end, and a text box with the measures. A left press in the axes starts the
 * line, and moves while that button is held stretch it to the pointer. A right press on a marker
 * locks it, so later moves drag the start, the end or, from the middle marker, the whole line; any
 * release unlocks everything. Shift and control keep the moved point's y or x. Every part is an
 * overlay and starts with NaN data, so it draws nothing until used.
 */
#include "ruler.h"

#include <cmath>
#include <limits>

#include "plot_canvas.h"
#include "plot_text_box.h"
#include "plot_trace.h"

namespace {
const double NAN_VALUE = std::numeric_limits<double>::quiet_NaN();

TraceStyle marker_defaults() {
    TraceStyle style;
    style.line_style = LineStyle::None;
    style.marker = MarkerShape::Square;
    style.marker_size = 3;
    style.marker_face_color = QColor(Qt::white);
    style.marker_edge_color = QColor(Qt::black);
    style.marker_edge_width = 0.5;
    style.pick_radius = 5;
    // Markers start hidden; _set_marker with show set makes them visible when first placed.
    style.visible = false;
    return style;
}

TextBoxStyle text_style() {
    TextBoxStyle style;
    style.anchor_x = 0;
    style.anchor_y = 1;
    style.offset_x = 10;
    style.offset_y = -10;
    style.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    style.box = true;
    style.rounded = true;
    style.face_color = Qt::white;
    style.face_opacity = 0.5;
    style.edge_color = QColor::fromRgbF(0.75, 0.75, 0.75);
    return style;
}
}  // namespace

Ruler::Ruler(PlotCanvas* axes, bool active, const TraceStyle& line_props,
             const TraceStyle& marker_props)
    : active(active), _axes(axes) {
    connect_events();
    TraceStyle line = line_props;
    line.overlay = true;
    _ruler = axes->trace({NAN_VALUE}, {NAN_VALUE}, line);
    _axes_text = axes->text_box(QString(), text_style(), true);
    TraceStyle marker = marker_props.over(marker_defaults());
    marker.overlay = true;
    _marker_a = axes->trace({NAN_VALUE}, {NAN_VALUE}, marker);
    _marker_b = axes->trace({NAN_VALUE}, {NAN_VALUE}, marker);
    _marker_c = axes->trace({NAN_VALUE}, {NAN_VALUE}, marker);
}

Ruler::~Ruler() {
    // Disconnects so that the lambdas holding this are not called after the ruler is gone.
    for (const auto& connection : _connections) QObject::disconnect(connection);
}

void Ruler::connect_events() {
    _connections = {
        QObject::connect(_axes, &PlotCanvas::mouse_pressed,
                         [this](const PlotMouseEvent& e) { _on_press(e); }),
        QObject::connect(_axes, &PlotCanvas::mouse_released,
                         [this](const PlotMouseEvent& e) { _on_release(e); }),
        QObject::connect(_axes, &PlotCanvas::mouse_moved,
                         [this](const PlotMouseEvent& e) { _on_move(e); }),
        QObject::connect(_axes, &PlotCanvas::key_pressed,
                         [this](const QString& key) { _on_key_press(key); }),
        QObject::connect(_axes, &PlotCanvas::key_released,
                         [this](const QString& key) { _on_key_release(key); }),
    };
}

bool Ruler::ignore(const PlotMouseEvent& event) const {
    // Only presses go through this check; moves and releases are handled even while inactive or
    // held.
    return _axes->is_held() || !event.inaxes || !active;
}

void Ruler::_on_press(const PlotMouseEvent& event) {
    if (ignore(event)) return;
    // A double-click clears the ruler whatever the button, before any button is checked.
    if (event.dblclick) {
        _clear();
        _axes->request_repaint();
    } else if (event.button == PlotMouseEvent::LEFT) {
        _handle_button1_press(event);
    } else if (event.button == PlotMouseEvent::RIGHT) {
        _handle_button3_press(event);
    }
}

void Ruler::_handle_button1_press(const PlotMouseEvent& event) {
    _mouse1_pressed = true;
    // event.data is present here because ignore() rejected presses outside the axes.
    _x0 = event.data->x();
    _y0 = event.data->y();
    _set_marker(_marker_a, QPointF(_x0, _y0), true);
    _axes->request_repaint();
}

void Ruler::_handle_button3_press(const PlotMouseEvent& event) {
    const bool a = _marker_a->contains(event.pixel);
    const bool b = _marker_b->contains(event.pixel);
    const bool c = _marker_c->contains(event.pixel);
    // Nothing is locked unless a marker was hit and the line has both points; after _clear the
    // line is empty.
    if ((!a && !b && !c) || _ruler->size() < 2) return;
    // Overlapping markers can set more than one lock, and _move_ruler then applies each in turn.
    _end_a_lock = a;
    _end_b_lock = b;
    _end_c_lock = c;
    const QVector<QPointF> line = _ruler->points();
    _x0 = line[0].x();
    _y0 = line[0].y();
    _x1 = line[1].x();
    _y1 = line[1].y();
    _old_marker_a_coords = _marker_a->points().value(0);
    _old_marker_c_coords = _marker_c->points().value(0);
    // A middle drag is measured from the line's midpoint, not from the pressed pixel. Example:
    // line (0,0)-(4,2) has midpoint (2,1), and a move to (3,1) shifts it by (1,0) to (1,0)-(5,2).
    _old_mid_coords = QPointF((_x0 + _x1) / 2, (_y0 + _y1) / 2);
}

void Ruler::_on_move(const PlotMouseEvent& event) {
    // Moves outside the axes leave the ruler as it was.
    if (!event.inaxes) return;
    if (_end_a_lock || _end_b_lock || _end_c_lock) _move_ruler(*event.data);
    if (_mouse1_pressed) _draw_ruler(*event.data);
}

void Ruler::_on_release(const PlotMouseEvent&) {
    // Any release ends both drawing and dragging, whatever the button.
    _mouse1_pressed = false;
    _end_a_lock = false;
    _end_b_lock = false;
    _end_c_lock = false;
}

void Ruler::_on_key_press(const QString& key) {
    if (key == QLatin1String("shift"))
        _shift_pressed = true;
    else if (key == QLatin1String("control"))
        _control_pressed = true;
    else if (key == QLatin1String("m"))
        toggle_ruler();
    else if (key == QLatin1String("ctrl+m"))
        toggle_ruler_visibility();
}

void Ruler::_on_key_release(const QString& key) {
    if (key == QLatin1String("shift"))
        _shift_pressed = false;
    else if (key == QLatin1String("control"))
        _control_pressed = false;
}

void Ruler::toggle_ruler_visibility() {
    _visible = !_visible;
    // Hiding also deactivates the ruler, but showing it does not reactivate it.
    if (!_visible) active = false;
    _axes_text->set_visible(_visible);
    for (PlotTrace* part : {_ruler, _marker_a, _marker_b, _marker_c}) part->set_visible(_visible);
    _axes->request_repaint();
}

void Ruler::_draw_ruler(const QPointF& pos) {
    _x1 = pos.x();
    _y1 = pos.y();
    QPointF end = pos;
    // Shift keeps the start's y and gives a horizontal line, control keeps its x and gives a
    // vertical one; shift wins when both are held.
    if (_shift_pressed)
        end.setY(_y0);
    else if (_control_pressed)
        end.setX(_x0);
    _set_line(QPointF(_x0, _y0), end);
    _set_marker(_marker_c, end, true);
    _set_midline_marker();
    _update_text();
    _axes->request_repaint();
}

void Ruler::_move_ruler(const QPointF& pos) {
    const QPointF p0(_x0, _y0);
    const QPointF p1(_x1, _y1);
    // The moving end keeps its own y with shift and its own x with control.
    const auto constrained = [&](const QPointF& own) {
        if (_shift_pressed) return QPointF(pos.x(), own.y());
        if (_control_pressed) return QPointF(own.x(), pos.y());
        return pos;
    };
    // p0 and p1 were fixed at the right press, so only the locked end follows the pointer and the
    // other stays put.
    if (_end_a_lock) {
        const QPointF start = constrained(p0);
        _set_line(start, p1);
        _set_marker(_marker_a, start, false);
        _set_midline_marker();
    }
    if (_end_c_lock) {
        const QPointF end = constrained(p1);
        _set_line(p0, end);
        _set_marker(_marker_c, end, false);
        _set_midline_marker();
    }
    // The middle drag moves every part from the positions saved at the press, and the middle
    // marker moves by the same shift instead of being recomputed.
    if (_end_b_lock) {
        QPointF shift = pos - _old_mid_coords;
        if (_shift_pressed)
            shift.setY(0);
        else if (_control_pressed)
            shift.setX(0);
        _set_line(p0 + shift, p1 + shift);
        _set_marker(_marker_a, _old_marker_a_coords + shift, false);
        _set_marker(_marker_b, _old_mid_coords + shift, false);
        _set_marker(_marker_c, _old_marker_c_coords + shift, false);
    }
    _update_text();
    _axes->request_repaint();
}

void Ruler::_set_midline_marker() {
    _set_marker(_marker_b, midline_coords(), true);
}

void Ruler::_update_text() {
    _axes_text->set_text(_measures().text());
}

void Ruler::_clear() {
    // The line becomes empty, so the measures and the midpoint fall back to their defaults. Each
    // marker keeps one NaN point, which draws nothing.
    _ruler->set_data({}, {});
    for (PlotTrace* marker : {_marker_a, _marker_b, _marker_c})
        marker->set_data({NAN_VALUE}, {NAN_VALUE});
    _axes_text->set_text(QString());
}

void Ruler::_set_marker(PlotTrace* marker, const QPointF& point, bool show) {
    marker->set_data({point.x()}, {point.y()});
    if (show) marker->set_visible(true);
}

void Ruler::_set_line(const QPointF& p0, const QPointF& p1) {
    _ruler->set_data({p0.x(), p1.x()}, {p0.y(), p1.y()});
}

RulerMeasures Ruler::_measures() const {
    const QVector<QPointF> line = _ruler->points();
    // Before a line exists, the measures are the default ones.
    if (line.size() < 2) return RulerMeasures();
    return RulerMeasures::of(line[0], line[1]);
}

QPointF Ruler::midline_coords() const {
    const QVector<QPointF> line = _ruler->points();
    // Before a line exists, the midpoint is NaN in both coordinates.
    if (line.size() < 2) return QPointF(NAN_VALUE, NAN_VALUE);
    return (line[0] + line[1]) / 2;
}
