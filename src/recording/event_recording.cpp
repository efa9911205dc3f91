/*
 * Watches one field, or its difference from a reference field, and treats a trigger as the
 * condition holding between two consecutive values. On a trigger it opens a file with up to
 * _before_records of history before the trigger and _after_records from the trigger on. add_block
 * first computes the block's watched values with _watch. It then alternates between filling the
 * open file, where later triggers become events, and searching for the next trigger once no file
 * is open. _open replays the _history deque, which add_block trims to just the records a
 * before-part can need. _restart empties the history and the search state.
 */
#include "event_recording.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "field_value.h"

EventRecording::EventRecording(const RecordingSettings& settings,
                               const OutputStreamerStructure& layout)
    : RecordingSink(settings, layout),
      _before_records(
          std::max<qint64>(0, std::llround(settings.before_s * RecordingFile::RATE_HZ))),
      // The trigger record itself is always in the file.
      _after_records(std::max<qint64>(1, std::llround(settings.after_s * RecordingFile::RATE_HZ))),
      _trigger(settings.trigger) {
    std::tie(_source_mask, _source_word) = layout.get_mask_by_index(_trigger.source);
    // A reference below 0 means none, so _reference_word stays -1 and _watch subtracts nothing.
    if (_trigger.reference >= 0)
        std::tie(_reference_mask, _reference_word) = layout.get_mask_by_index(_trigger.reference);
}

void EventRecording::_watch(const qint32* words, int count) {
    _watched.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const qint32* record = words + static_cast<std::ptrdiff_t>(i) * _record_words;
        std::int64_t value = field_value(record[_source_word], _source_mask);
        if (_reference_word >= 0) value -= field_value(record[_reference_word], _reference_mask);
        _watched[static_cast<size_t>(i)] = value;
    }
}

std::optional<int> EventRecording::_find(int begin, int end) const {
    // The first record of a block is compared with the last watched value of the block before it;
    // after a restart there is none, so that record cannot be a trigger.
    std::optional<std::int64_t> previous =
        begin > 0 ? std::optional<std::int64_t>(_watched[static_cast<size_t>(begin - 1)])
                  : _previous;
    for (int i = begin; i < end; ++i) {
        const std::int64_t value = _watched[static_cast<size_t>(i)];
        if (previous && TriggerSearch::holds(_trigger.condition, *previous, value, _trigger.level))
            return i;
        previous = value;
    }
    return std::nullopt;
}

void EventRecording::add_block(const QByteArray& block, qint64 taken_epoch_ms, qint64 now_ms) {
    const auto* words = reinterpret_cast<const qint32*>(block.constData());
    const int count = block.size() / _record_bytes;
    _watch(words, count);
    int written = 0;  // records of the block written or passed by
    int search = 0;   // next record that may be a trigger
    while (written < count || search < count) {
        if (_files.is_open()) {
            _add_next_events(now_ms);
            // The file takes at most _left more records: with _left 30, written 10 and count 100,
            // end is 40, triggers in records 10 to 39 become events, and the search for a new file
            // resumes at 40.
            const int end = static_cast<int>(std::min<qint64>(count, written + _left));
            for (std::optional<int> t = _find(search, end); t; t = _find(search, end)) {
                // The trigger is not written yet, so its index in the file is the file's current
                // count plus its distance from the first unwritten record.
                _files.add_event(_files.records() + (*t - written), RecordingEventKind::TRIGGER, 0,
                                 now_ms);
                search = *t + 1;
            }
            _files.write(words + static_cast<std::ptrdiff_t>(written) * _record_words,
                         end - written, now_ms);
            _left -= end - written;
            written = search = end;
            if (_left == 0) _files.close();
            continue;
        }
        // No file is open here, so connection or gap events queued for a file that has since
        // closed are dropped.
        _next_events.clear();
        const std::optional<int> trigger = _find(search, count);
        if (!trigger) break;
        _open(words, count, *trigger, taken_epoch_ms, now_ms);
        // The trigger record is left for the open-file branch of the next pass, so it counts
        // against _left like every record after it.
        written = *trigger;
        search = *trigger + 1;
        _left = _after_records;
    }
    // An empty block keeps the old value, so the comparison carries across it.
    _previous = _watched.empty() ? _previous : std::optional<std::int64_t>(_watched.back());

    // The block is added only after the search, so during _open the history holds only earlier
    // blocks and _history_records counts the records before the current block.
    _history.push_back(Held{block, _history_records, taken_epoch_ms});
    _history_records += count;
    // Drops a front block once it ends at or before the oldest record a before-part can reach:
    // with _before_records 100 and _history_records 500, a block whose first record is 350 and
    // which holds 50 ends at 400 and goes.
    while (!_history.empty() &&
           _history.front().first + _history.front().block.size() / _record_bytes <=
               _history_records - _before_records)
        _history.pop_front();
}

void EventRecording::_open(const qint32* words, int count, int trigger, qint64 taken_epoch_ms,
                           qint64 now_ms) {
    const qint64 at = _history_records + trigger;
    // The before-part is cut to the history there is: a trigger at 30 with _before_records 100
    // gives before 30 and first 0.
    const qint64 before = std::min(_before_records, at);
    const qint64 first = at - before;
    // The file is named from its first record, which may lie in a block of the history.
    QDateTime started = record_time(taken_epoch_ms, count - 1 - trigger + before);
    for (const Held& held : _history) {
        const qint64 held_count = held.block.size() / _record_bytes;
        if (first >= held.first && first < held.first + held_count)
            started = record_time(held.taken_epoch_ms, held.first + held_count - 1 - first);
    }
    _files.open(started, before);
    for (const Held& held : _history) {
        const qint64 held_count = held.block.size() / _record_bytes;
        const qint64 from = std::max(first, held.first);
        const qint64 to = held.first + held_count;
        if (from >= to) continue;
        const auto* held_words = reinterpret_cast<const qint32*>(held.block.constData());
        _files.write(held_words + (from - held.first) * _record_words, static_cast<int>(to - from),
                     now_ms);
    }
    // The index of the file's first record within the current block, 0 when that record lies in
    // the history.
    const int from = static_cast<int>(std::max<qint64>(0, first - _history_records));
    _files.write(words + static_cast<std::ptrdiff_t>(from) * _record_words, trigger - from, now_ms);
}

void EventRecording::_add_next_events(qint64 now_ms) {
    for (const auto& [kind, records] : _next_events)
        _files.add_event(_files.records(), kind, records, now_ms);
    _next_events.clear();
}

void EventRecording::finish() {
    if (_files.is_open()) _add_next_events(0);
    RecordingSink::finish();
}

void EventRecording::_restart(RecordingEventKind kind, qint64 count, qint64) {
    _history.clear();
    _history_records = 0;
    _previous.reset();
    // An open file goes on with the records that follow; the event says what came between.
    if (_files.is_open()) _next_events.emplace_back(kind, count);
}

void EventRecording::new_connection(qint64 now_ms) {
    _restart(RecordingEventKind::CONNECTION, 0, now_ms);
}

void EventRecording::gap(qint64 records, qint64 now_ms) {
    _restart(RecordingEventKind::GAP, records, now_ms);
}

void EventRecording::mark(qint64 now_ms) {
    // Only an open file holds the newest record.
    if (_files.is_open() && _files.records() > 0)
        _files.add_event(_files.records() - 1, RecordingEventKind::MARK, 0, now_ms);
}
