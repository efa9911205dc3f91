#pragma once

#include <vector>

// Taper applied to every Welch segment before its transform.
enum class SpectralWindow { Hann, FlatTop, Rectangular };

// The window's n values in the periodic form used for spectral analysis (the n + 1 point
// symmetric window without its last point).
std::vector<double> window_values(SpectralWindow window, int n);
