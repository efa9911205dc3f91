#pragma once

#include <utility>
#include <vector>

#include "recording_sink.h"

// Every record into one file, or into a new file every split_minutes of stream: a file ends
// after exactly that many records and the next begins with the record after, so the files join
// without a record lost or doubled. Events go to the file that holds their record. A full file is
// closed when the next record comes, so events up to then still find it.
class ContinuousRecording : public RecordingSink {
public:
    ContinuousRecording(const RecordingSettings& settings, const OutputStreamerStructure& layout);

    void add_block(const QByteArray& block, qint64 taken_epoch_ms, qint64 now_ms) override;
    void new_connection(qint64 now_ms) override;
    void gap(qint64 records, qint64 now_ms) override;
    void mark(qint64 now_ms) override;
    // Events still waiting for a record (a gap at the very end) go to the end of the last file.
    void finish() override;

private:
    // Records a file holds before the next begins; 0: no split.
    qint64 _split_records;
    void _add_next_events(qint64 now_ms);

    // Events of the next record written, which may open a new file.
    std::vector<std::pair<RecordingEventKind, qint64>> _next_events;
};
