/*
 * Estimates auto and cross power spectral densities of one or two series by Welch's method. The
 * constructor fixes the segment length, window and window sums; _estimate cuts the series into
 * half-overlapping segments, removes each segment's mean, windows and transforms it with a cached
 * FFTW real plan into shared scratch buffers, accumulates |U|^2, |Y|^2 and conj(U)Y per bin, then
 * scales the sums into one-sided densities. Without y, only p_uu is filled.
 */
#include "welch_estimator.h"

#include <fftw3.h>

#include <memory>
#include <stdexcept>

#include "fft_plan_cache.h"

namespace {
// Buffers from fftw_alloc are released with fftw_free, the matching FFTW call.
struct FftwFree {
    void operator()(void* p) const { fftw_free(p); }
};
using RealBuffer = std::unique_ptr<double, FftwFree>;
using ComplexBuffer = std::unique_ptr<fftw_complex, FftwFree>;

// Copies one segment with its mean removed and the window applied, then transforms it.
template <typename T>
void transform_segment(const T* samples, const std::vector<double>& window, fftw_plan plan,
                       double* in, fftw_complex* out) {
    const size_t n = window.size();
    double sum = 0;
    for (size_t i = 0; i < n; ++i) sum += static_cast<double>(samples[i]);
    // Removing the mean keeps a constant offset out of the bins near 0 Hz.
    const double mean = sum / static_cast<double>(n);
    for (size_t i = 0; i < n; ++i) in[i] = (static_cast<double>(samples[i]) - mean) * window[i];
    fftw_execute_dft_r2c(plan, in, out);
}
}  // namespace

WelchEstimator::WelchEstimator(int segment_length, SpectralWindow window, double sample_rate)
    : _length(segment_length),
      _sample_rate(sample_rate),
      _window(window_values(window, segment_length)) {
    // Checked after the members are built; below 2 the half step would be 0 and segments_for would
    // divide by it.
    if (segment_length < 2) throw std::invalid_argument("Segment length must be at least 2");
    for (double w : _window) {
        _window_sum += w;
        _window_power += w * w;
    }
}

size_t WelchEstimator::segments_for(size_t n) const {
    const size_t length = static_cast<size_t>(_length);
    const size_t step = length / 2;
    // n = 10, length 4, step 2 gives (10 - 4) / 2 + 1 = 4 segments, starting at 0, 2, 4 and 6.
    return n < length ? 0 : (n - length) / step + 1;
}

CrossSpectra WelchEstimator::estimate(const int32_t* u, const int32_t* y, size_t n) const {
    return _estimate(u, y, n);
}

CrossSpectra WelchEstimator::estimate(const double* u, const double* y, size_t n) const {
    return _estimate(u, y, n);
}

template <typename T>
CrossSpectra WelchEstimator::_estimate(const T* u, const T* y, size_t n) const {
    const size_t segments = segments_for(n);
    if (segments == 0) throw std::invalid_argument("Fewer samples than one segment");
    const size_t length = static_cast<size_t>(_length);
    const size_t step = length / 2;
    // A real transform of length n yields n / 2 + 1 distinct bins, from 0 Hz to the Nyquist
    // frequency.
    const size_t bins = length / 2 + 1;
    const fftw_plan plan = FftPlanCache::real_forward(_length);

    RealBuffer in(fftw_alloc_real(length));
    ComplexBuffer out_u(fftw_alloc_complex(bins));
    ComplexBuffer out_y(fftw_alloc_complex(bins));
    if (!in || !out_u || !out_y) throw std::bad_alloc();

    CrossSpectra result;
    result.sample_rate = _sample_rate;
    result.segment_length = _length;
    result.segments = static_cast<int>(segments);
    result.window_sum = _window_sum;
    result.window_power = _window_power;
    result.p_uu.assign(bins, 0.0);
    if (y) {
        result.p_yy.assign(bins, 0.0);
        result.p_uy.assign(bins, 0.0);
    }
    // Cross sums are kept as separate real and imaginary parts and joined into complex values only
    // when scaled.
    std::vector<double> uy_re(y ? bins : 0, 0.0);
    std::vector<double> uy_im(y ? bins : 0, 0.0);

    for (size_t s = 0; s < segments; ++s) {
        const size_t start = s * step;
        transform_segment(u + start, _window, plan, in.get(), out_u.get());
        const fftw_complex* a = out_u.get();
        double* p_uu = result.p_uu.data();
        for (size_t k = 0; k < bins; ++k) p_uu[k] += a[k][0] * a[k][0] + a[k][1] * a[k][1];
        if (!y) continue;
        transform_segment(y + start, _window, plan, in.get(), out_y.get());
        const fftw_complex* b = out_y.get();
        double* p_yy = result.p_yy.data();
        for (size_t k = 0; k < bins; ++k) {
            p_yy[k] += b[k][0] * b[k][0] + b[k][1] * b[k][1];
            // conj(a) * b
            uy_re[k] += a[k][0] * b[k][0] + a[k][1] * b[k][1];
            uy_im[k] += a[k][0] * b[k][1] - a[k][1] * b[k][0];
        }
    }

    // Density scaling: mean over segments, per hertz of the window's noise bandwidth, with the
    // negative frequencies folded onto the positive ones (all bins but 0 Hz and, for an even
    // length, the last).
    const double scale = 1.0 / (static_cast<double>(segments) * _sample_rate * _window_power);
    result.frequency.resize(bins);
    for (size_t k = 0; k < bins; ++k) {
        // Length 8 gives bins 0 to 4; bins 0 and 4 have no negative-frequency twin and are not
        // doubled, while an odd length doubles its last bin.
        const bool single = k == 0 || (length % 2 == 0 && k == bins - 1);
        const double factor = single ? scale : 2 * scale;
        // Bin k lies at k times the sample rate over the length, e.g. 1000 Hz over 8 samples gives
        // 125 Hz per bin.
        result.frequency[k] = static_cast<double>(k) * _sample_rate / static_cast<double>(length);
        result.p_uu[k] *= factor;
        if (!y) continue;
        result.p_yy[k] *= factor;
        result.p_uy[k] = std::complex<double>(uy_re[k] * factor, uy_im[k] * factor);
    }
    return result;
}
