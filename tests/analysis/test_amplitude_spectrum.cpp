/*
 * Tests the amplitude spectrum built from WelchEstimator output, the estimator's segment count,
 * and series_problem. The sine tests make 300000 whole-number samples of a sine riding on 5000,
 * with a seeded random start phase, and estimate the input alone. The largest peak must lie within
 * half a bin of the sine's frequency and read its amplitude within the case's tolerance.
 */
#include "amplitude_spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "series_check.h"
#include "welch_estimator.h"

namespace {
constexpr double SAMPLE_RATE = 20000;

struct SineCase {
    SpectralWindow window;
    int segment_length;
    double frequency;
    double amplitude;
    // Allowed relative error of the amplitude read at the peak.
    double tolerance;
};

class SineAmplitude : public ::testing::TestWithParam<SineCase> {};

TEST_P(SineAmplitude, PeakReadsTheAmplitudeAtTheRightBin) {
    const SineCase& c = GetParam();
    // A fixed seed gives the same start phase on every run.
    std::mt19937 random(3);
    std::uniform_real_distribution<double> phase(0, 2 * M_PI);
    const double start = phase(random);
    std::vector<int32_t> u(300000);
    for (size_t i = 0; i < u.size(); ++i) {
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        u[i] = static_cast<int32_t>(
            std::lround(5000 + c.amplitude * std::sin(2 * M_PI * c.frequency * t + start)));
    }
    const WelchEstimator welch(c.segment_length, c.window, SAMPLE_RATE);
    const AmplitudeSpectrum spectrum =
        AmplitudeSpectrum::from(welch.estimate(u.data(), nullptr, u.size()));
    EXPECT_TRUE(spectrum.amplitude_y.empty());
    const auto peak = SpectrumPeak::largest(spectrum.frequency, spectrum.amplitude_u);
    ASSERT_TRUE(peak.has_value());
    // Bin width: for 8192 points it is 20000 / 8192, about 2.44 Hz, so the peak may be up to about
    // 1.22 Hz away.
    const double bin = SAMPLE_RATE / c.segment_length;
    EXPECT_LE(std::abs(peak->frequency - c.frequency), bin / 2 + 1e-9);
    EXPECT_NEAR(peak->value, c.amplitude, c.tolerance * c.amplitude);
}

INSTANTIATE_TEST_SUITE_P(Sines, SineAmplitude,
                         ::testing::Values(
                             // Flat top: within 1 % wherever the sine falls between bins.
                             SineCase{SpectralWindow::FlatTop, 8192, 1234.5, 1000, 0.01},
                             SineCase{SpectralWindow::FlatTop, 8192,
                                      1000 * 20000.0 / 8192 + 20000.0 / 8192 / 2, 250, 0.01},
                             SineCase{SpectralWindow::FlatTop, 1024, 5000, 70000, 0.01},
                             // Hann reads a sine exactly on a bin too.
                             SineCase{SpectralWindow::Hann, 2048, 100 * 20000.0 / 2048, 3000, 0.01},
                             SineCase{SpectralWindow::Rectangular, 4096, 256 * 20000.0 / 4096, 3000,
                                      0.01}));

TEST(AmplitudeSpectrum, BinOwnMirrorImageReadsTheAmplitudeToo) {
    // The last bin of an even length: a cosine at half the sample rate.
    std::vector<int32_t> u(4096);
    // Alternating ±700 is a cosine at 10000 Hz; with 1024 points the last bin, 512, sits exactly
    // there.
    for (size_t i = 0; i < u.size(); ++i) u[i] = (i % 2 ? -700 : 700);
    const WelchEstimator welch(1024, SpectralWindow::Rectangular, SAMPLE_RATE);
    const AmplitudeSpectrum spectrum =
        AmplitudeSpectrum::from(welch.estimate(u.data(), nullptr, u.size()));
    ASSERT_FALSE(spectrum.frequency.empty());
    EXPECT_DOUBLE_EQ(spectrum.frequency.back(), SAMPLE_RATE / 2);
    EXPECT_NEAR(spectrum.amplitude_u.back(), 700, 1e-6);
}

// With half overlap a 1024-point segment starts every 512 samples, so n samples give (n - 1024) /
// 512 + 1 segments. For 2200000 that is 2198976 / 512, or 4294 whole steps, plus one: 4295.
TEST(WelchEstimator, SegmentsOverlapByHalfAndNeedOneWhole) {
    const WelchEstimator welch(1024, SpectralWindow::Hann, SAMPLE_RATE);
    EXPECT_EQ(welch.segments_for(1023), 0u);
    EXPECT_EQ(welch.segments_for(1024), 1u);
    EXPECT_EQ(welch.segments_for(1535), 1u);
    EXPECT_EQ(welch.segments_for(1536), 2u);
    EXPECT_EQ(welch.segments_for(2200000), 4295u);
    std::vector<int32_t> u(1023, 1);
    // Fewer samples than one segment make estimate throw.
    EXPECT_THROW(welch.estimate(u.data(), nullptr, u.size()), std::invalid_argument);
}

// series_problem takes segment length 4 and whether a response is wanted. A constant output blocks
// a response but not a spectrum, and a missing output is no problem for a spectrum.
TEST(SeriesProblem, NamesWhyNothingCanBeComputed) {
    struct Case {
        const char* name;
        std::vector<int32_t> u;
        std::vector<int32_t> y;
        bool response;
        std::optional<std::string> expected;
    };
    const std::vector<int32_t> ramp = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<int32_t> flat(8, -3);
    const std::vector<Case> cases = {
        {"too short",
         {1, 2, 3},
         {1, 2, 3},
         true,
         std::string("Мало отсчётов: есть 3, для одного сегмента нужно 4")},
        {"constant input", flat, ramp, true, std::string("Расчёт невозможен: вход постоянен")},
        {"constant output", ramp, flat, true, std::string("Расчёт невозможен: выход постоянен")},
        {"constant output in a spectrum", ramp, flat, false, std::nullopt},
        {"no output in a spectrum", ramp, {}, false, std::nullopt},
        {"both varying", ramp, ramp, true, std::nullopt},
    };
    for (const Case& c : cases) {
        // An empty output vector is passed as a null pointer, as for an input-only estimate.
        const int32_t* y = c.y.empty() ? nullptr : c.y.data();
        EXPECT_EQ(series_problem(c.u.data(), y, c.u.size(), 4, c.response), c.expected) << c.name;
    }
}

}  // namespace
