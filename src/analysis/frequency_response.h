#pragma once

#include <optional>
#include <vector>

#include "bode_phase.h"
#include "cross_spectra.h"

// The H1 estimate of the response from u to y, H1 = p_uy / p_uu, with its coherence
// |p_uy|^2 / (p_uu * p_yy). 0 Hz and the bins where u or y has no power are left out, so every
// value is finite. The phase follows BodePhase over the grid of bins, where a bin left out
// breaks a run.
struct FrequencyResponse {
    // Below this coherence a bin tells little about the system: drawn faded, not measured.
    static constexpr double MIN_COHERENCE = 0.5;
    // How far the magnitude falls to mark the bandwidth.
    static constexpr double BANDWIDTH_DROP_DB = 3.0;

    std::vector<double> frequency;
    std::vector<double> magnitude_db;
    std::vector<double> phase_deg;
    std::vector<double> coherence;
    // Whether each bin's phase lies on a run of coherent bins (see BodePhase).
    std::vector<bool> phase_in_run;

    // Spectra with an output.
    static FrequencyResponse from(const CrossSpectra& spectra);

    // The first frequency where the magnitude has fallen BANDWIDTH_DROP_DB below its value at
    // the lowest coherent bin, interpolated between the coherent bins around the crossing; only
    // coherent bins count. Nothing when no coherent bin lies below the drop.
    std::optional<double> bandwidth() const;
};
