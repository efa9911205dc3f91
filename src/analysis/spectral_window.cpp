/*
 * Builds window values as alternating-sign sums of cosines over one period of n points.
 */
#include "spectral_window.h"

#include <cmath>

std::vector<double> window_values(SpectralWindow window, int n) {
    // All ones is already the rectangular window; a non-positive n yields an empty vector.
    std::vector<double> values(static_cast<size_t>(n > 0 ? n : 0), 1.0);
    if (window == SpectralWindow::Rectangular) return values;
    // Sums of cosines; the flat top's terms keep a sine's amplitude within 0.01 dB anywhere
    // between two bins.
    static const std::vector<double> HANN = {0.5, 0.5};
    static const std::vector<double> FLAT_TOP = {0.21557895, 0.41663158, 0.277263158, 0.083578947,
                                                 0.006947368};
    const std::vector<double>& terms = window == SpectralWindow::Hann ? HANN : FLAT_TOP;
    for (int i = 0; i < n; ++i) {
        const double phase = 2 * M_PI * i / n;
        double value = 0;
        double sign = 1;
        // Hann with n = 4: 0.5 - 0.5 cos(phase) gives 0, 0.5, 1, 0.5.
        for (size_t k = 0; k < terms.size(); ++k, sign = -sign)
            value += sign * terms[k] * std::cos(phase * static_cast<double>(k));
        values[static_cast<size_t>(i)] = value;
    }
    return values;
}
