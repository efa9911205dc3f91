#pragma once

#include <QtGlobal>

// What happened at a sample of a recording. The numbers are the file's: a reader finds the names
// in the events dataset's "kinds" attribute, in this order.
enum class RecordingEventKind : quint8 {
    CONNECTION = 0,  // a new connection's first record
    GAP = 1,         // records the recorder could not take; count holds how many
    TRIGGER = 2,     // a trigger inside an event file's after-part
    MARK = 3,        // set by the user
};

struct RecordingEvent {
    qint64 sample = 0;
    RecordingEventKind kind = RecordingEventKind::MARK;
    qint64 count = 0;
};

// The kinds' names, comma-separated in kind order.
inline constexpr const char* RECORDING_EVENT_KINDS = "connection,gap,trigger,mark";
