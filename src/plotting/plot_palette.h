#pragma once

#include <array>

// The ten colours of the Tableau 10 palette, in the palette's order. Every plot's colour
// cycle and the colour swatches of the channel tables take their colours from here.
struct PlotPalette {
    static constexpr int SIZE = 10;
    static constexpr std::array<const char*, SIZE> TABLEAU_10 = {
        "#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd",
        "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};
};
