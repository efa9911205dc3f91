#pragma once

#include <optional>
#include <vector>

#include "cross_spectra.h"

// Amplitude spectra of u and, when the spectra have an output, y, in the series' own units: a
// sine of amplitude a reads a at its bin (exactly with a flat-top window). 0 Hz and the bins
// where u has no power are left out.
struct AmplitudeSpectrum {
    std::vector<double> frequency;
    std::vector<double> amplitude_u;
    // Empty without an output.
    std::vector<double> amplitude_y;

    static AmplitudeSpectrum from(const CrossSpectra& spectra);
};

// A largest value and where it lies.
struct SpectrumPeak {
    double frequency = 0;
    double value = 0;

    // The largest of values (frequency and values of equal length); nothing when empty.
    static std::optional<SpectrumPeak> largest(const std::vector<double>& frequency,
                                               const std::vector<double>& values);
};
