/*
 * Produces one axis's excitation record by record. step advances a logarithmic chirp phase and
 * adds repeatable noise. It runs the sum through a prewarped bilinear second-order filter and then
 * a ring-buffer delay, and returns both values rounded. The constructor derives the filter
 * coefficients from the sample rate and then calls reset. reset returns the phase, record count,
 * noise state, filter history and delay line to their start, so a new exciter and a reset one give
 * the same sequence.
 */
#include "axis_exciter.h"

#include <cmath>

namespace {
constexpr double PI = 3.14159265358979323846;
}

AxisExciter::AxisExciter(double sample_rate) : _sample_rate(sample_rate) {
    const double wn = 2 * PI * NATURAL_FREQUENCY_HZ;
    // s -> k (1 - z^-1) / (1 + z^-1), k chosen so that wn maps onto itself.
    const double k = wn / std::tan(wn / (2 * sample_rate));
    const double k2 = k * k, w2 = wn * wn, d = 2 * DAMPING * wn * k;
    const double a0 = k2 + d + w2;
    // At z = 1 the numerator sums to 4·w2/a0 and 1 + a1 + a2 also comes to 4·w2/a0, so the gain at
    // 0 Hz is exactly 1.
    _b0 = w2 / a0;
    _b1 = 2 * w2 / a0;
    _b2 = w2 / a0;
    _a1 = (2 * w2 - 2 * k2) / a0;
    _a2 = (k2 - d + w2) / a0;
    reset();
}

void AxisExciter::reset() {
    _x1 = _x2 = _y1 = _y2 = 0;
    // With DELAY_RECORDS + 1 = 4 slots, step writes slot n and then reads slot n+1, which was
    // written three steps earlier.
    _delay.assign(DELAY_RECORDS + 1, 0.0);
    _delay_at = 0;
    _phase = 0;
    _record = 0;
    _noise = 1;
}

void AxisExciter::step(std::int32_t& velocity_ref, std::int32_t& velocity) {
    const std::uint64_t sweep = static_cast<std::uint64_t>(SWEEP_SECONDS * _sample_rate);
    // At 20000 records/s one sweep is 20000 records; t restarts at 0 each sweep, so the frequency
    // climbs from 5 Hz to 2000 Hz exponentially and then jumps back.
    const double t = static_cast<double>(_record % sweep) / _sample_rate;
    const double frequency =
        CHIRP_START_HZ * std::pow(CHIRP_END_HZ / CHIRP_START_HZ, t / SWEEP_SECONDS);
    // A small linear congruential generator: the same noise on every run.
    _noise = _noise * 1664525u + 1013904223u;
    // The top 24 bits of the state, scaled into [-1, 1), give noise of at most ±300.
    const double noise = NOISE_AMPLITUDE * (static_cast<double>(_noise >> 8) / (1u << 24) * 2 - 1);
    const double u = AMPLITUDE * std::sin(_phase) + noise;
    // fmod keeps the phase within [0, 2π), so it does not lose precision over long runs.
    _phase = std::fmod(_phase + 2 * PI * frequency / _sample_rate, 2 * PI);

    const double y = _b0 * u + _b1 * _x1 + _b2 * _x2 - _a1 * _y1 - _a2 * _y2;
    _x2 = _x1;
    _x1 = u;
    _y2 = _y1;
    _y1 = y;
    // The system's output reaches the measurement DELAY_RECORDS records later.
    _delay[_delay_at] = y;
    _delay_at = (_delay_at + 1) % _delay.size();
    const double delayed = _delay[_delay_at];

    velocity_ref = static_cast<std::int32_t>(std::lround(u));
    velocity = static_cast<std::int32_t>(std::lround(delayed));
    ++_record;
}
