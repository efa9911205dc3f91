#pragma once

#include <QString>
#include <QtGlobal>
#include <vector>

#include "trigger_engine.h"

enum class RecordingMode { CONTINUOUS, EVENT };

// What a recording is asked to do. Times are in seconds or minutes of the stream; a split or a
// time limit of 0 means none.
struct RecordingSettings {
    // A recording stops cleanly once its folder has less than this free.
    static constexpr qint64 MIN_FREE_BYTES = 1000LL * 1000 * 1000;
    // Stream the queue between the window and the writer holds before blocks are passed over.
    static constexpr double QUEUE_SECONDS = 10.0;

    QString folder;  // made if missing
    QString source;  // "<ip>:<port>", for the files' "source" attribute
    bool all_fields = true;
    // Field indexes recorded when not all; the time stamp is always recorded besides them.
    std::vector<int> fields;
    RecordingMode mode = RecordingMode::CONTINUOUS;
    // Event mode: the trigger's field, subtracted field, condition and level; its mode is not
    // looked at. A source of -1 (no field) refuses the start.
    TriggerSettings trigger;
    double before_s = 1.0;
    double after_s = 2.0;
    // Wall-clock time from the start after which the recording ends; 0: none.
    double minutes = 0;
    // Stream time after which a continuous recording goes on in a new file; 0: one file.
    double split_minutes = 0;
    qint64 min_free_bytes = MIN_FREE_BYTES;
    // Blocks the queue holds; 0: QUEUE_SECONDS of stream.
    int queue_blocks = 0;
};
