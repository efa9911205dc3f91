#include <gtest/gtest.h>

#include <QtEndian>
#include <cmath>
#include <vector>

#include "axis_exciter.h"
#include "frequency_response.h"
#include "record_generator.h"
#include "welch_estimator.h"

namespace {
std::int32_t word_at(const std::vector<char>& bytes, std::size_t record, int index,
                     std::size_t record_bytes) {
    return qFromLittleEndian<std::int32_t>(bytes.data() + record * record_bytes + 4 * index);
}
}  // namespace

TEST(AxisExciter, ChangesOnlyTheExcitedAxisVelocities) {
    RecordGenerator plain, excited;
    excited.set_excite(true);
    const std::size_t records = RecordGenerator::RECORDS_PER_SECOND;
    std::vector<char> a, b;
    plain.append(records, a);
    excited.append(records, b);
    const std::size_t size = plain.record_bytes();
    const int reference = plain.raw_index(QStringLiteral("velocity_ref_%1").arg(AxisExciter::AXIS));
    const int actual = plain.raw_index(QStringLiteral("velocity_%1").arg(AxisExciter::AXIS));
    AxisExciter exciter(RecordGenerator::RECORDS_PER_SECOND);
    for (std::size_t r = 0; r < records; ++r) {
        std::int32_t u = 0, y = 0;
        exciter.step(u, y);
        ASSERT_EQ(word_at(b, r, reference, size), u) << r;
        ASSERT_EQ(word_at(b, r, actual, size), y) << r;
        for (int k = 0; k < plain.record_words(); ++k) {
            if (k == reference || k == actual) continue;
            ASSERT_EQ(word_at(a, r, k, size), word_at(b, r, k, size)) << r << " " << k;
        }
    }
    // A reset starts the chirp again.
    excited.reset();
    std::vector<char> again;
    excited.append(10, again);
    EXPECT_EQ(std::vector<char>(b.begin(), b.begin() + 10 * size), again);
}

TEST(AxisExciter, ResponseShowsTheStatedResonance) {
    AxisExciter exciter(RecordGenerator::RECORDS_PER_SECOND);
    const std::size_t n = 4 * RecordGenerator::RECORDS_PER_SECOND;
    std::vector<std::int32_t> u(n), y(n);
    for (std::size_t k = 0; k < n; ++k) exciter.step(u[k], y[k]);
    const WelchEstimator welch(8192, SpectralWindow::Hann, RecordGenerator::RECORDS_PER_SECOND);
    const FrequencyResponse h = FrequencyResponse::from(welch.estimate(u.data(), y.data(), n));

    const double zeta = AxisExciter::DAMPING, fn = AxisExciter::NATURAL_FREQUENCY_HZ;
    size_t peak = 0;
    for (size_t k = 0; k < h.frequency.size(); ++k) {
        if (h.frequency[k] < 20 || h.frequency[k] > 1500) continue;
        // The chirp and its noise excite the whole band.
        EXPECT_GT(h.coherence[k], 0.9) << h.frequency[k];
        if (h.magnitude_db[k] > h.magnitude_db[peak]) peak = k;
        // The continuous system's gain and phase, with the delay's phase added.
        const double r = h.frequency[k] / fn;
        const double gain_db =
            -10 * std::log10((1 - r * r) * (1 - r * r) + 4 * zeta * zeta * r * r);
        EXPECT_NEAR(h.magnitude_db[k], gain_db, 1.0) << h.frequency[k];
        const double phase =
            -std::atan2(2 * zeta * r, 1 - r * r) * 180 / M_PI -
            360 * h.frequency[k] * AxisExciter::DELAY_RECORDS / RecordGenerator::RECORDS_PER_SECOND;
        EXPECT_NEAR(h.phase_deg[k], phase, 5) << h.frequency[k];
    }
    EXPECT_NEAR(h.frequency[peak], fn * std::sqrt(1 - 2 * zeta * zeta), 0.03 * fn);
}

TEST(AxisExciter, PhaseOverTheChirpBandStaysWithinTheSystemsOwn) {
    // Two seconds, as a user captures them: few segments, so some bins far above the chirp
    // pass the coherence test by chance.
    AxisExciter exciter(RecordGenerator::RECORDS_PER_SECOND);
    const std::size_t n = 2 * RecordGenerator::RECORDS_PER_SECOND;
    std::vector<std::int32_t> u(n), y(n);
    for (std::size_t k = 0; k < n; ++k) exciter.step(u[k], y[k]);
    const WelchEstimator welch(8192, SpectralWindow::Hann, RecordGenerator::RECORDS_PER_SECOND);
    const FrequencyResponse h = FrequencyResponse::from(welch.estimate(u.data(), y.data(), n));

    // Nowhere past the system's own phase at the Nyquist frequency: the resonance's -180 and
    // the delay's half turn a record. Bins off the coherent runs stay wrapped.
    const double lowest = -180.0 - 180.0 * AxisExciter::DELAY_RECORDS;
    size_t in_band = 0;
    for (size_t k = 0; k < h.frequency.size(); ++k) {
        EXPECT_GE(h.phase_deg[k], lowest) << h.frequency[k];
        if (!h.phase_in_run[k]) {
            EXPECT_TRUE(h.phase_deg[k] > -180 && h.phase_deg[k] <= 180) << h.frequency[k];
        }
        if (h.frequency[k] < AxisExciter::CHIRP_START_HZ ||
            h.frequency[k] > AxisExciter::CHIRP_END_HZ)
            continue;
        ++in_band;
        // The resonance's -180 and the delay's -108 at 2 kHz, with room for the estimate.
        EXPECT_GE(h.phase_deg[k], -400) << h.frequency[k];
        EXPECT_LE(h.phase_deg[k], 10) << h.frequency[k];
        if (h.frequency[k] >= 20 && h.frequency[k] <= 1500) {
            EXPECT_TRUE(h.phase_in_run[k]) << h.frequency[k];
        }
    }
    EXPECT_GT(in_band, size_t(700));
}
