#pragma once

#include <QColor>
#include <QVector>
#include <vector>

class PlotCanvas;
class PlotTrace;

// A trace some of whose stretches are drawn faded: the whole line in a pale tint of its colour
// with the strong stretches in full colour over it. Made on a plot's left or right y axis; its
// two traces belong to the plot.
class FadedTrace {
public:
    // Share of the colour kept in the pale tint (the rest is white).
    static constexpr double FADED_SHARE = 0.3;

    FadedTrace(PlotCanvas* canvas, const QColor& color, bool right_axis = false);

    // strong[i] says whether point i is drawn in full colour; missing entries count as faded.
    void set_data(const QVector<double>& x, const QVector<double>& y,
                  const std::vector<bool>& strong);
    void clear();
    void set_visible(bool visible);

    PlotTrace* strong_trace() const { return _strong; }
    PlotTrace* faded_trace() const { return _faded; }
    static QColor faded_color(const QColor& color);

private:
    PlotTrace* _faded;
    PlotTrace* _strong;
};
