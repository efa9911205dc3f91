/*
 * Merges two trace styles field by field: each optional property keeps this style's value when set
 * and otherwise takes base's, so styles can be stacked over a default.
 */
#include "trace_style.h"

namespace {
template <typename T>
std::optional<T> either(const std::optional<T>& own, const std::optional<T>& base) {
    return own ? own : base;
}
}  // namespace

TraceStyle TraceStyle::over(const TraceStyle& base) const {
    TraceStyle merged;
    merged.color = either(color, base.color);
    merged.line_style = either(line_style, base.line_style);
    merged.line_width = either(line_width, base.line_width);
    merged.marker = either(marker, base.marker);
    merged.marker_size = either(marker_size, base.marker_size);
    merged.marker_face_color = either(marker_face_color, base.marker_face_color);
    merged.marker_edge_color = either(marker_edge_color, base.marker_edge_color);
    merged.marker_edge_width = either(marker_edge_width, base.marker_edge_width);
    merged.pick_radius = either(pick_radius, base.pick_radius);
    merged.visible = either(visible, base.visible);
    // The flags have no unset state, so they combine by or: a base marked overlay or reference
    // can't be cleared here.
    merged.overlay = overlay || base.overlay;
    merged.reference = reference || base.reference;
    return merged;
}
