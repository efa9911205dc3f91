/*
 * Checks FrequencyResponse first against filters whose exact response is known, then against
 * hand-built CrossSpectra. For each filter, Gaussian noise rounded to whole numbers is run through
 * the filter's difference equation and the output is rounded too. The Welch estimate is then
 * compared with the exact response at each bin whose coherence exceeds 0.9: magnitude within 0.5
 * dB, unwrapped phase within 3 degrees. The hand-built cases pin which bins are dropped, how a
 * dropped bin breaks a run of phase unwrapping, how the bandwidth is found, and how unwrap_degrees
 * treats jumps.
 */
#include "frequency_response.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "amplitude_spectrum.h"
#include "welch_estimator.h"

namespace {
constexpr double SAMPLE_RATE = 20000;

// A digital filter b(z) / a(z), a[0] = 1.
struct Filter {
    const char* name;
    std::vector<double> b;
    std::vector<double> a;
    SpectralWindow window;
    int segment_length;

    // Direct form: y[n] is the sum of b[k] x[n-k] minus the sum over k ≥ 1 of a[k] y[n-k]. a[0] is
    // not used, and samples before the start count as zero.
    std::vector<double> apply(const std::vector<double>& x) const {
        std::vector<double> y(x.size(), 0.0);
        for (size_t n = 0; n < x.size(); ++n) {
            double v = 0;
            for (size_t k = 0; k < b.size() && k <= n; ++k) v += b[k] * x[n - k];
            for (size_t k = 1; k < a.size() && k <= n; ++k) v -= a[k] * y[n - k];
            y[n] = v;
        }
        return y;
    }

    std::complex<double> response(double frequency) const {
        // z1 is z^-1 on the unit circle, and the loop sums b and a against its powers. For the
        // delay filter this gives H = 2 z1^3, with magnitude 2 at every frequency.
        const std::complex<double> z1 = std::polar(1.0, -2 * M_PI * frequency / SAMPLE_RATE);
        std::complex<double> num = 0, den = 0, zk = 1;
        for (size_t k = 0; k < std::max(a.size(), b.size()); ++k, zk *= z1) {
            if (k < b.size()) num += b[k] * zk;
            if (k < a.size()) den += a[k] * zk;
        }
        return num / den;
    }
};

// Resonance of unit gain at 0 Hz: poles at radius r and +-300 Hz.
Filter resonance(SpectralWindow window, int segment_length) {
    // The denominator 1 + a1 z^-1 + a2 z^-2 has its poles at r e^{±jw}; the numerator 1 + a1 + a2
    // makes H(1) = 1.
    const double r = 0.98, w = 2 * M_PI * 300 / SAMPLE_RATE;
    const double a1 = -2 * r * std::cos(w), a2 = r * r;
    return Filter{"resonance", {1 + a1 + a2}, {1, a1, a2}, window, segment_length};
}

std::vector<int32_t> rounded(const std::vector<double>& x) {
    std::vector<int32_t> out(x.size());
    for (size_t i = 0; i < x.size(); ++i) out[i] = static_cast<int32_t>(std::lround(x[i]));
    return out;
}

class KnownFilter : public ::testing::TestWithParam<Filter> {};

TEST_P(KnownFilter, MatchesExactResponseWhereCoherent) {
    const Filter& filter = GetParam();
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 10000.0);
    // 2^19 = 524288 samples.
    std::vector<double> x(1 << 19);
    for (double& v : x) v = noise(random);
    // Both as the controller delivers them: whole numbers.
    const std::vector<int32_t> u = rounded(x);
    // The filter is fed the rounded input, so y is its response to exactly the samples the
    // estimator sees.
    const std::vector<int32_t> y = rounded(filter.apply(std::vector<double>(u.begin(), u.end())));

    const WelchEstimator welch(filter.segment_length, filter.window, SAMPLE_RATE);
    const FrequencyResponse h =
        FrequencyResponse::from(welch.estimate(u.data(), y.data(), u.size()));
    ASSERT_GT(h.frequency.size(), size_t(100));

    std::vector<double> exact_phase;
    for (double f : h.frequency) exact_phase.push_back(std::arg(filter.response(f)) * 180 / M_PI);
    // std::arg wraps into one turn; unwrapping across the kept bins lets the exact phase follow
    // the delay filter down past -180.
    exact_phase = unwrap_degrees(exact_phase);
    size_t checked = 0;
    for (size_t k = 0; k < h.frequency.size(); ++k) {
        // Every kept bin must be finite, whether coherent or not.
        ASSERT_TRUE(std::isfinite(h.magnitude_db[k]) && std::isfinite(h.phase_deg[k]));
        if (h.coherence[k] <= 0.9) continue;
        ++checked;
        const double exact_db = 20 * std::log10(std::abs(filter.response(h.frequency[k])));
        EXPECT_NEAR(h.magnitude_db[k], exact_db, 0.5) << filter.name << " at " << h.frequency[k];
        EXPECT_NEAR(h.phase_deg[k], exact_phase[k], 3.0) << filter.name << " at " << h.frequency[k];
    }
    // The filters pass enough power everywhere for most bins to be coherent.
    EXPECT_GT(checked, h.frequency.size() / 2) << filter.name;
}

INSTANTIATE_TEST_SUITE_P(
    Filters, KnownFilter,
    ::testing::Values(resonance(SpectralWindow::Hann, 4096),
                      resonance(SpectralWindow::FlatTop, 8192),
                      // Pure delay of three samples, gain 2: the phase runs through -540 degrees.
                      Filter{"delay", {0, 0, 0, 2}, {1}, SpectralWindow::Hann, 2048},
                      // First-order low pass, about 1.1 kHz.
                      Filter{"low pass", {0.3}, {1, -0.7}, SpectralWindow::Rectangular, 1024}),
    [](const ::testing::TestParamInfo<Filter>& info) { return std::to_string(info.index); });

TEST(FrequencyResponse, LeavesOutBinsWithoutPowerAndZeroHertz) {
    CrossSpectra spectra;
    spectra.sample_rate = SAMPLE_RATE;
    spectra.segment_length = 8;
    spectra.frequency = {0, 2500, 5000, 7500, 10000};
    spectra.p_uu = {4, 0, 1, 1, 1};
    spectra.p_yy = {4, 1, 0, 4, 1};
    spectra.p_uy = {{2, 0}, {0, 0}, {0, 0}, {0, -2}, {0, 0}};
    // Tracing 7500 Hz: p_uy / p_uu = -2j gives magnitude 2, about 6.02 dB, and phase -90.
    // Coherence |p_uy|^2 / (p_uu p_yy) is 4 / 4 = 1.
    const FrequencyResponse h = FrequencyResponse::from(spectra);
    // 0 Hz, no input power, no output power, and no shared power are all left out.
    ASSERT_EQ(h.frequency, std::vector<double>{7500});
    EXPECT_NEAR(h.magnitude_db[0], 20 * std::log10(2.0), 1e-12);
    EXPECT_NEAR(h.phase_deg[0], -90, 1e-12);
    EXPECT_NEAR(h.coherence[0], 1, 1e-12);
}

TEST(FrequencyResponse, BinLeftOutBreaksARunOfCoherentBins) {
    // Eleven coherent bins whose phase falls 50 degrees a bin; bin 4 has no input power.
    CrossSpectra spectra;
    spectra.sample_rate = SAMPLE_RATE;
    spectra.segment_length = 24;
    for (int k = 0; k <= 11; ++k) {
        // Bin k lies at k × 20000 / 24 Hz, with k from 0 to 11. Bin 0 (0 Hz) and bin 4 are
        // dropped, so 10 bins remain.
        spectra.frequency.push_back(k * SAMPLE_RATE / spectra.segment_length);
        spectra.p_uu.push_back(k == 4 ? 0 : 1);
        spectra.p_yy.push_back(1);
        spectra.p_uy.push_back(std::polar(1.0, -50.0 * k * M_PI / 180));
    }
    const FrequencyResponse h = FrequencyResponse::from(spectra);
    ASSERT_EQ(h.frequency.size(), size_t(10));
    // Bins 1 to 3 are too few for a run and stay wrapped; the run from bin 5 starts wrapped.
    EXPECT_EQ(h.phase_in_run,
              std::vector<bool>({false, false, false, true, true, true, true, true, true, true}));
    // Bin 5's phase of -250 wraps to 110, and the run falls from there to -190 at bin 11.
    const std::vector<double> expected = {-50, -100, -150, 110, 60, 10, -40, -90, -140, -190};
    for (size_t k = 0; k < expected.size(); ++k) EXPECT_NEAR(h.phase_deg[k], expected[k], 1e-9);
}

// The reference is the magnitude at the lowest coherent bin, and the bandwidth is where coherent
// bins first fall 3 dB below it, linearly interpolated. In the first case -3 lies halfway between
// -2 at 30 and -4 at 40, giving 35.
TEST(FrequencyResponse, BandwidthFromLowestCoherentBin) {
    struct Case {
        const char* name;
        std::vector<double> magnitude_db;
        std::vector<double> coherence;
        std::optional<double> expected;
    };
    const std::vector<double> frequency = {10, 20, 30, 40, 50};
    const std::vector<Case> cases = {
        {"crossing between bins", {0, -1, -2, -4, -8}, {1, 1, 1, 1, 1}, 35.0},
        {"crossing at a bin", {0, -1, -3, -4, -8}, {1, 1, 1, 1, 1}, 30.0},
        {"reference past incoherent bins",
         {9, 6, 6, 5, 2},
         {0.2, 0.3, 0.9, 0.9, 0.9},
         40.0 + 20.0 / 3},
        {"incoherent dip skipped", {0, -9, -1, -2, -5}, {1, 0.1, 1, 1, 1}, 40.0 + 10.0 / 3},
        {"resonance first, then the fall", {0, 6, 0, -2, -4}, {1, 1, 1, 1, 1}, 45.0},
        {"never falls", {0, 1, -1, -2, -2.5}, {1, 1, 1, 1, 1}, std::nullopt},
        {"nothing coherent", {0, -9, -9, -9, -9}, {0.4, 0.4, 0.4, 0.4, 0.4}, std::nullopt},
    };
    // In the case past incoherent bins the reference is 6 at 30 Hz; 3 lies two thirds of the way
    // from 5 at 40 to 2 at 50, giving 40 + 20/3.
    for (const Case& c : cases) {
        FrequencyResponse h;
        h.frequency = frequency;
        h.magnitude_db = c.magnitude_db;
        h.phase_deg.assign(frequency.size(), 0);
        h.coherence = c.coherence;
        const std::optional<double> bandwidth = h.bandwidth();
        ASSERT_EQ(bandwidth.has_value(), c.expected.has_value()) << c.name;
        if (c.expected) {
            EXPECT_NEAR(*bandwidth, *c.expected, 1e-9) << c.name;
        }
    }
}

TEST(UnwrapDegrees, TakesJumpsAsTurns) {
    // Each step larger than 180 is taken as a turn, so 170 to -170 becomes 190. The step of
    // exactly +180, from -10 to 170, is taken downward, so 350 becomes 170.
    const std::vector<double> unwrapped = unwrap_degrees({170, -170, -10, 170, -179, 179});
    const std::vector<double> expected = {170, 190, 350, 170, 181, 179};
    ASSERT_EQ(unwrapped.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k) EXPECT_NEAR(unwrapped[k], expected[k], 1e-9);
}

}  // namespace
