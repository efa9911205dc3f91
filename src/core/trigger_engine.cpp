/*
 * Finds trigger events in a stream of sample blocks and cuts fixed-length frames around them. The
 * caller fills the buffers from next_block, one column of _segment_length values per field, then
 * calls block_done. block_done advances _blocks and then continues a capture, searches the new
 * block, or in Auto mode emits a free-running frame. The ring keeps num_blocks + 1 blocks, so a
 * record is addressed by its absolute index, block * _segment_length + offset, and any record from
 * _oldest_record onward can still be read. configure must run before blocks arrive, and _set_state
 * stores the result in the atomic _state.
 */
#include "trigger_engine.h"

#include <algorithm>
#include <cstring>

TriggerEngine::TriggerEngine(int num_fields, int segment_length)
    : _num_fields(num_fields),
      _segment_length(segment_length),
      _destinations(static_cast<std::size_t>(num_fields), nullptr) {}

// position is a percentage of the frame, clamped to 0..100 and multiplied in 64 bits. The result
// is capped at frame_length - 1 so that 100% still lands on a record: with a 1000-record frame, 25
// gives 250 and 100 gives 999.
int TriggerEngine::trigger_record(int position, int frame_length) {
    if (frame_length <= 0) return 0;
    const std::int64_t j = std::int64_t{std::clamp(position, 0, 100)} * frame_length / 100;
    return static_cast<int>(std::min<std::int64_t>(j, frame_length - 1));
}

void TriggerEngine::configure(const TriggerSettings& settings, int num_blocks) {
    _settings = settings;
    if (!on()) {
        // Off: the free-running scope needs no history, so its memory goes back.
        std::vector<std::vector<qint32>>().swap(_ring);
        _blocks = 0;
        _num_blocks = num_blocks;
        _capturing = _stopped = _auto_free = false;
        _set_state();
        return;
    }
    // The ring is rebuilt only on a new block count or on first use. Otherwise a reconfigure keeps
    // the history.
    if (num_blocks != _num_blocks || _ring.empty()) {
        // The trigger's frame may start up to one frame before the block it is found in.
        std::vector<std::vector<qint32>>().swap(_ring);
        _ring.resize(static_cast<std::size_t>(std::max(num_blocks, 0) + 1));
        _blocks = 0;
    }
    _num_blocks = num_blocks;
    // The frame length in records: 4 blocks of 256 give 1024.
    _frame_length = std::int64_t{std::max(num_blocks, 0)} * _segment_length;
    _trigger_record = trigger_record(settings.position, static_cast<int>(_frame_length));
    // Each configure re-arms, which drops a capture in progress and releases a stopped Single.
    _arm();
}

void TriggerEngine::begin_connection() {
    // A frame being assembled is dropped with the frame buffer's frame in progress; a stopped
    // Single stays stopped.
    _blocks = 0;
    _capturing = false;
    _search_from = 0;
    _armed_since = 0;
    _free_blocks = 0;
    _set_state();
}

void TriggerEngine::_arm() {
    _capturing = _stopped = _auto_free = false;
    // The search starts at the next block to arrive; the records already held serve only as
    // pre-trigger history.
    _search_from = _blocks * _segment_length;
    _armed_since = _search_from;
    _free_blocks = 0;
    _set_state();
}

void TriggerEngine::_set_state() {
    TriggerState state = TriggerState::Waiting;
    // Checked in priority order: Off, Stopped, Capturing, Auto, Filling, and otherwise Waiting.
    if (!on())
        state = TriggerState::Off;
    else if (_stopped)
        state = TriggerState::Stopped;
    else if (_capturing)
        state = TriggerState::Capturing;
    else if (_auto_free)
        state = TriggerState::Auto;
    else if (_blocks * _segment_length - _oldest_record() < _trigger_record)
        // Too little stream held for a trigger's frame to begin in it: _search passes over
        // triggers until it is.
        state = TriggerState::Filling;
    // A relaxed store: only the state value itself is published.
    _state.store(state, std::memory_order_relaxed);
}

std::size_t TriggerEngine::history_bytes() const {
    std::size_t bytes = 0;
    // Counts capacity, so a slot not yet filled adds nothing.
    for (const auto& slot : _ring) bytes += slot.capacity() * sizeof(qint32);
    return bytes;
}

qint32* const* TriggerEngine::next_block() {
    // _blocks modulo the ring size picks the slot of the oldest held block, which the new block
    // overwrites.
    std::vector<qint32>& slot = _ring[static_cast<std::size_t>(_blocks) % _ring.size()];
    // Buffers are made as the history first fills, then recycled.
    if (slot.empty()) slot.resize(static_cast<std::size_t>(_num_fields) * _segment_length);
    for (int f = 0; f < _num_fields; ++f)
        _destinations[static_cast<std::size_t>(f)] =
            slot.data() + static_cast<std::size_t>(f) * _segment_length;
    return _destinations.data();
}

// block must still be held: from the oldest held block up to _blocks - 1.
const qint32* TriggerEngine::_column(std::int64_t block, int field) const {
    const std::vector<qint32>& slot = _ring[static_cast<std::size_t>(block) % _ring.size()];
    return slot.data() + std::size_t(field) * _segment_length;
}

std::int64_t TriggerEngine::_value(std::int64_t record) const {
    const std::int64_t block = record / _segment_length;
    const std::size_t i = static_cast<std::size_t>(record % _segment_length);
    return TriggerSearch::watched(
        _column(block, _settings.source),
        _settings.reference >= 0 ? _column(block, _settings.reference) : nullptr, i);
}

// With a ring of 5 and 12 blocks received, 5 are held and the oldest record is 7 *
// _segment_length.
std::int64_t TriggerEngine::_oldest_record() const {
    const std::int64_t held = std::min<std::int64_t>(_blocks, std::int64_t(_ring.size()));
    return (_blocks - held) * _segment_length;
}

// Copies block by block because each field's column lies in a separate block buffer. _copied is
// counted from _frame_start, not from `from`.
void TriggerEngine::_copy(TriggerFrameSink& sink, std::int64_t from, std::int64_t to) {
    while (from < to) {
        const std::int64_t block = from / _segment_length;
        const std::int64_t offset = from - block * _segment_length;
        const std::int64_t count = std::min(to - from, _segment_length - offset);
        qint32* const* out = sink.append_records(static_cast<int>(count));
        for (int f = 0; f < _num_fields; ++f) {
            std::memcpy(out[f], _column(block, f) + offset,
                        static_cast<std::size_t>(count) * sizeof(qint32));
        }
        from += count;
    }
    _copied = to - _frame_start;
}

void TriggerEngine::block_done(TriggerFrameSink& sink) {
    ++_blocks;
    const std::int64_t block_end = _blocks * _segment_length;
    // With no frame length, or while Single is stopped, blocks are only counted.
    if (_frame_length <= 0 || _stopped) return;
    if (_capturing) {
        _copy(sink, _frame_start + _copied, std::min(_frame_start + _frame_length, block_end));
        if (_copied == _frame_length) _finish_capture(sink);
    }
    // A capture finished above lets the same block be searched again for the next trigger. A
    // negative source means there is no field to watch.
    if (!_capturing && !_stopped && _settings.source >= 0) _search(sink, block_end);
    if (!_capturing && !_stopped && _settings.source >= 0 && _settings.mode == TriggerMode::Auto)
        _auto_step(sink, block_end);
    _set_state();
}

void TriggerEngine::_search(TriggerFrameSink& sink, std::int64_t block_end) {
    const std::int64_t block_start = block_end - _segment_length;
    const qint32* source = _column(_blocks - 1, _settings.source);
    const qint32* reference =
        _settings.reference >= 0 ? _column(_blocks - 1, _settings.reference) : nullptr;
    // Skips records already searched and those still inside the holdoff.
    std::int64_t from = std::max(_search_from, block_start);
    while (!_capturing && !_stopped && from < block_end) {
        std::optional<std::int64_t> previous;
        // The sample before `from`, possibly in the previous block, lets a crossing on the block's
        // first record be found. It is absent when history does not reach back that far.
        if (from - 1 >= _oldest_record()) previous = _value(from - 1);
        const auto found =
            TriggerSearch::find(_settings.condition, _settings.level, source, reference,
                                static_cast<std::size_t>(from - block_start),
                                static_cast<std::size_t>(_segment_length), previous);
        if (!found) break;
        const std::int64_t trigger = block_start + std::int64_t(*found);
        from = trigger + 1;
        // A trigger without its whole pre-trigger history (just after a new connection) is
        // passed over: every frame shown is complete.
        if (trigger - _trigger_record < _oldest_record()) continue;
        _capturing = true;
        _auto_free = false;
        // The frame begins _trigger_record records before the trigger, so the trigger sits at that
        // offset within the frame.
        _frame_start = trigger - _trigger_record;
        sink.restart_frame();
        _copy(sink, _frame_start, std::min(_frame_start + _frame_length, block_end));
        if (_copied == _frame_length) {
            _finish_capture(sink);
            // A frame that ended inside this block moved _search_from past itself, so the search
            // resumes after the holdoff.
            from = std::max(from, _search_from);
        }
    }
    // Records up to this block's end have been searched and are not scanned again.
    _search_from = std::max(_search_from, block_end);
}

void TriggerEngine::_finish_capture(TriggerFrameSink& sink) {
    _capturing = false;
    // publish_frame's result says whether the frame was shown.
    const bool shown = sink.publish_frame(_trigger_record);
    // Single stops on a frame the user sees; with publishing off it waits for the next.
    if (_settings.mode == TriggerMode::Single && shown) _stopped = true;
    // Holdoff: the next trigger is looked for after the frame.
    _search_from = _frame_start + _frame_length;
    _armed_since = _search_from;
    _free_blocks = 0;
}

void TriggerEngine::_auto_step(TriggerFrameSink& sink, std::int64_t block_end) {
    // Auto waits for one full frame length of stream since arming without a trigger.
    if (block_end - _armed_since < _frame_length) return;
    // While free-running, it emits a new frame every _num_blocks blocks, which is once per frame
    // length.
    if (_auto_free && ++_free_blocks < _num_blocks) return;
    // No trigger for one display time of stream: the last display time, free-running.
    if (block_end - _frame_length < _oldest_record()) return;
    _auto_free = true;
    _free_blocks = 0;
    sink.restart_frame();
    _frame_start = block_end - _frame_length;
    _copy(sink, _frame_start, block_end);
    // -1 marks a frame with no trigger in it.
    sink.publish_frame(-1);
}
