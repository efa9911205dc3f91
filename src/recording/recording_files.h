#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>

#include "record_columns.h"
#include "recorded_fields.h"
#include "recording_event.h"
#include "recording_file.h"
#include "recording_settings.h"

// The files of one recording, one after another in its folder. Each is named from the local time
// of its first record like an export folder ("rec_5_3_2024_9_7_3.h5"; "_2", "_3", ... within
// the same second), and never replaces a file that exists. Runs of raw records are split into
// the open file's fields here.
class RecordingFiles {
public:
    static inline const QString PREFIX = QStringLiteral("rec_");
    static inline const QString SUFFIX = QStringLiteral(".h5");
    // More files than this within one second is a fault.
    static constexpr int MAX_NAME_SUFFIX = 1000;

    RecordingFiles(const RecordingSettings& settings, const OutputStreamerStructure& layout);

    // "rec_<d>_<m>_<yyyy>_<h>_<min>_<s>.h5", n > 1 adding "_<n>" before ".h5".
    static QString file_name(const QDateTime& time, int n = 1);

    bool is_open() const { return static_cast<bool>(_file); }
    // Opens the next file. first_record: local time of its first record.
    void open(const QDateTime& first_record, std::optional<qint64> trigger_sample);
    // Writes `count` records (whole records of the layout, one after the other) to the open file.
    void write(const qint32* records, int count, qint64 now_ms);
    // An event at a sample of the open file.
    void add_event(qint64 sample, RecordingEventKind kind, qint64 count, qint64 now_ms);
    // Records in the open file, 0 when none is open.
    qint64 records() const { return _file ? _file->records() : 0; }
    void tick(qint64 now_ms);
    // Closes the open file cleanly.
    void close();
    // After a failure: lets go of the open file as the last flush left it.
    void abandon();

    // Of the open (or last) file: records surely on the disk.
    qint64 durable_records() const { return _file ? _file->durable_records() : _last_durable; }
    int files() const { return _files; }
    int events() const { return _events_closed + (_file ? _file->events() : 0); }
    qint64 records_written() const { return _records_closed + records(); }
    qint64 bytes() const { return _bytes_closed + (_file ? _file->size_bytes() : 0); }
    const QString& last_file() const { return _last_file; }

private:
    const RecordingSettings& _settings;
    RecordedFields _fields;
    RecordColumns _columns;
    std::unique_ptr<RecordingFile> _file;
    int _files = 0;
    int _events_closed = 0;
    qint64 _records_closed = 0;
    qint64 _bytes_closed = 0;
    QString _last_file;
    qint64 _last_durable = 0;
};
