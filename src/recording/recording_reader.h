#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <utility>
#include <vector>

#include "file_error.h"
#include "recording_event.h"

// One field a recording holds: its index in the record layout, its dataset and friendly name.
struct RecordingFieldInfo {
    int field = 0;    // index in OutputStreamerStructure's field table
    QString dataset;  // "Позиция_Ось_1"
    QString name;     // "Позиция / Ось 1"
};

// What an opened recording is.
struct RecordingInfo {
    QString path;
    QDateTime started;  // local time of sample 0
    int rate_hz = 0;
    QString source;
    QString mode;                      // "continuous" or "event"
    qint64 samples = 0;                // every field read up to the shortest one
    bool closed_cleanly = false;       // false: crashed or still being written (opened SWMR)
    bool overview_recomputed = false;  // an overview did not match its field: rebuilt from samples
    std::vector<RecordingFieldInfo> fields;  // slot order
};

// The min and the max of the samples of one pixel column; empty when the column holds none.
struct EnvelopeColumn {
    qint32 min = 0;
    qint32 max = 0;
    bool empty = true;
};

// Why a file could not be opened or read: an English text for the log (what()), a Russian one
// for labels.
class RecordingReadError : public FileError {
public:
    using FileError::FileError;
    QString english() const { return QString::fromStdString(what()); }
};

// Reads a recording file without ever writing to it. Safe to call from several threads at once
// (the HDF5 library is built thread-safe; the reader's own state is immutable after opening).
class RecordingReader {
public:
    // Opens `path` read-only; a file without closed_cleanly is opened in single-writer read mode.
    // Throws RecordingReadError: not HDF5, the layout missing (named), a claimed length beyond
    // the file's size.
    explicit RecordingReader(const QString& path);
    ~RecordingReader();
    RecordingReader(const RecordingReader&) = delete;
    RecordingReader& operator=(const RecordingReader&) = delete;

    const RecordingInfo& info() const;
    const std::vector<RecordingEvent>& events() const;
    // Slot of a field index, or -1 when the recording does not hold it.
    int slot_of(int field) const;

    // Samples [first, first + count) of slot `slot` (inside 0 .. info().samples) into `out`.
    // Throws RecordingReadError.
    void read(int slot, qint64 first, qint64 count, qint32* out) const;

    // The exact min/max of every sample of slot `slot` in each of `columns` pixel columns
    // spanning samples [first, last) (fractional ends: column c holds the samples k with
    // first + c * w <= k < first + (c + 1) * w, w = (last - first) / columns, clipped to the
    // recording). Reads the coarsest overview level that gives at least two rows per column,
    // and finer levels or the samples at column edges. Throws RecordingReadError.
    std::vector<EnvelopeColumn> envelope(int slot, double first, double last, int columns) const;

    // The overview level (index into OverviewLevels::LENGTHS) envelope() reads for a column
    // width of `samples_per_column`, or -1 for the samples themselves.
    static int level_for(double samples_per_column);

    // The view a viewer draws for [first, last): with ALIGNED_RUNS runs of an overview level or
    // more a column, every column edge on a run of the longest such level, so that envelope()
    // reads the overview alone and takes about the same time for any length of recording. It
    // holds all of [first, last), widened by under a run a column (1/ALIGNED_RUNS of a column)
    // and a run; a view already whole runs a column wide (a pan) is only moved to the nearest
    // run edge, so that panning never widens it. Narrower columns: [first, last) itself.
    // Aligning an aligned view changes nothing.
    static std::pair<double, double> aligned_view(double first, double last, int columns);
    // Four: a cold jump to a view of 256 to 512 samples a column then reads no samples; from
    // eight, such a jump decoded every second of the view (58 ms at 2000 columns, against 24).
    static constexpr int ALIGNED_RUNS = 4;
    // Samples within which a view counts as aligned.
    static constexpr double ALIGNED = 1e-3;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};
