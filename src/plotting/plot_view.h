#pragma once

// What a plot shows: the x range and the y range of its axes.
struct PlotView {
    double x_lower = 0;
    double x_upper = 1;
    double y_lower = 0;
    double y_upper = 1;

    bool operator==(const PlotView& other) const {
        return x_lower == other.x_lower && x_upper == other.x_upper && y_lower == other.y_lower &&
               y_upper == other.y_upper;
    }
    bool operator!=(const PlotView& other) const { return !(*this == other); }
};
