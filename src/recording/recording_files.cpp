/*
 * Keeps at most one RecordingFile open for a recording and totals records, events and bytes over
 * every file it has closed or abandoned. open() takes the first free name, write() splits raw
 * records into the open file's per-field chunks, and tick() drives its stale flush.
 */
#include "recording_files.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>

#include "export_writer.h"
#include "recording_failure.h"

// _columns is built from _fields' indexes, so _fields must stay declared before it.
RecordingFiles::RecordingFiles(const RecordingSettings& settings,
                               const OutputStreamerStructure& layout)
    : _settings(settings),
      _fields(layout, settings.all_fields, settings.fields),
      _columns(layout, _fields.indexes(), PlotData::SEGMENT_LENGTH) {}

QString RecordingFiles::file_name(const QDateTime& time, int n) {
    QString name = ExportWriter::folder_name(PREFIX, time);
    // n of 1 adds no suffix, so the first name is the plain one.
    if (n > 1) name += QStringLiteral("_%1").arg(n);
    return name + SUFFIX;
}

void RecordingFiles::open(const QDateTime& first_record, std::optional<qint64> trigger_sample) {
    close();
    RecordingFile::Header header;
    header.started = first_record;
    header.source = _settings.source;
    header.mode = _settings.mode;
    header.trigger_sample = trigger_sample;
    const QDir folder(_settings.folder);
    for (int n = 1; n <= MAX_NAME_SUFFIX; ++n) {
        const QString path = folder.filePath(file_name(first_record, n));
        // The exists check skips taken names cheaply; a file made between the check and the
        // exclusive create shows up as EEXIST and is skipped too.
        if (QFileInfo::exists(path)) continue;
        try {
            _file = std::make_unique<RecordingFile>(path, _fields, header);
        } catch (const RecordingFailure& failure) {
            // Made by someone else meanwhile: the next name.
            if (failure.error_number == EEXIST) continue;
            throw;
        }
        ++_files;
        _last_file = path;
        return;
    }
    throw RecordingFailure(RecordingFailure::Kind::NO_NAME,
                           folder.filePath(file_name(first_record)), EEXIST,
                           QStringLiteral("Recording: no free file name for %1 in %2")
                               .arg(file_name(first_record), folder.path()));
}

// Needs an open file. Each run is capped by room(), so commit never overfills the chunk, and by
// SEGMENT_LENGTH; the input then advances by run times record_words.
void RecordingFiles::write(const qint32* records, int count, qint64 now_ms) {
    const int words = _columns.record_words();
    while (count > 0) {
        const int run = std::min({count, _file->room(), PlotData::SEGMENT_LENGTH});
        _columns.split(records, run, _file->destinations());
        _file->commit(run, now_ms);
        records += static_cast<std::ptrdiff_t>(run) * words;
        count -= run;
    }
}

void RecordingFiles::add_event(qint64 sample, RecordingEventKind kind, qint64 count,
                               qint64 now_ms) {
    _file->add_event(RecordingEvent{sample, kind, count}, now_ms);
}

void RecordingFiles::tick(qint64 now_ms) {
    if (_file) _file->flush_if_stale(now_ms);
}

void RecordingFiles::close() {
    if (!_file) return;
    _file->close();
    // After a clean close every record is on disk.
    _last_durable = _file->records();
    _events_closed += _file->events();
    _records_closed += _file->records();
    _bytes_closed += _file->size_bytes();
    _file.reset();
}

void RecordingFiles::abandon() {
    if (!_file) return;
    _file->abandon();
    // After abandon, only what the last flush made durable counts.
    _last_durable = _file->durable_records();
    _events_closed += _file->events();
    _records_closed += _file->records();
    _bytes_closed += _file->size_bytes();
    _file.reset();
}
