/*
 * Builds a faded trace from two plot traces on the same x data. The pale trace gets all of y. The
 * strong trace gets a copy with the faded points set to NaN, so it shows only the strong stretches
 * drawn over the pale line.
 */
#include "faded_trace.h"

#include <limits>

#include "plot_canvas.h"
#include "plot_trace.h"

FadedTrace::FadedTrace(PlotCanvas* canvas, const QColor& color, bool right_axis) {
    TraceStyle pale;
    pale.color = faded_color(color);
    TraceStyle full;
    full.color = color;
    // The pale line first, so that the full one is drawn over it.
    _faded = right_axis ? canvas->right_trace({}, {}, pale) : canvas->trace({}, {}, pale);
    _strong = right_axis ? canvas->right_trace({}, {}, full) : canvas->trace({}, {}, full);
}

QColor FadedTrace::faded_color(const QColor& color) {
    // Opaque: overlapping strokes of a dense line must not darken each other.
    auto mix = [](int c) { return int(c * FADED_SHARE + 255 * (1 - FADED_SHARE) + 0.5); };
    return QColor(mix(color.red()), mix(color.green()), mix(color.blue()));
}

void FadedTrace::set_data(const QVector<double>& x, const QVector<double>& y,
                          const std::vector<bool>& strong) {
    QVector<double> strong_y(y);
    // Points past the end of strong count as faded.
    for (int i = 0; i < strong_y.size(); ++i)
        if (size_t(i) >= strong.size() || !strong[size_t(i)])
            strong_y[i] = std::numeric_limits<double>::quiet_NaN();
    _faded->set_data(x, y);
    _strong->set_data(x, strong_y);
}

void FadedTrace::clear() {
    _faded->clear();
    _strong->clear();
}

void FadedTrace::set_visible(bool visible) {
    _faded->set_visible(visible);
    _strong->set_visible(visible);
}
