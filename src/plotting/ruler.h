#pragma once

#include <QMetaObject>
#include <QPointF>
#include <QString>
#include <vector>

#include "plot_mouse_event.h"
#include "ruler_measures.h"
#include "trace_style.h"

class PlotCanvas;
class PlotTextBox;
class PlotTrace;

// Measurement ruler on one plot: a left drag draws a line, a right drag on marker A, B or C
// moves its start, the whole line or its end; a text box shows length, extents and angle.
// Shift makes a drawn line horizontal, control vertical. "m" switches the ruler on and off,
// "ctrl+m" hides and shows it; a double click clears it.
class Ruler {
public:
    // line_props are the line's; marker_props are put over the marker defaults
    // (square, 3 points, white face, black edge of 0.5 points, pick radius 5, hidden).
    Ruler(PlotCanvas* axes, bool active, const TraceStyle& line_props,
          const TraceStyle& marker_props);
    virtual ~Ruler();
    Ruler(const Ruler&) = delete;
    Ruler& operator=(const Ruler&) = delete;

    bool active;

    void toggle_ruler() { active = !active; }
    void toggle_ruler_visibility();
    // Parts of the ruler, for reading by its users.
    const PlotTrace* line() const { return _ruler; }
    const PlotTrace* marker_a() const { return _marker_a; }
    const PlotTrace* marker_b() const { return _marker_b; }
    const PlotTrace* marker_c() const { return _marker_c; }
    const PlotTextBox* text_box() const { return _axes_text; }
    bool is_visible() const { return _visible; }

    // Measures of the line as it stands now.
    double ruler_length() const { return _measures().length; }
    double ruler_dx() const { return _measures().dx; }
    double ruler_dy() const { return _measures().dy; }
    double ruler_angle() const { return _measures().angle; }
    QPointF midline_coords() const;

protected:
    void connect_events();
    bool ignore(const PlotMouseEvent& event) const;
    void _on_press(const PlotMouseEvent& event);
    virtual void _handle_button1_press(const PlotMouseEvent& event);
    void _handle_button3_press(const PlotMouseEvent& event);
    virtual void _on_move(const PlotMouseEvent& event);
    void _on_release(const PlotMouseEvent& event);
    void _on_key_press(const QString& key);
    void _on_key_release(const QString& key);
    void _draw_ruler(const QPointF& pos);
    void _move_ruler(const QPointF& pos);
    void _set_midline_marker();
    void _update_text();
    // Line without points, markers at one missing point, text empty.
    void _clear();
    void _set_marker(PlotTrace* marker, const QPointF& point, bool show);
    void _set_line(const QPointF& p0, const QPointF& p1);
    RulerMeasures _measures() const;

    PlotCanvas* _axes;
    PlotTrace* _ruler = nullptr;
    PlotTrace* _marker_a = nullptr;
    PlotTrace* _marker_b = nullptr;
    PlotTrace* _marker_c = nullptr;
    PlotTextBox* _axes_text = nullptr;

    bool _visible = true;
    bool _mouse1_pressed = false;
    bool _end_a_lock = false;
    bool _end_b_lock = false;
    bool _end_c_lock = false;
    bool _shift_pressed = false;
    bool _control_pressed = false;
    double _x0 = 0;
    double _y0 = 0;
    double _x1 = 0;
    double _y1 = 0;
    QPointF _old_marker_a_coords;
    QPointF _old_marker_c_coords;
    QPointF _old_mid_coords;

private:
    std::vector<QMetaObject::Connection> _connections;
};
