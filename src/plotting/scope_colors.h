#pragma once

#include "plot_palette.h"

// Palette of the scope plot and of the scope's channel table swatches:
// swatch i shows the colour of the i-th trace made without a colour.
struct ScopeColors {
    static constexpr std::array<const char*, PlotPalette::SIZE> PLOT_COLORS =
        PlotPalette::TABLEAU_10;
};
