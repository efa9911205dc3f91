#include "frequency_response.h"

#include <cmath>
#include <stdexcept>

std::vector<double> unwrap_degrees(const std::vector<double>& phases) {
    std::vector<double> result(phases);
    double offset = 0;
    for (size_t k = 1; k < phases.size(); ++k) {
        const double jump = phases[k] - phases[k - 1];
        offset -= 360.0 * std::round(jump / 360.0);
        result[k] = phases[k] + offset;
    }
    return result;
}

FrequencyResponse FrequencyResponse::from(const CrossSpectra& spectra) {
    if (!spectra.has_output()) throw std::invalid_argument("The spectra have no output");
    FrequencyResponse result;
    std::vector<double> wrapped;
    for (size_t k = 1; k < spectra.frequency.size(); ++k) {
        const double p_uu = spectra.p_uu[k];
        const double p_yy = spectra.p_yy[k];
        if (!(p_uu > 0) || !(p_yy > 0)) continue;
        const std::complex<double> h = spectra.p_uy[k] / p_uu;
        const double magnitude = std::abs(h);
        // A bin where u and y share no power at all has no magnitude in decibels.
        if (!(magnitude > 0)) continue;
        result.frequency.push_back(spectra.frequency[k]);
        result.magnitude_db.push_back(20 * std::log10(magnitude));
        wrapped.push_back(std::arg(h) * 180 / M_PI);
        result.coherence.push_back(std::norm(spectra.p_uy[k]) / (p_uu * p_yy));
    }
    result.phase_deg = unwrap_degrees(wrapped);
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
