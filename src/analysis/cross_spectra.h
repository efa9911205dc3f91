#pragma once

#include <complex>
#include <vector>

// Welch estimates of the one-sided power and cross spectral densities of an input u and an
// output y, bin by bin from 0 Hz to half the sample rate, in units^2 / Hz. p_uy is the mean
// of conj(U) * Y. Without an output, p_yy and p_uy are empty.
struct CrossSpectra {
    double sample_rate = 0;
    int segment_length = 0;
    int segments = 0;
    // Sum of the window's values: turns a density back into a sine's amplitude.
    double window_sum = 0;
    // Sum of the squares of the window's values.
    double window_power = 0;
    std::vector<double> frequency;
    std::vector<double> p_uu;
    std::vector<double> p_yy;
    std::vector<std::complex<double>> p_uy;

    bool has_output() const { return !p_yy.empty(); }
};
