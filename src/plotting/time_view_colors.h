#pragma once

#include "plot_palette.h"

// Palette of the time plot and of the time view box swatches.
struct TimeViewColors {
    static constexpr std::array<const char*, PlotPalette::SIZE> PLOT_COLORS =
        PlotPalette::TABLEAU_10;
};
