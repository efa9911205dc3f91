#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <vector>

#include "recording_event.h"

// A small recording of a few fields whose every sample is a known function of its index, written
// with the recorder's own file writer: a smooth wave with single-sample spikes, a steady ramp
// (every column edge matters), a bit toggling at uneven rates, and noise with spikes.
namespace SyntheticRecording {

inline const QDateTime STARTED(QDate(2024, 3, 5), QTime(9, 7, 3, 412));

// Field indexes recorded besides the time stamp.
std::vector<int> chosen_fields();
// Sample k of slot `slot`.
qint32 value(int slot, qint64 k);

// How the file is left.
enum class End {
    CLOSED,  // closed cleanly
    KILLED,     // every record flushed, then the writing process gone without closing it
    ABANDONED,  // every record flushed, then the file given up as after a write failure, and
                // the writing process ending normally
};

// Writes `samples` records and `events` to a new file at `path`; returns every slot's samples.
// `before_end` runs once everything is written and flushed, while the file is still open.
std::vector<std::vector<qint32>> write(const QString& path, qint64 samples, End end = End::CLOSED,
                                       const std::vector<RecordingEvent>& events = {},
                                       const std::function<void()>& before_end = {});

}  // namespace SyntheticRecording
