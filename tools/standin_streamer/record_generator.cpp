/*
 * Builds every record from state that advances one record at a time. For each axis, rotating
 * phasors give the sinusoidal references and the lagged actual motion; currents and voltages come
 * from these through a sine table over the electrical angle. Toggle counters flip the digital
 * bits, and an optional event pulse with its step response, or an optional exciter, overwrite
 * parts of the record. The constructor resolves the layout keys to raw word indexes once, and
 * throws std::out_of_range when a key or the event bit is missing. generate, append and skip all
 * pass through _fill_record, so skipped records and written ones stay in step.
 */
#include "record_generator.h"

#include <QtEndian>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

constexpr double PI = 3.14159265358979323846;
// Actual motion lags the reference by this much: a following error of a few hundred counts.
constexpr double FOLLOWING_LAG_S = 0.0005;
constexpr int POLE_PAIRS = 4;
constexpr int ELECTRICAL_TURN_BITS = 16;
constexpr int ELECTRICAL_TURN = 1 << ELECTRICAL_TURN_BITS;
constexpr int SINE_TABLE_BITS = 12;
constexpr int SINE_TABLE_SIZE = 1 << SINE_TABLE_BITS;
constexpr double CURRENT_PER_ACCELERATION = 1e-4;
constexpr double CURRENT_PER_FOLLOWING_ERROR = 2.0;
constexpr double RESISTANCE = 0.8;
constexpr double BACK_EMF_PER_VELOCITY = 2e-4;
// Phasors drift by rounding; renormalising this often keeps the amplitude exact to ~1e-12.
constexpr std::uint64_t RENORMALISE_EVERY = 1024;
constexpr std::uint32_t PSO_HALF_PERIOD = 10;
constexpr std::uint32_t DOUT_HALF_PERIOD = 1000;
constexpr std::uint32_t DIN_HALF_PERIOD = 400;
constexpr std::uint32_t DIN_HALF_PERIOD_STEP = 37;
// Axis 1's answer to a reference step: natural frequency and damping of its closed loop.
constexpr double STEP_RESPONSE_HZ = 30.0;
constexpr double STEP_RESPONSE_DAMPING = 0.5;

QString axis_key(const char* base, int axis) {
    return QStringLiteral("%1_%2").arg(base).arg(axis);
}

}  // namespace

RecordGenerator::RecordGenerator()
    : _record_words(static_cast<int>(_layout.structure.size())),
      _timestamp(raw_index(QStringLiteral("timestamp"))),
      _timestamp_ref(raw_index(QStringLiteral("timestamp_ref"))),
      _digital_words(_layout.structure.size(), 0) {
    for (int i = 0; i < ALL_AXES; ++i) {
        const int axis = i + 1;
        AxisWords& words = _axis_words[i];
        // Axes beyond the output layout's AXES_NUMBER get only reference words; their other
        // indexes stay -1, which _fill_record checks to skip the actual motion.
        if (axis <= OutputStreamerStructure::AXES_NUMBER) {
            words.position = raw_index(axis_key("position", axis));
            words.velocity = raw_index(axis_key("velocity", axis));
            words.electrical_angle = raw_index(axis_key("electrical_angle", axis));
            words.i_ref = raw_index(axis_key("i_ref", axis));
            words.i_x = raw_index(axis_key("i_x", axis));
            words.i_y = raw_index(axis_key("i_y", axis));
            words.u_x_ref = raw_index(axis_key("u_x_ref", axis));
            words.u_y_ref = raw_index(axis_key("u_y_ref", axis));
        }
        words.position_ref = raw_index(axis_key("position_ref", axis));
        words.velocity_ref = raw_index(axis_key("velocity_ref", axis));
        words.acceleration_ref = raw_index(axis_key("acceleration_ref", axis));
        // Each axis moves at its own pace and stroke, so traces are told apart at a glance.
        _amplitude[i] = 200000.0 + 50000.0 * i;
        // For example, axis 1 runs at 0.25 Hz with a stroke of 200000 counts, and axis 2 at 0.40
        // Hz with 250000.
        _omega[i] = 2.0 * PI * (0.25 + 0.15 * i);
        // The lag is kept as a rotation by ω·0.5 ms, so the actual motion is sin(φ − ωτ) without a
        // second phasor.
        _lag_cos[i] = std::cos(_omega[i] * FOLLOWING_LAG_S);
        _lag_sin[i] = std::sin(_omega[i] * FOLLOWING_LAG_S);
    }
    _sine.resize(SINE_TABLE_SIZE);
    for (int k = 0; k < SINE_TABLE_SIZE; ++k) _sine[k] = std::sin(2.0 * PI * k / SINE_TABLE_SIZE);

    // Every mapped bit of the packed words toggles, each at its own rate.
    std::uint32_t din_half_period = DIN_HALF_PERIOD;
    std::uint32_t dout_half_period = DOUT_HALF_PERIOD;
    // The increment expressions yield the old value and then advance it. DIN bits get half periods
    // of 400, 437, 474 and so on, DOUT bits 1000, 2000, 3000, and PSO 10.
    for (int index = 0; index < _record_words; ++index) {
        const FieldDescriptor& field = _layout.structure[index].second;
        if (!field.has_map()) continue;
        _digital_indexes.push_back(index);
        for (const auto& [bit, descriptor] : field.map) {
            std::uint32_t half_period;
            if (descriptor.name == QStringLiteral("PSO"))
                half_period = PSO_HALF_PERIOD;
            else if (descriptor.group == QStringLiteral("DOUT"))
                half_period = (dout_half_period += DOUT_HALF_PERIOD) - DOUT_HALF_PERIOD;
            else
                half_period = (din_half_period += DIN_HALF_PERIOD_STEP) - DIN_HALF_PERIOD_STEP;
            // left starts at half_period, so a bit flips every half_period records and its full
            // period is twice that.
            _toggles.push_back({index, 1u << bit, half_period, half_period});
            if (descriptor.name == EVENT_INPUT) {
                _event_word = index;
                _event_mask = 1u << bit;
            }
        }
    }
    // Thrown even when events are never used, since the bit is looked up unconditionally.
    if (_event_word < 0) throw std::out_of_range("no bit " + EVENT_INPUT.toStdString());
    reset();
}

void RecordGenerator::set_event_period(std::uint64_t period) {
    _event_period = period;
    reset();
}

int RecordGenerator::raw_index(const QString& key) const {
    for (int index = 0; index < static_cast<int>(_layout.structure.size()); ++index)
        if (_layout.structure[index].first == key) return index;
    throw std::out_of_range("no raw field " + key.toStdString());
}

void RecordGenerator::reset() {
    _record = 0;
    for (int i = 0; i < ALL_AXES; ++i) {
        const double step = _omega[i] / RECORDS_PER_SECOND;
        // Each phasor starts at angle 0 and turns by ω/20000 per record; for axis 1 that is
        // 2π·0.25/20000, about 7.85e-5 rad.
        _oscillator[i] = {1.0, 0.0, std::cos(step), std::sin(step)};
    }
    for (ToggleBit& toggle : _toggles) toggle.left = toggle.half_period;
    std::fill(_digital_words.begin(), _digital_words.end(), 0u);
    _follow_position = _follow_velocity = 0;
    if (_exciter) _exciter->reset();
}

void RecordGenerator::set_excite(bool excite) {
    // A new exciter starts at its own beginning and does not move to the generator's current
    // record; reset() rewinds it along with everything else.
    _exciter = excite ? std::make_unique<AxisExciter>(RECORDS_PER_SECOND) : nullptr;
}

void RecordGenerator::append(std::size_t count, std::vector<char>& out) {
    const std::size_t start = out.size();
    // Existing contents of out are kept, and the new records go after them.
    out.resize(start + count * record_bytes());
    generate(count, out.data() + start);
}

void RecordGenerator::skip(std::size_t count) {
    // Skipping still runs _fill_record for every record, because the phasors, toggles and step
    // response only advance one record at a time.
    std::vector<std::int32_t> words(static_cast<std::size_t>(_record_words));
    for (std::size_t r = 0; r < count; ++r) _fill_record(words.data());
}

void RecordGenerator::generate(std::size_t count, char* out) {
    std::vector<std::int32_t> words(static_cast<std::size_t>(_record_words));
    for (std::size_t r = 0; r < count; ++r) {
        _fill_record(words.data());
        for (std::size_t k = 0; k < words.size(); ++k)
            qToLittleEndian<std::int32_t>(words[k], out + 4 * k);
        out += record_bytes();
    }
}

void RecordGenerator::_fill_record(std::int32_t* words) {
    // Words that no part below writes stay 0.
    std::memset(words, 0, record_bytes());
    words[_timestamp] = static_cast<std::int32_t>(_record);
    words[_timestamp_ref] = static_cast<std::int32_t>(_record);

    for (int i = 0; i < ALL_AXES; ++i) {
        Oscillator& osc = _oscillator[i];
        const double amplitude = _amplitude[i], omega = _omega[i];
        const double s = osc.sin_value, c = osc.cos_value;
        const AxisWords& at = _axis_words[i];
        words[at.position_ref] = static_cast<std::int32_t>(amplitude * s);
        words[at.velocity_ref] = static_cast<std::int32_t>(amplitude * omega * c);
        const double acceleration = -amplitude * omega * omega * s;
        words[at.acceleration_ref] = static_cast<std::int32_t>(acceleration);

        if (at.position >= 0) {
            const double lag_c = _lag_cos[i], lag_s = _lag_sin[i];
            // sin(φ − ωτ) = s·cos ωτ − c·sin ωτ, and the velocity uses the matching cos(φ − ωτ).
            const double position = amplitude * (s * lag_c - c * lag_s);
            const double velocity = amplitude * omega * (c * lag_c + s * lag_s);
            const auto position_word = static_cast<std::int32_t>(position);
            words[at.position] = position_word;
            words[at.velocity] = static_cast<std::int32_t>(velocity);
            // Done in uint32, so negative positions wrap. For example, position −1 gives −4, which
            // is 4294967292 as uint32, and mod 65536 that is 65532.
            const auto electrical = static_cast<std::uint32_t>(position_word * POLE_PAIRS) %
                                    static_cast<std::uint32_t>(ELECTRICAL_TURN);
            words[at.electrical_angle] = static_cast<std::int32_t>(electrical);
            // A shift by 4 bits maps the 16-bit angle onto the 4096-entry table; 65532 becomes
            // 4095.
            const std::uint32_t phase = electrical >> (ELECTRICAL_TURN_BITS - SINE_TABLE_BITS);
            const double current = CURRENT_PER_ACCELERATION * acceleration +
                                   CURRENT_PER_FOLLOWING_ERROR * (amplitude * s - position);
            words[at.i_ref] = static_cast<std::int32_t>(current);
            const double e_s = _sine[phase];
            // A cosine from the same table, a quarter turn (1024 entries) ahead of the sine.
            const double e_c = _sine[(phase + SINE_TABLE_SIZE / 4) % SINE_TABLE_SIZE];
            words[at.i_x] = static_cast<std::int32_t>(current * e_c);
            words[at.i_y] = static_cast<std::int32_t>(current * e_s);
            const double voltage = RESISTANCE * current + BACK_EMF_PER_VELOCITY * velocity;
            words[at.u_x_ref] = static_cast<std::int32_t>(-voltage * e_s);
            words[at.u_y_ref] = static_cast<std::int32_t>(voltage * e_c);
        }

        osc.cos_value = c * osc.step_cos - s * osc.step_sin;
        osc.sin_value = s * osc.step_cos + c * osc.step_sin;
        // Keyed on the record index, so renormalisation falls on the same records whether the
        // generator reached them by generate or by skip.
        if ((_record + 1) % RENORMALISE_EVERY == 0) {
            const double norm = std::hypot(osc.cos_value, osc.sin_value);
            osc.cos_value /= norm;
            osc.sin_value /= norm;
        }
    }

    if (_exciter) {
        const AxisWords& at = _axis_words[AxisExciter::AXIS - 1];
        // Overwrites the sinusoidal velocity reference and velocity of the exciter's axis written
        // above.
        _exciter->step(words[at.velocity_ref], words[at.velocity]);
    }

    for (ToggleBit& toggle : _toggles) {
        // While events are on, the event bit is left out of toggling; reset has cleared it, so
        // only _add_event's pulse sets it.
        if (_event_period && toggle.word == _event_word && toggle.mask == _event_mask) continue;
        if (--toggle.left == 0) {
            _digital_words[toggle.word] ^= toggle.mask;
            toggle.left = toggle.half_period;
        }
    }
    // Copied after this record's flips, so each record shows the state after its own toggles.
    for (int index : _digital_indexes)
        words[index] = static_cast<std::int32_t>(_digital_words[index]);
    if (_event_period) _add_event(words);
    ++_record;
}

void RecordGenerator::_add_event(std::int32_t* words) {
    // With a period of 10000 records, records 0–9999 have no event. Records 10000–10199 carry the
    // pulse (EVENT_PULSE = 200), and event 1 is odd, so the reference steps up by 100000. From
    // record 20000 on, event 2 brings it back to 0.
    const std::uint64_t events = _record / _event_period;
    const bool pulse = events > 0 && _record % _event_period < EVENT_PULSE;
    if (pulse) words[_event_word] |= static_cast<std::int32_t>(_event_mask);
    const double step = events % 2 == 1 ? EVENT_STEP : 0;
    const AxisWords& axis = _axis_words[0];
    words[axis.position_ref] += static_cast<std::int32_t>(step);
    // The values added are the response before this record's update, so the actual motion trails
    // the reference step by one record.
    words[axis.position] += static_cast<std::int32_t>(std::lround(_follow_position));
    words[axis.velocity] += static_cast<std::int32_t>(std::lround(_follow_velocity));
    // Semi-implicit Euler steps of the closed loop, one per record.
    const double omega = 2.0 * PI * STEP_RESPONSE_HZ;
    const double dt = 1.0 / RECORDS_PER_SECOND;
    const double acceleration = omega * omega * (step - _follow_position) -
                                2.0 * STEP_RESPONSE_DAMPING * omega * _follow_velocity;
    _follow_velocity += acceleration * dt;
    _follow_position += _follow_velocity * dt;
}
