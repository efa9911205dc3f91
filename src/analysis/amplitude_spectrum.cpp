#include "amplitude_spectrum.h"

#include <cmath>

namespace {
// A one-sided density back to the amplitude of the sine that would give it.
double amplitude(double density, const CrossSpectra& spectra, bool single_sided_bin) {
    // Mean |X|^2 of the segments' transforms at this bin; a sine of amplitude a gives
    // |X| = a * window_sum / 2, or a * window_sum at a bin that is its own mirror image.
    const double power = density * spectra.sample_rate * spectra.window_power;
    if (single_sided_bin) return std::sqrt(power) / spectra.window_sum;
    return 2 * std::sqrt(power / 2) / spectra.window_sum;
}
}  // namespace

AmplitudeSpectrum AmplitudeSpectrum::from(const CrossSpectra& spectra) {
    AmplitudeSpectrum result;
    const size_t bins = spectra.frequency.size();
    const size_t last = bins - 1;
    const bool even = spectra.segment_length % 2 == 0;
    for (size_t k = 1; k < bins; ++k) {
        if (!(spectra.p_uu[k] > 0)) continue;
        // The last bin of an even length holds no folded half: its density is not doubled.
        const bool nyquist = even && k == last;
        result.frequency.push_back(spectra.frequency[k]);
        result.amplitude_u.push_back(amplitude(spectra.p_uu[k], spectra, nyquist));
        if (spectra.has_output())
            result.amplitude_y.push_back(amplitude(spectra.p_yy[k], spectra, nyquist));
    }
    return result;
}

std::optional<SpectrumPeak> SpectrumPeak::largest(const std::vector<double>& frequency,
                                                  const std::vector<double>& values) {
    std::optional<SpectrumPeak> best;
    for (size_t k = 0; k < values.size() && k < frequency.size(); ++k) {
        if (!std::isfinite(values[k])) continue;
        if (!best || values[k] > best->value) best = SpectrumPeak{frequency[k], values[k]};
    }
    return best;
}
