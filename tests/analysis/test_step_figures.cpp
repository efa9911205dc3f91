#include "step_figures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace {

constexpr double RATE = 20000;
constexpr double DT = 1 / RATE;

struct Sampled {
    std::vector<double> times;
    std::vector<double> values;
};

// f sampled at RATE over [0, duration]; the step starts at index `lead` (t = 0 there).
Sampled sample(const std::function<double(double)>& f, double duration, int lead = 0) {
    Sampled s;
    const int n = static_cast<int>(std::lround(duration * RATE)) + 1;
    for (int k = -lead; k < n; ++k) {
        const double t = k * DT;
        s.times.push_back(t);
        s.values.push_back(k < 0 ? f(0) : f(t));
    }
    return s;
}

StepFigures figures(const Sampled& s, size_t a, size_t b, double scale = 1.0) {
    return StepFigures::of(s.values.data(), s.times.data(), s.times.size(), a, b, scale);
}

// Second-order system, unit step: overshoot and peak time are known in closed form.
struct SecondOrderRow {
    double zeta;
    double natural_hz;
};

class SecondOrderStep : public ::testing::TestWithParam<SecondOrderRow> {};

TEST_P(SecondOrderStep, OvershootAndPeakTimeAsTheory) {
    const double zeta = GetParam().zeta;
    const double wn = 2 * M_PI * GetParam().natural_hz;
    const double wd = wn * std::sqrt(1 - zeta * zeta);
    const double phase = std::acos(zeta);
    const auto response = [&](double t) {
        return 1 - std::exp(-zeta * wn * t) / std::sqrt(1 - zeta * zeta) * std::sin(wd * t + phase);
    };
    // Long enough for the tail to have settled far below the figures' precision.
    const double duration = 20 / (zeta * wn);
    const Sampled s = sample(response, duration);
    const StepFigures f = figures(s, 0, s.times.size() - 1);

    ASSERT_TRUE(f.overshoot && f.peak_time && f.rise_time && f.settling_time);
    const double overshoot = 100 * std::exp(-M_PI * zeta / std::sqrt(1 - zeta * zeta));
    EXPECT_NEAR(*f.overshoot, overshoot, 0.01);
    EXPECT_NEAR(*f.peak_time, M_PI / wd, DT);
    EXPECT_LT(*f.rise_time, *f.peak_time);
    EXPECT_GT(*f.settling_time, *f.peak_time);
}

INSTANTIATE_TEST_SUITE_P(Table, SecondOrderStep,
                         ::testing::Values(SecondOrderRow{0.2, 5}, SecondOrderRow{0.5, 20},
                                           SecondOrderRow{0.7, 50}));

// First-order step y = y0 + h (1 - exp(-t/tau)) as integer samples with a multiplier:
// rise 10-90 % = tau ln 9, 2 % settling = tau ln 50, no overshoot.
struct FirstOrderRow {
    const char* name;
    double initial;
    double height;
    double scale;
    int lead;  // samples before the step; A sits on the step's start
};

class FirstOrderStep : public ::testing::TestWithParam<FirstOrderRow> {};

TEST_P(FirstOrderStep, RiseAndSettlingAsTheory) {
    const FirstOrderRow& row = GetParam();
    constexpr double TAU = 0.01;
    const Sampled exact =
        sample([&](double t) { return row.initial + row.height * (1 - std::exp(-t / TAU)); }, 0.3,
               row.lead);
    std::vector<int32_t> raw;
    for (double v : exact.values) raw.push_back(static_cast<int32_t>(std::lround(v)));
    const size_t a = static_cast<size_t>(row.lead);
    const StepFigures f =
        StepFigures::of(raw.data(), exact.times.data(), raw.size(), a, raw.size() - 1, row.scale);

    ASSERT_TRUE(f.rise_time && f.settling_time && f.overshoot);
    EXPECT_NEAR(*f.rise_time, TAU * std::log(9.0), DT);
    EXPECT_NEAR(*f.settling_time, TAU * std::log(50.0), DT);
    EXPECT_EQ(*f.overshoot, 0);
    EXPECT_FALSE(f.peak_time);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FirstOrderStep,
    ::testing::Values(FirstOrderRow{"rising", 0, 100000, 0.001, 0},
                      FirstOrderRow{"falling", 5000, -300000, 1.0, 0},
                      FirstOrderRow{"negative_multiplier", -2000, 200000, -0.5, 0},
                      FirstOrderRow{"step_after_lead", 300, 100000, 1.0, 400}),
    [](const ::testing::TestParamInfo<FirstOrderRow>& info) { return info.param.name; });

TEST(StepFigures, NoFiguresWithoutAStep) {
    const Sampled flat = sample([](double) { return 7.0; }, 0.01);
    const Sampled rising = sample([](double t) { return t; }, 0.01);
    const size_t last = flat.times.size() - 1;
    struct Case {
        const char* what;
        const Sampled* s;
        size_t a;
        size_t b;
        double scale;
    };
    for (const Case& c :
         {Case{"final equals initial", &flat, 0, last, 1.0},
          Case{"B before A", &rising, last, 0, 1.0}, Case{"B at A", &rising, 5, 5, 1.0},
          Case{"B beyond the series", &rising, 0, last + 1, 1.0},
          Case{"zero multiplier", &rising, 0, last, 0.0}}) {
        const StepFigures f = figures(*c.s, c.a, c.b, c.scale);
        EXPECT_FALSE(f.rise_time) << c.what;
        EXPECT_FALSE(f.overshoot) << c.what;
        EXPECT_FALSE(f.peak_time) << c.what;
        EXPECT_FALSE(f.settling_time) << c.what;
    }
}

TEST(StepFigures, StillRingingAtBNeverSettles) {
    // A step to 1 with a sustained 10 % ripple of ten samples a period, whose last sample is at a
    // crest: the last 2 % (40 samples) span whole periods, so the final value is 1.
    const double duration = 0.1;
    const auto ringing = [&](double t) {
        return t == 0 ? 0.0 : 1 + 0.1 * std::cos(2 * M_PI * 2000 * (t - duration));
    };
    const Sampled s = sample(ringing, duration);
    const StepFigures f = figures(s, 0, s.times.size() - 1);
    EXPECT_FALSE(f.settling_time);
    EXPECT_TRUE(f.rise_time);
}

TEST(StepFigures, FinalValueIsTheMeanOfTheLastTwoPerCent) {
    // 100 samples from A to B: the last two are the final value's; both differ from the rest.
    std::vector<double> times(100);
    std::vector<double> values(100, 4.0);
    for (size_t k = 0; k < times.size(); ++k) times[k] = static_cast<double>(k);
    values[0] = 0;
    values[98] = 3;
    values[99] = 5;
    const StepFigures f = StepFigures::of(values.data(), times.data(), 100, 0, 99, 1.0);
    // Final value (3 + 5) / 2 = 4: the last sample is 25 % beyond it, and nothing else is.
    ASSERT_TRUE(f.overshoot && f.peak_time);
    EXPECT_DOUBLE_EQ(*f.overshoot, 25);
    EXPECT_DOUBLE_EQ(*f.peak_time, 99);
}

}  // namespace
