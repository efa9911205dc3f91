#pragma once

#include <cstddef>
#include <cstdint>

#include "cross_spectra.h"
#include "spectral_window.h"

// Welch's method: segments of a fixed length overlapping by half, the mean removed from each,
// tapered by the window, transformed, and their products averaged. Segments that would run
// past the end are not taken. Safe to use from several threads at once.
class WelchEstimator {
public:
    // segment_length >= 2.
    WelchEstimator(int segment_length, SpectralWindow window, double sample_rate);

    // Number of segments that n samples give; 0 when n is shorter than one segment.
    size_t segments_for(size_t n) const;

    // Spectra of u alone (y null) or of u and y, both n samples long. Throws
    // std::invalid_argument when n is shorter than one segment.
    CrossSpectra estimate(const int32_t* u, const int32_t* y, size_t n) const;
    CrossSpectra estimate(const double* u, const double* y, size_t n) const;

private:
    template <typename T>
    CrossSpectra _estimate(const T* u, const T* y, size_t n) const;

    int _length;
    double _sample_rate;
    std::vector<double> _window;
    double _window_sum = 0;
    double _window_power = 0;
};
