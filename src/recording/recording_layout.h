#pragma once

#include <QString>
#include <QtGlobal>
#include <array>
#include <vector>

#include "hdf5_id.h"
#include "overview_levels.h"
#include "recording_event.h"
#include "recording_reader.h"

// A recording file opened read-only and its layout checked: the root attributes, the fields
// mapped back to the record layout's field indexes, how much of each overview level the file
// holds in a usable shape, and the events. Reads rows and samples straight from the file.
// Unchanged after open(), so its reads may run on several threads at once.
class RecordingLayout {
public:
    // Deflate packs at most about 1032 bytes into one: a field claiming more samples than this
    // many times the file's size cannot be in it.
    static constexpr qint64 MOST_PACKED = 1032;

    struct Slot {
        Hdf5Id samples;
        qint64 length = 0;        // the dataset's own length (a crashed file: maybe past samples)
        qint64 sample_chunk = 0;  // samples a chunk of the dataset holds
        std::array<Hdf5Id, OverviewLevels::LEVELS> overview;
        // Rows of each level that may be read from the file: whole runs inside the recording's
        // samples (and the last part run of a field that ends there); the rest is computed.
        std::array<qint64, OverviewLevels::LEVELS> file_rows{};
        std::array<qint64, OverviewLevels::LEVELS> row_chunk{};
        // Whether the samples and each level's rows are stored as StoredChunks reads them.
        bool samples_stored = false;
        std::array<bool, OverviewLevels::LEVELS> rows_stored{};
    };

    // Throws RecordingReadError.
    void open(const QString& path);

    // Throws RecordingReadError unless 0 <= first, 0 <= count, first + count <= samples.
    void check_range(int slot, qint64 first, qint64 count) const;
    void read_samples(int slot, qint64 first, qint64 count, qint32* out) const;
    // Rows of a level, two numbers a row; only rows below file_rows.
    void read_rows(int slot, int level, qint64 first, qint64 count, qint32* out) const;
    // Chunk `index` of the samples (level -1) or of a level's rows, whole (the chunk's length
    // times one or two numbers), read as stored (StoredChunks); false: read it with read_samples
    // or read_rows.
    bool read_stored_chunk(int slot, int level, qint64 index, qint32* out) const;

    RecordingInfo info;
    std::vector<RecordingEvent> events;
    std::vector<Slot> field_slots;

private:
    void _open_file();
    void _read_attributes();
    void _open_fields();
    void _check_lengths();
    void _open_overview();
    void _read_events();
    [[noreturn]] void _fail_reading(const QString& what) const;

    Hdf5Id _file;
    qint64 _file_bytes = 0;
};
