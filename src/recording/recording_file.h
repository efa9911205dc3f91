#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "chunk_filters.h"
#include "hdf5_id.h"
#include "overview_levels.h"
#include "plot_data.h"
#include "recorded_fields.h"
#include "recording_event.h"
#include "recording_settings.h"

// One HDF5 recording file in the making. Every dataset is made at once, then the file is
// written in single-writer mode: samples gather in memory a chunk (about a second) at a time and
// each whole chunk is written and made durable (HDF5 flush, then fsync), so a crash leaves a
// file that opens, holding all but the last second or so. A clean close writes the rest, marks
// the file as closed cleanly and converts it to the format HDF5 1.8 readers open.
// Every failure throws RecordingFailure.
class RecordingFile {
public:
    static constexpr int RATE_HZ =
        static_cast<int>(PlotData::SEGMENT_LENGTH / PlotData::TIME_SEGMENT + 0.5);
    static constexpr int CHUNK_RECORDS = RATE_HZ;
    static constexpr int DEFLATE_LEVEL = 1;
    // Deflating is most of the writer's work: each second's chunks are filtered on up to this
    // many threads (the writer's own and helpers), then written in order by the writer.
    static constexpr unsigned FILTER_THREADS = 2;
    // Records that waited this long in memory are written even before their chunk is whole.
    static constexpr qint64 STALE_MS = 1200;
    // Overview rows per chunk, level by level: each chunk spans 13 s or more of the stream.
    static constexpr std::array<int, OverviewLevels::LEVELS> OVERVIEW_CHUNK_ROWS = {4096, 512, 64,
                                                                                    16, 16};
    static inline const QString PROGRAM_NAME = QStringLiteral("Zemrik Oscilloscope");

    struct Header {
        QDateTime started;  // local time of the first record
        QString source;
        RecordingMode mode = RecordingMode::CONTINUOUS;
        std::optional<qint64> trigger_sample;
    };

    // Makes the file at `path`, which must not exist yet (an existing one is never touched: the
    // failure then carries EEXIST).
    RecordingFile(const QString& path, const RecordedFields& fields, const Header& header);
    // Abandons the file when it was not closed.
    ~RecordingFile();
    RecordingFile(const RecordingFile&) = delete;
    RecordingFile& operator=(const RecordingFile&) = delete;

    const QString& path() const { return _path; }
    qint64 records() const { return _written + _fill; }
    // Records made durable by the last flush: all a crash or a failure surely leaves.
    qint64 durable_records() const { return _durable; }
    int events() const { return _events_total; }
    qint64 size_bytes() const;

    // Records the chunk in memory still takes, and where they go, one pointer per field slot.
    int room() const { return CHUNK_RECORDS - _fill; }
    qint32* const* destinations() { return _destinations.data(); }
    // The next `count` records (at most room()) are in place. A whole chunk is written and made
    // durable at once. now_ms: a steady clock in milliseconds, for flush_if_stale.
    void commit(int count, qint64 now_ms);
    void add_event(const RecordingEvent& event, qint64 now_ms);
    // Writes and makes durable what has waited in memory for STALE_MS or more.
    void flush_if_stale(qint64 now_ms);

    // Writes the rest and the last overview runs, marks the file closed cleanly, converts it.
    void close();
    // After a failure: closes without writing anything more, so the file stays as the last
    // flush left it.
    void abandon();

private:
    struct Field {
        Hdf5Id samples;
        std::array<Hdf5Id, OverviewLevels::LEVELS> overview;
        std::array<qint64, OverviewLevels::LEVELS> overview_rows{};
        OverviewLevels levels;
        std::vector<qint32> chunk;
        // The chunk as it goes to the file: shuffled and deflated.
        std::vector<unsigned char> filtered;
        std::size_t filtered_bytes = 0;
    };

    void _create(const RecordedFields& fields, const Header& header);
    // Filters every field's chunk in memory into its `filtered`.
    void _filter_chunks();
    void _write_chunks();
    void _write_overview(bool all);
    void _write_events();
    void _flush();
    void _mark_closed_cleanly();
    [[noreturn]] void _fail(const QString& what) const;

    QString _path;
    Hdf5Id _file;
    Hdf5Id _events;
    Hdf5Id _event_type;
    int _fd = -1;
    std::vector<Field> _fields;
    // One per filtering thread; the first, the writer's own, also filters the overviews.
    std::vector<std::unique_ptr<ChunkFilters>> _filters;
    std::vector<unsigned char> _overview_filtered;
    std::vector<qint32*> _destinations;
    qint64 _written = 0;  // records in whole chunks on the file
    int _fill = 0;        // records in the chunk in memory
    qint64 _durable = 0;
    qint64 _flushed_on_write = 0;  // records on the file once the next flush is done
    std::vector<RecordingEvent> _pending_events;
    qint64 _events_written = 0;
    int _events_total = 0;
    // Steady time since which something has waited unwritten, or -1.
    qint64 _waiting_since = -1;
    bool _open = false;
};
