#pragma once

#include <cstdint>
#include <vector>

// Excitation of one axis for frequency responses: the velocity reference is a logarithmic
// chirp, repeated every sweep, plus a little noise; the actual velocity follows it through a
// known second-order low pass (unit gain at 0 Hz) and a short delay.
class AxisExciter {
public:
    static constexpr int AXIS = 2;
    static constexpr double CHIRP_START_HZ = 5;
    static constexpr double CHIRP_END_HZ = 2000;
    static constexpr double SWEEP_SECONDS = 1;
    static constexpr double NATURAL_FREQUENCY_HZ = 300;
    static constexpr double DAMPING = 0.2;
    static constexpr int DELAY_RECORDS = 3;
    static constexpr double AMPLITUDE = 100000;
    static constexpr double NOISE_AMPLITUDE = 300;

    explicit AxisExciter(double sample_rate);

    // Starts the sequence again.
    void reset();
    // The next record's reference and actual velocity.
    void step(std::int32_t& velocity_ref, std::int32_t& velocity);

private:
    double _sample_rate;
    // Bilinear-transform coefficients of the second-order system, prewarped at its natural
    // frequency so that the resonance lies where it is said to.
    double _b0, _b1, _b2, _a1, _a2;
    double _x1 = 0, _x2 = 0, _y1 = 0, _y2 = 0;
    std::vector<double> _delay;
    std::size_t _delay_at = 0;
    double _phase = 0;
    std::uint64_t _record = 0;
    std::uint32_t _noise = 1;
};
