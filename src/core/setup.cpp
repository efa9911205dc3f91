/*
 * Merges a loaded set-up into the current one part by part, and compares set-ups field by field.
 * `take` replaces a part only when the loaded set-up holds it, so a file with just a scope part
 * leaves connection, window and the rest untouched. The equality operators chain through
 * `std::tie`; optional parts, row arrays and nested structs each defer to their own `==`, so every
 * level of a set-up is compared down to single fields.
 */
#include "setup.h"

#include <tuple>

namespace {

// A present part replaces the current one whole, not field by field; an absent one leaves it as it
// is.
template <typename T>
void take(std::optional<T>& part, const std::optional<T>& loaded) {
    if (loaded) part = loaded;
}

}  // namespace

// The parts are independent, so the order of these calls does not change the result.
void Setup::merge(const Setup& loaded) {
    take(connection, loaded.connection);
    take(scope, loaded.scope);
    take(trajectory, loaded.trajectory);
    take(frequency, loaded.frequency);
    take(window, loaded.window);
    take(math, loaded.math);
    take(recorder, loaded.recorder);
    take(viewer, loaded.viewer);
}

bool operator==(const Setup::Connection& a, const Setup::Connection& b) {
    return std::tie(a.address, a.port) == std::tie(b.address, b.port);
}

bool operator==(const Setup::Cursors& a, const Setup::Cursors& b) {
    return std::tie(a.on, a.a_s, a.b_s) == std::tie(b.on, b.a_s, b.b_s);
}

bool operator==(const Setup::ScopeCursors& a, const Setup::ScopeCursors& b) {
    // The base `Cursors` comparison is reused through the cast, then the step channel is checked;
    // two empty channels count as equal.
    return static_cast<const Setup::Cursors&>(a) == static_cast<const Setup::Cursors&>(b) &&
           a.step_channel == b.step_channel;
}

bool operator==(const Setup::ScopeRow& a, const Setup::ScopeRow& b) {
    return std::tie(a.on, a.field, a.multiplier) == std::tie(b.on, b.field, b.multiplier);
}

bool operator==(const Setup::Trigger& a, const Setup::Trigger& b) {
    return std::tie(a.mode, a.field, a.condition, a.reference, a.level, a.position_percent) ==
           std::tie(b.mode, b.field, b.condition, b.reference, b.level, b.position_percent);
}

bool operator==(const Setup::Scope& a, const Setup::Scope& b) {
    // The row arrays compare element by element through the `ScopeRow` operator, and doubles
    // compare exactly, so 0.5 and 0.5000001 differ.
    return std::tie(a.channels, a.rows, a.display_time_s, a.auto_redraw, a.cursors, a.trigger) ==
           std::tie(b.channels, b.rows, b.display_time_s, b.auto_redraw, b.cursors, b.trigger);
}

bool operator==(const Setup::TimeRow& a, const Setup::TimeRow& b) {
    return std::tie(a.on, a.multiplier) == std::tie(b.on, b.multiplier);
}

bool operator==(const Setup::Trajectory& a, const Setup::Trajectory& b) {
    return std::tie(a.axis_x, a.axis_y, a.point_step, a.view, a.time_rows, a.color_by_error,
                    a.cursors) == std::tie(b.axis_x, b.axis_y, b.point_step, b.view, b.time_rows,
                                           b.color_by_error, b.cursors);
}

bool operator==(const Setup::Frequency& a, const Setup::Frequency& b) {
    return std::tie(a.source, a.input, a.output, a.view, a.window, a.segment, a.db, a.phase_wrap) ==
           std::tie(b.source, b.input, b.output, b.view, b.window, b.segment, b.db, b.phase_wrap);
}

bool operator==(const Setup::MathRow& a, const Setup::MathRow& b) {
    return std::tie(a.on, a.expression, a.filter, a.cutoff_hz, a.multiplier) ==
           std::tie(b.on, b.expression, b.filter, b.cutoff_hz, b.multiplier);
}

bool operator==(const Setup::Math& a, const Setup::Math& b) {
    return a.rows == b.rows;
}

bool operator==(const Setup::Recorder& a, const Setup::Recorder& b) {
    return std::tie(a.fields, a.mode, a.before_s, a.after_s, a.minutes, a.split_minutes) ==
           std::tie(b.fields, b.mode, b.before_s, b.after_s, b.minutes, b.split_minutes);
}

bool operator==(const Setup::Window& a, const Setup::Window& b) {
    return std::tie(a.width, a.height, a.tab) == std::tie(b.width, b.height, b.tab);
}

// For each optional part, both absent counts as equal and one absent as unequal; the viewer parts
// compare as JSON objects.
bool operator==(const Setup& a, const Setup& b) {
    return std::tie(a.connection, a.scope, a.trajectory, a.frequency, a.window, a.math, a.recorder,
                    a.viewer) == std::tie(b.connection, b.scope, b.trajectory, b.frequency,
                                          b.window, b.math, b.recorder, b.viewer);
}

bool operator!=(const Setup& a, const Setup& b) {
    return !(a == b);
}
