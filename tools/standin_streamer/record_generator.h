#pragma once

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "axis_exciter.h"
#include "output_streamer_structure.h"

// Plausible servo data in the output streamer's wire layout. Every axis follows a smooth
// sinusoidal reference; actual position and velocity lag it by a small following error; the
// regulator output, currents and voltages follow the motion; digital bits toggle at distinct
// rates; the time stamp counts records from 0. The sequence is deterministic, so a test can
// regenerate what a client should have received.
class RecordGenerator {
public:
    static constexpr int RECORDS_PER_SECOND = 20000;

    RecordGenerator();

    int record_words() const { return _record_words; }
    std::size_t record_bytes() const {
        return static_cast<std::size_t>(_record_words) *
               OutputStreamerStructure::FIELD_LENGTH_BYTES;
    }
    // Index of the next record, equal to its time stamp.
    std::uint64_t next_record() const { return _record; }

    // Writes the next `count` records (count * record_bytes() bytes) to out.
    void generate(std::size_t count, char* out);
    // Appends the next `count` records to out.
    void append(std::size_t count, std::vector<char>& out);
    // Starts the sequence again at record 0.
    void reset();
    // Moves on by `count` records without writing them.
    void skip(std::size_t count);
    // Axis AxisExciter::AXIS's velocity reference and velocity from the exciter (see there).
    void set_excite(bool excite);

    // Raw index of a key of the record layout; throws std::out_of_range for an unknown key.
    int raw_index(const QString& key) const;

    // Events for triggers, every `period` records from record `period` on (0: none): the input
    // EVENT_INPUT, which then no longer toggles on its own, is high for EVENT_PULSE records,
    // and axis 1's position reference steps by EVENT_STEP, up at odd events and back down at
    // even ones, with the actual position following through a second-order axis.
    void set_event_period(std::uint64_t period);
    std::uint64_t event_period() const { return _event_period; }
    static constexpr std::uint64_t EVENT_PULSE = RECORDS_PER_SECOND / 100;
    static constexpr std::int32_t EVENT_STEP = 100000;
    static inline const QString EVENT_INPUT = QStringLiteral("DIN 1 / Модуль 1");

private:
    struct Oscillator {
        double cos_value, sin_value;  // phase of the reference
        double step_cos, step_sin;    // rotation per record
    };
    struct AxisWords {
        int position = -1, velocity = -1, electrical_angle = -1, i_ref = -1, i_x = -1, i_y = -1,
            u_x_ref = -1, u_y_ref = -1;
        int position_ref, velocity_ref, acceleration_ref;
    };
    struct ToggleBit {
        int word;
        std::uint32_t mask;
        std::uint32_t half_period;
        std::uint32_t left;
    };

    static constexpr int ALL_AXES = InputStreamerStructure::AXES_NUMBER;

    void _fill_record(std::int32_t* words);
    void _add_event(std::int32_t* words);

    OutputStreamerStructure _layout;
    int _record_words;
    int _timestamp, _timestamp_ref;
    std::array<AxisWords, ALL_AXES> _axis_words;
    std::array<double, ALL_AXES> _amplitude, _omega, _lag_cos, _lag_sin;
    std::vector<double> _sine;  // one electrical turn
    std::array<Oscillator, ALL_AXES> _oscillator;
    std::vector<ToggleBit> _toggles;
    std::vector<std::uint32_t> _digital_words;  // current value of each packed word, by raw index
    std::vector<int> _digital_indexes;
    std::uint64_t _record = 0;

    std::uint64_t _event_period = 0;
    int _event_word = -1;
    std::uint32_t _event_mask = 0;
    // State of axis 1's response to the steps: position and velocity, in counts and counts/s.
    double _follow_position = 0, _follow_velocity = 0;
    std::unique_ptr<AxisExciter> _exciter;
};
