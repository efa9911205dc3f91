#pragma once

#include <deque>
#include <optional>
#include <vector>

#include "recording_sink.h"
#include "trigger_search.h"

// One file per trigger: before_s of stream ahead of the trigger record (fewer when the
// recording or the connection began later), the trigger record at the file's trigger_sample,
// then after_s of stream from it. A trigger inside a file's after-part is an event of that file
// and does not make it longer. A new connection or a gap starts the search and the history
// afresh: a file's part before its trigger never spans them.
class EventRecording : public RecordingSink {
public:
    EventRecording(const RecordingSettings& settings, const OutputStreamerStructure& layout);

    void add_block(const QByteArray& block, qint64 taken_epoch_ms, qint64 now_ms) override;
    void new_connection(qint64 now_ms) override;
    void gap(qint64 records, qint64 now_ms) override;
    void mark(qint64 now_ms) override;
    // A connection or gap event still waiting goes to the end of the open file.
    void finish() override;

private:
    struct Held {
        QByteArray block;
        qint64 first = 0;  // index of its first record since the history began
        qint64 taken_epoch_ms = 0;
    };

    void _add_next_events(qint64 now_ms);
    void _restart(RecordingEventKind kind, qint64 count, qint64 now_ms);
    void _watch(const qint32* words, int count);
    std::optional<int> _find(int begin, int end) const;
    // Opens a file for the trigger at record `trigger` of the block and writes its records
    // before the trigger.
    void _open(const qint32* words, int count, int trigger, qint64 taken_epoch_ms, qint64 now_ms);

    const qint64 _before_records;
    const qint64 _after_records;
    const TriggerSettings _trigger;
    std::optional<quint32> _source_mask, _reference_mask;
    int _source_word = -1, _reference_word = -1;
    // The watched values of the block at hand, and the last one of the block before.
    std::vector<std::int64_t> _watched;
    std::optional<std::int64_t> _previous;

    std::deque<Held> _history;
    qint64 _history_records = 0;  // records since the history began
    qint64 _left = 0;             // records the open file still takes
    std::vector<std::pair<RecordingEventKind, qint64>> _next_events;
};
