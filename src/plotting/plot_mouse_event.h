#pragma once

#include <QPointF>
#include <optional>

// A mouse event of a plot. Pixel positions are widget coordinates (origin at the top left);
// data positions are in the coordinates of the plot's axes and missing outside the axes area.
struct PlotMouseEvent {
    static constexpr int LEFT = 1;
    static constexpr int MIDDLE = 2;
    static constexpr int RIGHT = 3;

    int button = 0;  // 1 left, 2 middle, 3 right, 0 none or another button
    bool dblclick = false;
    QPointF pixel;
    std::optional<QPointF> data;
    bool inaxes = false;
};
