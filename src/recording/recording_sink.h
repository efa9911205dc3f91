#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QtGlobal>

#include "recording_files.h"

// Where the writer thread puts the stream: continuous files or one file per trigger. Blocks
// arrive in stream order; a new connection or a gap comes before the block it precedes.
class RecordingSink {
public:
    RecordingSink(const RecordingSettings& settings, const OutputStreamerStructure& layout);
    virtual ~RecordingSink() = default;
    RecordingSink(const RecordingSink&) = delete;
    RecordingSink& operator=(const RecordingSink&) = delete;

    // Whole records of the layout; taken_epoch_ms: when the window took the block, which is
    // about the time of its last record. now_ms: the writer's steady clock.
    virtual void add_block(const QByteArray& block, qint64 taken_epoch_ms, qint64 now_ms) = 0;
    // The next block is a new connection's first.
    virtual void new_connection(qint64 now_ms) = 0;
    // `records` before the next block could not be taken.
    virtual void gap(qint64 records, qint64 now_ms) = 0;
    // The user's mark at the newest record.
    virtual void mark(qint64 now_ms) = 0;

    void tick(qint64 now_ms) { _files.tick(now_ms); }
    // Closes cleanly what is open.
    virtual void finish() { _files.close(); }
    void abandon() { _files.abandon(); }
    const RecordingFiles& files() const { return _files; }

protected:
    // Local time of a record that came `records_after` records before the one taken at
    // taken_epoch_ms.
    static QDateTime record_time(qint64 taken_epoch_ms, qint64 records_after);
    int _record_bytes;
    int _record_words;
    RecordingFiles _files;
};
