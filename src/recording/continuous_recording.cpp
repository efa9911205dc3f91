/*
 * Splits the stream's records into files of at most _split_records each, and places connection,
 * gap and mark events at the records they concern. add_block writes each block in runs that are
 * bounded by the room left in the current file. A full file is closed only when another record
 * arrives, and the next file is opened just before that record. Queued connection and gap events
 * go to the first record of the next run, so they land in the file that holds it.
 */
#include "continuous_recording.h"

#include <algorithm>
#include <cmath>

ContinuousRecording::ContinuousRecording(const RecordingSettings& settings,
                                         const OutputStreamerStructure& layout)
    : RecordingSink(settings, layout),
      _split_records(std::llround(settings.split_minutes * 60.0 * RecordingFile::RATE_HZ)) {}

void ContinuousRecording::add_block(const QByteArray& block, qint64 taken_epoch_ms, qint64 now_ms) {
    const auto* words = reinterpret_cast<const qint32*>(block.constData());
    const int count = block.size() / _record_bytes;
    int offset = 0;
    while (offset < count) {
        if (_split_records > 0 && _files.records() >= _split_records) _files.close();
        if (!_files.is_open())
            _files.open(record_time(taken_epoch_ms, count - 1 - offset), std::nullopt);
        _add_next_events(now_ms);
        int run = count - offset;
        // With a split of 1000 records, a file already holding 990 and a block of 50, the run is
        // 10; the next pass closes that file and opens another for the remaining 40.
        if (_split_records > 0)
            run = static_cast<int>(std::min<qint64>(run, _split_records - _files.records()));
        _files.write(words + static_cast<std::ptrdiff_t>(offset) * _record_words, run, now_ms);
        offset += run;
    }
}

void ContinuousRecording::_add_next_events(qint64 now_ms) {
    for (const auto& [kind, records] : _next_events)
        _files.add_event(_files.records(), kind, records, now_ms);
    _next_events.clear();
}

void ContinuousRecording::finish() {
    if (_files.is_open()) _add_next_events(0);
    RecordingSink::finish();
}

void ContinuousRecording::new_connection(qint64) {
    _next_events.emplace_back(RecordingEventKind::CONNECTION, 0);
}

void ContinuousRecording::gap(qint64 records, qint64) {
    _next_events.emplace_back(RecordingEventKind::GAP, records);
}

void ContinuousRecording::mark(qint64 now_ms) {
    // A mark belongs to the newest record written; with no file or an empty one it waits for the
    // next record instead.
    if (_files.is_open() && _files.records() > 0)
        _files.add_event(_files.records() - 1, RecordingEventKind::MARK, 0, now_ms);
    else
        _next_events.emplace_back(RecordingEventKind::MARK, 0);
}
