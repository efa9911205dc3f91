#pragma once

#include <QColor>
#include <optional>

enum class LineStyle { Solid, Dashed, None };
enum class MarkerShape { None, Circle, Square };

// Properties of a trace. Sizes are in points (1/72 inch). A property left unset takes the
// plot's default: the colour cycle's next colour, a solid line of 1.5 points, no marker
// (size 6, face and edge in the trace colour, edge 1 point), pick radius 5 points, visible.
struct TraceStyle {
    std::optional<QColor> color;
    std::optional<LineStyle> line_style;
    std::optional<double> line_width;
    std::optional<MarkerShape> marker;
    std::optional<double> marker_size;
    std::optional<QColor> marker_face_color;
    std::optional<QColor> marker_edge_color;
    std::optional<double> marker_edge_width;
    std::optional<double> pick_radius;
    std::optional<bool> visible;
    // Overlay traces are drawn on a layer of their own above the data, so that changing
    // them repaints only that layer (the measurement ruler).
    bool overlay = false;
    // Reference traces (a saved capture to compare with) are drawn beneath the data and take no
    // part in fitting the axes, which follow the data alone.
    bool reference = false;

    // This style with every unset property taken from base.
    TraceStyle over(const TraceStyle& base) const;
};
