/*
 * Base of the writer's sinks: it sizes one record from the layout's field count, owns the files
 * that subclasses write, and dates records back from when their block was taken.
 */
#include "recording_sink.h"

RecordingSink::RecordingSink(const RecordingSettings& settings,
                             const OutputStreamerStructure& layout)
    : _record_bytes(static_cast<int>(layout.structure.size()) *
                    OutputStreamerStructure::FIELD_LENGTH_BYTES),
      _record_words(static_cast<int>(layout.structure.size())),
      _files(settings, layout) {}

// Multiplies before dividing, so integer division rounds only once.
QDateTime RecordingSink::record_time(qint64 taken_epoch_ms, qint64 records_after) {
    return QDateTime::fromMSecsSinceEpoch(taken_epoch_ms -
                                          records_after * 1000 / RecordingFile::RATE_HZ);
}
