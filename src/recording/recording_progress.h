#pragma once

#include <QString>
#include <QtGlobal>

#include "recording_settings.h"
#include "recording_stop.h"

enum class RecordingState { IDLE, RECORDING, FINISHED, FAILED };

// A snapshot of a recording's figures, copied out for the window's label or the headless
// progress line.
struct RecordingProgress {
    RecordingState state = RecordingState::IDLE;
    RecordingMode mode = RecordingMode::CONTINUOUS;
    double elapsed_s = 0;
    qint64 bytes = 0;  // every file of the recording so far
    double bytes_per_s = 0;
    qint64 free_bytes = -1;      // in the folder; -1 when not known
    qint64 records = 0;          // written to files
    qint64 durable_records = 0;  // of the last file, surely on the disk (flushed and synced)
    int events = 0;              // events written to the files
    int files = 0;               // files made (event mode: one per trigger)
    int gaps = 0;                // runs of blocks passed over
    qint64 gap_records = 0;      // records in them
    QString last_file;           // the newest file, open or closed
    int queued_blocks = 0;
    RecordingStop stop;
};
