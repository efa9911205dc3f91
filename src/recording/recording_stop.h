#pragma once

#include <QString>

#include "recording_failure.h"

// Why a recording ended or was refused, for the window's label (Russian) and the log (English).
struct RecordingStop {
    enum class Cause {
        NONE,        // still recording, or never started
        USER,        // Stop, Disconnect, closing the window, SIGINT or SIGTERM
        TIME_LIMIT,  // the time limit was reached
        LOW_SPACE,   // the folder's free space fell below the least allowed
        NO_TRIGGER,  // event mode without a trigger field: not started
        FAILURE,     // a folder or file could not be made or written
    };

    Cause cause = Cause::NONE;
    // FAILURE only.
    RecordingFailure::Kind failure = RecordingFailure::Kind::WRITE;
    QString path;
    int error_number = 0;
    // The English message of a failure, as logged.
    QString message;
    // LOW_SPACE: the least free space that was asked for, in bytes.
    qint64 min_free_bytes = 0;

    bool failed() const { return cause == Cause::FAILURE; }

    static RecordingStop from_failure(const RecordingFailure& failure) {
        RecordingStop stop;
        stop.cause = Cause::FAILURE;
        stop.failure = failure.kind;
        stop.path = failure.path;
        stop.error_number = failure.error_number;
        stop.message = QString::fromStdString(failure.what());
        return stop;
    }
};
