#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <optional>
#include <utility>
#include <vector>

#include "plot_data.h"
#include "span_statistics.h"

class RecordingReader;

// A channel of the viewer as a range save writes it: the recording's slot and the multiplier of
// its displayed units.
struct RecordingChannel {
    int slot = 0;
    double multiplier = 1.0;
    QString name;  // CSV heading; the field's friendly name when empty
};

// What a range save wrote.
struct RecordingRangeSaved {
    QString folder;    // "/data_saved/data_<time>/"
    QString csv;       // "/data_saved/data_<time>.csv"; empty when no channel was given
    qint64 first = 0;  // samples [first, first + count) of the recording
    qint64 count = 0;
    int fields = 0;           // .dat files written
    bool all_fields = false;  // the 205 fields of a scope export: «Открыть…» takes the folder
};

// Parts of a recording written out or summed up without holding more than a chunk of it at once:
// a range saved as an export folder and a CSV, and the cursors' figures over every sample between
// them. Every call reads through the reader only and may run on a worker.
class RecordingRange {
public:
    // A saved range holds whole blocks of the stream, as the scope's exports do.
    static constexpr int BLOCK = PlotData::SEGMENT_LENGTH;
    // Samples read at once (a second of the stream: one chunk of the file).
    static constexpr int CHUNK = 20000;

    // [first, last) of a recording of `samples` cut to whole blocks: clipped to the recording,
    // then its length rounded down to a multiple of BLOCK from `first`. Empty (count 0) when
    // less than a block is left.
    static std::pair<qint64, qint64> whole_blocks(qint64 first, qint64 last, qint64 samples);

    // Writes samples [first, last), cut to whole blocks, as an export folder
    // "data_saved/data_<time>/" of every recorded field (int32 .dat files named as the exports'
    // are), and, when `channels` is not empty, "data_saved/data_<time>.csv": time_s = k / rate
    // from the recording's start, then each channel in displayed units. `title`: the program's
    // title for the CSV's comment line. `time`: local time naming both.
    // Throws ExportError for a write failure or a range shorter than a block, RecordingReadError
    // for a read failure.
    static RecordingRangeSaved save(const RecordingReader& reader, qint64 first, qint64 last,
                                    const std::vector<RecordingChannel>& channels,
                                    const QString& title, const QDateTime& time);
    // The two halves of save(), on a range already cut to whole blocks.
    static QString save_export(const RecordingReader& reader, qint64 first, qint64 count,
                               const QDateTime& time);
    static QString save_csv(const RecordingReader& reader, qint64 first, qint64 count,
                            const std::vector<RecordingChannel>& channels, const QString& title,
                            const QDateTime& time);

    // The cursors' figures of slot `slot` between samples index_a and index_b (either order,
    // both included) in displayed units (raw x scale), read CHUNK samples at a time. Nothing when
    // an index lies outside the recording, or when `cancel` turns true on the way.
    // Throws RecordingReadError.
    static std::optional<SpanStatistics> statistics(const RecordingReader& reader, int slot,
                                                    qint64 index_a, qint64 index_b, double scale,
                                                    const std::atomic<bool>* cancel = nullptr);
};
