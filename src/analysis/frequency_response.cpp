#include "frequency_response.h"

#include <cmath>
#include <stdexcept>

FrequencyResponse FrequencyResponse::from(const CrossSpectra& spectra) {
    if (!spectra.has_output()) throw std::invalid_argument("The spectra have no output");
    FrequencyResponse result;
    // The phase rule runs over the whole grid of bins from 1 on, so that a bin left out breaks
    // a run of coherent bins; then only the bins kept are taken from it.
    const size_t bins = spectra.frequency.size();
    std::vector<double> grid_phase(bins > 1 ? bins - 1 : 0, 0.0);
    std::vector<bool> grid_coherent(grid_phase.size(), false);
    std::vector<size_t> kept;
    for (size_t k = 1; k < bins; ++k) {
        const double p_uu = spectra.p_uu[k];
        const double p_yy = spectra.p_yy[k];
        if (!(p_uu > 0) || !(p_yy > 0)) continue;
        const std::complex<double> h = spectra.p_uy[k] / p_uu;
        const double magnitude = std::abs(h);
        // A bin where u and y share no power at all has no magnitude in decibels.
        if (!(magnitude > 0)) continue;
        const double coherence = std::norm(spectra.p_uy[k]) / (p_uu * p_yy);
        result.frequency.push_back(spectra.frequency[k]);
        result.magnitude_db.push_back(20 * std::log10(magnitude));
        result.coherence.push_back(coherence);
        grid_phase[k - 1] = std::arg(h) * 180 / M_PI;
        grid_coherent[k - 1] = coherence >= MIN_COHERENCE;
        kept.push_back(k - 1);
    }
    const BodePhase phase = BodePhase::from(grid_phase, grid_coherent);
    for (size_t k : kept) {
        result.phase_deg.push_back(phase.phase_deg[k]);
        result.phase_in_run.push_back(phase.in_run[k]);
    }
    return result;
}

std::optional<double> FrequencyResponse::bandwidth() const {
    std::optional<size_t> previous;
    double reference = 0;
    for (size_t k = 0; k < frequency.size(); ++k) {
        if (coherence[k] < MIN_COHERENCE) continue;
        if (!previous) {
            reference = magnitude_db[k];
            previous = k;
            continue;
        }
        const double level = reference - BANDWIDTH_DROP_DB;
        if (magnitude_db[k] <= level) {
            // Linear between the two coherent bins around the crossing.
            const size_t p = *previous;
            const double t = (magnitude_db[p] - level) / (magnitude_db[p] - magnitude_db[k]);
            return frequency[p] + t * (frequency[k] - frequency[p]);
        }
        previous = k;
    }
    return std::nullopt;
}
