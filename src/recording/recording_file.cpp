/*
 * Writes one recording as an HDF5 file. The constructor makes every group, dataset and attribute
 * up front, then switches the file to single-writer mode, after which nothing new can be created
 * in it. Callers fill each field's memory chunk through destinations() and commit(). A full chunk,
 * or anything left waiting for STALE_MS (through flush_if_stale()), is shuffled and deflated by
 * ChunkFilters, written raw with H5Dwrite_chunk, then flushed and fsynced. Overview rows go out in
 * whole chunks until close() writes the rest, converts the file and adds the closed_cleanly mark
 * last, while abandon() makes closing write nothing at all.
 */
#include "recording_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <future>
#include <thread>

#include "hdf5_errors.h"
#include "version.h"

namespace {

// Paths under the root; _mark_closed_cleanly reopens the datasets by these same names.
const char* const FIELDS_GROUP = "fields";
const char* const OVERVIEW_GROUP = "overview";
const char* const EVENTS_DATASET = "events";
// Events are few: a small chunk keeps an event's write small.
constexpr hsize_t EVENT_CHUNK_ROWS = 64;

// A variable-length UTF-8 string type, so each attribute stores its text at its own length with no
// fixed width; writing it takes the address of a char pointer.
Hdf5Id utf8_string_type() {
    Hdf5Id type(H5Tcopy(H5T_C_S1), H5Tclose);
    H5Tset_size(type.get(), H5T_VARIABLE);
    H5Tset_cset(type.get(), H5T_CSET_UTF8);
    return type;
}

// Creation properties for datasets whose chunks are filtered here rather than by HDF5. The
// shuffle-then-deflate pipeline declared here must be the one ChunkFilters applies, since each
// chunk is written with filter mask 0 and readers undo exactly these filters.
Hdf5Id compressed_chunks(int rank, const hsize_t* chunk) {
    Hdf5Id dcpl(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
    H5Pset_chunk(dcpl.get(), rank, chunk);
    H5Pset_shuffle(dcpl.get());
    H5Pset_deflate(dcpl.get(), RecordingFile::DEFLATE_LEVEL);
    return dcpl;
}

}  // namespace

RecordingFile::RecordingFile(const QString& path, const RecordedFields& fields,
                             const Header& header)
    : _path(path) {
    Hdf5Errors::silence();
    // hardware_concurrency() may report 0, so the clamp keeps at least the writer's own filter,
    // and FILTER_THREADS caps the count: 8 cores give 2 filters, an unknown count gives 1.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, FILTER_THREADS);
    for (unsigned t = 0; t < threads; ++t)
        _filters.push_back(std::make_unique<ChunkFilters>(DEFLATE_LEVEL));
    // Each buffer is sized once to CHUNK_RECORDS and never resized, and _fields is not resized
    // later either, so the pointers in _destinations stay valid for the file's life.
    _fields.resize(static_cast<size_t>(fields.count()));
    for (Field& field : _fields) {
        field.chunk.resize(CHUNK_RECORDS);
        _destinations.push_back(field.chunk.data());
    }
    // _open is set only after _create returns; if it throws, the destructor does not run, so
    // abandon() is never reached for a half-made file.
    _create(fields, header);
    _open = true;
}

RecordingFile::~RecordingFile() {
    abandon();
}

// Every call throws a WRITE failure for _path; `what` is phrased to be followed by the file, as in
// "writing samples to".
void RecordingFile::_fail(const QString& what) const {
    throw Hdf5Errors::failure(RecordingFailure::Kind::WRITE, _path, what);
}

void RecordingFile::_create(const RecordedFields& fields, const Header& header) {
    Hdf5Id fapl(H5Pcreate(H5P_FILE_ACCESS), H5Pclose);
    // Newest format only, which single-writer mode requires; _mark_closed_cleanly converts the
    // closed file for older readers.
    H5Pset_libver_bounds(fapl.get(), H5F_LIBVER_LATEST, H5F_LIBVER_LATEST);
    const QByteArray name = QFile::encodeName(_path);
    // H5F_ACC_EXCL makes creation fail on an existing file instead of truncating it, which is how
    // an existing file is never touched.
    _file = Hdf5Id(H5Fcreate(name.constData(), H5F_ACC_EXCL, H5P_DEFAULT, fapl.get()), H5Fclose);
    if (!_file.valid()) {
        // An existing file is reported with EEXIST so RecordingFiles::open moves on to the next
        // name; the HDF5 error stack is cleared because this failure does not report it.
        if (QFileInfo::exists(_path)) {
            H5Eclear2(H5E_DEFAULT);
            throw RecordingFailure(RecordingFailure::Kind::CREATE, _path, EEXIST,
                                   QStringLiteral("Recording: %1 exists already").arg(_path));
        }
        throw Hdf5Errors::failure(RecordingFailure::Kind::CREATE, _path,
                                  QStringLiteral("creating"));
    }
    void* handle = nullptr;
    // The default driver's handle points to its POSIX descriptor, which _flush fsyncs and abandon
    // redirects.
    if (H5Fget_vfd_handle(_file.get(), fapl.get(), &handle) < 0 || !handle)
        _fail(QStringLiteral("opening"));
    _fd = *static_cast<int*>(handle);

    const hid_t root = _file.get();
    const Hdf5Id text = utf8_string_type();
    // `utf8` must outlive the write, since only the pointer to its bytes is passed.
    auto string_attribute = [&](hid_t object, const char* attribute, const QString& value) {
        const QByteArray utf8 = value.toUtf8();
        const char* data = utf8.constData();
        Hdf5Id space(H5Screate(H5S_SCALAR), H5Sclose);
        Hdf5Id id(H5Acreate2(object, attribute, text.get(), space.get(), H5P_DEFAULT, H5P_DEFAULT),
                  H5Aclose);
        if (!id.valid() || H5Awrite(id.get(), text.get(), &data) < 0)
            _fail(QStringLiteral("writing attribute %1 of").arg(QLatin1String(attribute)));
    };
    // Root attributes are stored in a fixed little-endian type and converted from the native
    // memory type on write.
    auto number_attribute = [&](const char* attribute, hid_t file_type, hid_t memory_type,
                                const void* value) {
        Hdf5Id space(H5Screate(H5S_SCALAR), H5Sclose);
        Hdf5Id id(H5Acreate2(root, attribute, file_type, space.get(), H5P_DEFAULT, H5P_DEFAULT),
                  H5Aclose);
        if (!id.valid() || H5Awrite(id.get(), memory_type, value) < 0)
            _fail(QStringLiteral("writing attribute %1 of").arg(QLatin1String(attribute)));
    };
    string_attribute(root, "program", PROGRAM_NAME + QLatin1Char(' ') + Version::full());
    const qint32 rate = RATE_HZ;
    number_attribute("rate_hz", H5T_STD_I32LE, H5T_NATIVE_INT32, &rate);
    // Fixed at the offset it has at that moment, so the ISO text carries an explicit offset rather
    // than plain local time.
    const QDateTime started = header.started.toOffsetFromUtc(header.started.offsetFromUtc());
    string_attribute(root, "started", started.toString(Qt::ISODateWithMs));
    string_attribute(root, "source", header.source);
    string_attribute(root, "mode",
                     header.mode == RecordingMode::EVENT ? QStringLiteral("event")
                                                         : QStringLiteral("continuous"));
    // The attribute is written only when a trigger sample is set; its absence means there is none.
    if (header.trigger_sample) {
        const qint64 sample = *header.trigger_sample;
        number_attribute("trigger_sample", H5T_STD_I64LE, H5T_NATIVE_INT64, &sample);
    }

    Hdf5Id lcpl(H5Pcreate(H5P_LINK_CREATE), H5Pclose);
    // Link names are marked UTF-8 because the group and dataset names are passed as UTF-8.
    H5Pset_char_encoding(lcpl.get(), H5T_CSET_UTF8);
    // Field and overview chunks go to the file whole, filtered here (ChunkFilters): HDF5 keeps
    // none of them. Only the few events pass through HDF5's own chunk path.
    Hdf5Id dapl(H5Pcreate(H5P_DATASET_ACCESS), H5Pclose);
    H5Pset_chunk_cache(dapl.get(), H5D_CHUNK_CACHE_NSLOTS_DEFAULT, 0, H5D_CHUNK_CACHE_W0_DEFAULT);
    auto group = [&](hid_t parent, const QString& group_name) {
        Hdf5Id id(H5Gcreate2(parent, group_name.toUtf8().constData(), lcpl.get(), H5P_DEFAULT,
                             H5P_DEFAULT),
                  H5Gclose);
        if (!id.valid()) _fail(QStringLiteral("making group %1 in").arg(group_name));
        return id;
    };
    // Every dataset starts empty and grows only along its first dimension. A two-column overview
    // keeps its second dimension fixed at chunk[1], which is 2, while a one-dimensional dataset
    // ignores the second entries.
    auto dataset = [&](hid_t parent, const QString& dataset_name, hid_t type, int rank,
                       const hsize_t* chunk, hid_t dcpl) {
        const hsize_t empty[2] = {0, rank > 1 ? chunk[1] : 0};
        const hsize_t most[2] = {H5S_UNLIMITED, rank > 1 ? chunk[1] : 0};
        Hdf5Id space(H5Screate_simple(rank, empty, most), H5Sclose);
        Hdf5Id id(H5Dcreate2(parent, dataset_name.toUtf8().constData(), type, space.get(),
                             lcpl.get(), dcpl, dapl.get()),
                  H5Dclose);
        if (!id.valid()) _fail(QStringLiteral("making dataset %1 in").arg(dataset_name));
        return id;
    };

    {
        // A field's file chunk is exactly the CHUNK_RECORDS that commit fills in memory, so each
        // memory chunk maps onto one file chunk.
        const hsize_t chunk[1] = {CHUNK_RECORDS};
        const Hdf5Id dcpl = compressed_chunks(1, chunk);
        const Hdf5Id fields_group = group(root, QLatin1String(FIELDS_GROUP));
        for (int slot = 0; slot < fields.count(); ++slot) {
            Field& field = _fields[static_cast<size_t>(slot)];
            field.samples = dataset(fields_group.get(), fields.dataset_name(slot), H5T_STD_I32LE, 1,
                                    chunk, dcpl.get());
            // The link carries the dataset name, and the attribute carries the field's friendly
            // name.
            string_attribute(field.samples.get(), "name", fields.friendly_name(slot));
        }
    }
    {
        const Hdf5Id overview_group = group(root, QLatin1String(OVERVIEW_GROUP));
        // One group per level, named by the level's length, as /overview/<length>/<dataset>; each
        // level uses its own chunk row count from OVERVIEW_CHUNK_ROWS.
        for (int level = 0; level < OverviewLevels::LEVELS; ++level) {
            const hsize_t chunk[2] = {
                static_cast<hsize_t>(OVERVIEW_CHUNK_ROWS[static_cast<size_t>(level)]), 2};
            const Hdf5Id dcpl = compressed_chunks(2, chunk);
            const Hdf5Id level_group =
                group(overview_group.get(),
                      QString::number(OverviewLevels::LENGTHS[static_cast<size_t>(level)]));
            for (int slot = 0; slot < fields.count(); ++slot)
                _fields[static_cast<size_t>(slot)].overview[static_cast<size_t>(level)] =
                    dataset(level_group.get(), fields.dataset_name(slot), H5T_STD_I32LE, 2, chunk,
                            dcpl.get());
        }
    }
    {
        // Packed in the file: 8 + 1 + 8 bytes a row.
        Hdf5Id file_type(H5Tcreate(H5T_COMPOUND, 17), H5Tclose);
        // The file type is packed to 17 bytes with explicit offsets. The memory type below follows
        // RecordingEvent's own layout and padding, and HDF5 converts between the two on every
        // write.
        H5Tinsert(file_type.get(), "sample", 0, H5T_STD_I64LE);
        H5Tinsert(file_type.get(), "kind", 8, H5T_STD_U8LE);
        H5Tinsert(file_type.get(), "count", 9, H5T_STD_I64LE);
        _event_type = Hdf5Id(H5Tcreate(H5T_COMPOUND, sizeof(RecordingEvent)), H5Tclose);
        H5Tinsert(_event_type.get(), "sample", offsetof(RecordingEvent, sample), H5T_NATIVE_INT64);
        H5Tinsert(_event_type.get(), "kind", offsetof(RecordingEvent, kind), H5T_NATIVE_UINT8);
        H5Tinsert(_event_type.get(), "count", offsetof(RecordingEvent, count), H5T_NATIVE_INT64);
        // Chunked but unfiltered: events go through HDF5's ordinary write path, not
        // H5Dwrite_chunk.
        Hdf5Id dcpl(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
        const hsize_t chunk[1] = {EVENT_CHUNK_ROWS};
        H5Pset_chunk(dcpl.get(), 1, chunk);
        _events =
            dataset(root, QLatin1String(EVENTS_DATASET), file_type.get(), 1, chunk, dcpl.get());
        string_attribute(_events.get(), "kinds", QLatin1String(RECORDING_EVENT_KINDS));
    }
    // From here on nothing new can be made in the file; readers may open it at any time.
    if (H5Fstart_swmr_write(root) < 0) _fail(QStringLiteral("starting single-writer mode on"));
}

// While open this is HDF5's view of the size, including what it has yet to write; once closed, or
// if that query fails, it is the size on disk.
qint64 RecordingFile::size_bytes() const {
    hsize_t size = 0;
    if (_open && H5Fget_filesize(_file.get(), &size) >= 0) return static_cast<qint64>(size);
    return QFileInfo(_path).size();
}

// Each field's overview levels see the new records first, read from the chunk at the old _fill,
// before _fill moves on. Then every destination points at the next free record. With a 1000-record
// chunk, _fill 600 and count 400, _fill reaches 1000 and the whole chunk is written, along with
// the overview and events, and synced.
void RecordingFile::commit(int count, qint64 now_ms) {
    Q_ASSERT(count >= 0 && count <= room());
    if (count == 0) return;
    for (Field& field : _fields)
        field.levels.add(field.chunk.data() + _fill, static_cast<std::size_t>(count));
    _fill += count;
    for (size_t slot = 0; slot < _fields.size(); ++slot)
        _destinations[slot] = _fields[slot].chunk.data() + _fill;
    // The staleness clock starts only at the first unwritten record, so STALE_MS counts from the
    // oldest waiting data.
    if (_waiting_since < 0) _waiting_since = now_ms;
    // A part chunk waits for more records or for flush_if_stale.
    if (_fill < CHUNK_RECORDS) return;
    _write_chunks();
    _write_overview(false);
    _write_events();
    _flush();
}

// Events only queue here and reach the file with the next chunk write or stale flush;
// _events_total counts each one at once, written or not.
void RecordingFile::add_event(const RecordingEvent& event, qint64 now_ms) {
    _pending_events.push_back(event);
    ++_events_total;
    if (_waiting_since < 0) _waiting_since = now_ms;
}

// Writes the part chunk (written again whole later) and the events, but no overview rows, which
// wait for whole chunks or close().
void RecordingFile::flush_if_stale(qint64 now_ms) {
    if (!_open || _waiting_since < 0 || now_ms - _waiting_since < STALE_MS) return;
    _write_chunks();
    _write_events();
    _flush();
}

// Slot s goes to filter s mod threads: 5 slots on 2 threads gives slots 0, 2 and 4 to the writer
// and 1 and 3 to the helper. Each thread owns its ChunkFilters and writes only its own slots'
// buffers, so no state is shared. filter gets both the filled count and the full chunk length.
void RecordingFile::_filter_chunks() {
    const auto count = static_cast<std::size_t>(_fill);
    const std::size_t threads = _filters.size();
    // Slots taken in turn, so that neighbours, often alike, are shared out evenly.
    auto filter_share = [this, count, threads](std::size_t first) {
        ChunkFilters& filters = *_filters[first];
        for (std::size_t slot = first; slot < _fields.size(); slot += threads) {
            Field& field = _fields[slot];
            field.filtered_bytes =
                filters.filter(field.chunk.data(), count, CHUNK_RECORDS, field.filtered);
        }
    };
    // A helper's future waits for it when destroyed, also when the writer's share throws.
    std::vector<std::future<void>> helpers;
    for (std::size_t t = 1; t < threads; ++t)
        helpers.push_back(std::async(std::launch::async, filter_share, t));
    // The writer's share runs on this thread while the helpers run; get() then waits for each
    // helper and rethrows any exception it raised.
    filter_share(0);
    for (std::future<void>& helper : helpers) helper.get();
}

// Extends every field to cover the filled records and writes the chunk at offset _written. A part
// chunk is written at the same offset each time until it is full, replacing itself. For example,
// _written 3000 and _fill 400 give extent 3400 and offset 3000.
void RecordingFile::_write_chunks() {
    if (_fill == 0) return;
    _filter_chunks();
    const hsize_t offset[1] = {static_cast<hsize_t>(_written)};
    const hsize_t extent[1] = {static_cast<hsize_t>(_written + _fill)};
    for (Field& field : _fields) {
        const hid_t id = field.samples.get();
        if (H5Dset_extent(id, extent) < 0) _fail(QStringLiteral("extending a field of"));
        // Filter mask 0: shuffle and deflate were both applied.
        if (H5Dwrite_chunk(id, H5P_DEFAULT, 0, offset, field.filtered_bytes,
                           field.filtered.data()) < 0)
            _fail(QStringLiteral("writing samples to"));
    }
    // This becomes durable_records after the following _flush; until then, a crash may leave only
    // the previous count.
    _flushed_on_write = _written + _fill;
    // A part chunk stays in memory and is written again, whole, once it is full.
    if (_fill < CHUNK_RECORDS) return;
    _written += _fill;
    _fill = 0;
    for (size_t slot = 0; slot < _fields.size(); ++slot)
        _destinations[slot] = _fields[slot].chunk.data();
}

// Writes each level's waiting rows in whole chunks, plus the final part chunk when `all` is set,
// then drops them from memory. Each row holds two values, hence the halving and doubling. With
// chunk_rows 64 and 150 rows waiting, a call without `all` writes 128 rows in two chunks and keeps
// 22, while a call with `all` writes three chunks, the last one holding 22 rows.
void RecordingFile::_write_overview(bool all) {
    for (Field& field : _fields) {
        for (int level = 0; level < OverviewLevels::LEVELS; ++level) {
            std::vector<qint32>& rows = field.levels.rows(level);
            const auto chunk_rows =
                static_cast<qint64>(OVERVIEW_CHUNK_ROWS[static_cast<size_t>(level)]);
            auto waiting = static_cast<qint64>(rows.size() / 2);
            if (!all) waiting -= waiting % chunk_rows;
            if (waiting == 0) continue;
            qint64& written = field.overview_rows[static_cast<size_t>(level)];
            // Only whole chunks are written before the last: every chunk starts on its own.
            Q_ASSERT(written % chunk_rows == 0);
            const hid_t id = field.overview[static_cast<size_t>(level)].get();
            const hsize_t extent[2] = {static_cast<hsize_t>(written + waiting), 2};
            if (H5Dset_extent(id, extent) < 0) _fail(QStringLiteral("extending an overview of"));
            // Chunks are filtered one at a time by the writer's own filter into a single shared
            // buffer, each written before the next is filtered.
            for (qint64 row = 0; row < waiting; row += chunk_rows) {
                const hsize_t offset[2] = {static_cast<hsize_t>(written + row), 0};
                const std::size_t bytes = _filters[0]->filter(
                    rows.data() + 2 * row,
                    static_cast<std::size_t>(2 * std::min(chunk_rows, waiting - row)),
                    static_cast<std::size_t>(2 * chunk_rows), _overview_filtered);
                if (H5Dwrite_chunk(id, H5P_DEFAULT, 0, offset, bytes, _overview_filtered.data()) <
                    0)
                    _fail(QStringLiteral("writing an overview to"));
            }
            written += waiting;
            // Only the written rows are erased, so later rows move to the front for the next call.
            rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(2 * waiting));
        }
    }
}

// Appends all pending events right after those already written as one hyperslab, converting from
// _event_type in memory to the packed file type.
void RecordingFile::_write_events() {
    if (_pending_events.empty()) return;
    const hsize_t start[1] = {static_cast<hsize_t>(_events_written)};
    const hsize_t count[1] = {_pending_events.size()};
    const hsize_t extent[1] = {start[0] + count[0]};
    const hid_t id = _events.get();
    if (H5Dset_extent(id, extent) < 0) _fail(QStringLiteral("extending the events of"));
    Hdf5Id memory(H5Screate_simple(1, count, nullptr), H5Sclose);
    Hdf5Id space(H5Dget_space(id), H5Sclose);
    if (H5Sselect_hyperslab(space.get(), H5S_SELECT_SET, start, nullptr, count, nullptr) < 0 ||
        H5Dwrite(id, _event_type.get(), memory.get(), space.get(), H5P_DEFAULT,
                 _pending_events.data()) < 0)
        _fail(QStringLiteral("writing events to"));
    _events_written += static_cast<qint64>(_pending_events.size());
    _pending_events.clear();
}

// H5Fflush hands HDF5's buffers to the system, and fsync then makes them durable. Only after both
// succeed does _durable advance and the staleness clock stop; a throw leaves both unchanged.
void RecordingFile::_flush() {
    if (H5Fflush(_file.get(), H5F_SCOPE_GLOBAL) < 0) _fail(QStringLiteral("flushing"));
    if (::fsync(_fd) != 0) {
        const int error = errno;
        throw RecordingFailure(RecordingFailure::Kind::WRITE, _path, error,
                               QStringLiteral("Recording: syncing %1 failed: %2")
                                   .arg(_path, QString::fromLocal8Bit(std::strerror(error))));
    }
    _durable = _flushed_on_write;
    _waiting_since = -1;
}

// The order matters: remaining samples, then finish() so the levels produce their last rows, then
// every overview row, then the events. herr_t is negative on failure, so ORing the results makes
// `closed` negative if any close fails. Every handle is closed before failing, and closing the
// file writes out what HDF5 still holds.
void RecordingFile::close() {
    if (!_open) return;
    _write_chunks();
    for (Field& field : _fields) field.levels.finish();
    _write_overview(true);
    _write_events();
    herr_t closed = 0;
    for (Field& field : _fields) {
        closed |= field.samples.close();
        for (Hdf5Id& level : field.overview) closed |= level.close();
    }
    closed |= _events.close();
    closed |= _file.close();
    // Cleared before any throw, so a later abandon() or the destructor does nothing more.
    _open = false;
    _fd = -1;
    if (closed < 0) _fail(QStringLiteral("closing"));
    _mark_closed_cleanly();
}

// Reopens the closed file for reading and writing outside single-writer mode. It converts each
// dataset and the file, writes the mark, closes, then syncs through a fresh descriptor, since
// HDF5's own descriptor is gone.
void RecordingFile::_mark_closed_cleanly() {
    const QByteArray name = QFile::encodeName(_path);
    Hdf5Id file(H5Fopen(name.constData(), H5F_ACC_RDWR, H5P_DEFAULT), H5Fclose);
    if (!file.valid()) _fail(QStringLiteral("reopening"));
    // What h5format_convert does: chunk indexes and the superblock HDF5 1.8 reads.
    auto convert = [&](const QString& dataset) {
        Hdf5Id id(H5Dopen2(file.get(), dataset.toUtf8().constData(), H5P_DEFAULT), H5Dclose);
        if (!id.valid() || H5Dformat_convert(id.get()) < 0)
            _fail(QStringLiteral("converting %1 in").arg(dataset));
    };
    auto convert_group = [&](const QString& group) {
        Hdf5Id id(H5Gopen2(file.get(), group.toUtf8().constData(), H5P_DEFAULT), H5Gclose);
        // The names in one pass: a link looked up by its index costs a walk of the whole group.
        QStringList links;
        // A lambda with no captures converts to the C callback type; returning 0 lets the
        // iteration continue.
        auto take = [](hid_t, const char* link, const H5L_info_t*, void* names) -> herr_t {
            static_cast<QStringList*>(names)->append(QString::fromUtf8(link));
            return 0;
        };
        if (!id.valid() ||
            H5Literate(id.get(), H5_INDEX_NAME, H5_ITER_INC, nullptr, take, &links) < 0)
            _fail(QStringLiteral("reading group %1 in").arg(group));
        // Conversion starts only after the iteration has ended, so the group is not changed while
        // it is being walked.
        for (const QString& link : links) convert(group + QLatin1Char('/') + link);
    };
    convert_group(QLatin1String(FIELDS_GROUP));
    // The level groups are found by their lengths, as _create named them.
    for (int length : OverviewLevels::LENGTHS)
        convert_group(QLatin1String(OVERVIEW_GROUP) + QLatin1Char('/') + QString::number(length));
    convert(QLatin1String(EVENTS_DATASET));
    if (H5Fformat_convert(file.get()) < 0) _fail(QStringLiteral("converting"));
    // Last, so a file that carries the mark is whole.
    const quint8 one = 1;
    {
        Hdf5Id space(H5Screate(H5S_SCALAR), H5Sclose);
        Hdf5Id id(H5Acreate2(file.get(), "closed_cleanly", H5T_STD_U8LE, space.get(), H5P_DEFAULT,
                             H5P_DEFAULT),
                  H5Aclose);
        if (!id.valid() || H5Awrite(id.get(), H5T_NATIVE_UINT8, &one) < 0)
            _fail(QStringLiteral("marking"));
    }
    if (file.close() < 0) _fail(QStringLiteral("closing"));
    // A new read-only descriptor suffices, because fsync writes out the file's data no matter
    // which descriptor wrote it.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    // errno is taken before ::close can change it.
    const int error = errno;
    if (fd >= 0) ::close(fd);
    if (!synced)
        throw RecordingFailure(RecordingFailure::Kind::WRITE, _path, error,
                               QStringLiteral("Recording: syncing %1 failed: %2")
                                   .arg(_path, QString::fromLocal8Bit(std::strerror(error))));
}

void RecordingFile::abandon() {
    if (!_open) return;
    _open = false;
    // Whatever HDF5 still holds must not reach the file after a failure: its descriptor is
    // pointed at an empty file in memory, so closing writes nothing to the disk and the file stays
    // as the last flush left it, which a single-writer reader opens. The close must succeed all
    // the same: a file HDF5 failed to close is left half released, and the library's clean-up at
    // the process's exit then crashes on it.
    if (_fd >= 0) {
        const int memory_fd = ::memfd_create("abandoned recording", MFD_CLOEXEC);
        if (memory_fd >= 0) {
            ::dup2(memory_fd, _fd);
            ::close(memory_fd);
        }
    }
    for (Field& field : _fields) {
        field.samples.close();
        for (Hdf5Id& level : field.overview) level.close();
    }
    _events.close();
    _file.close();
    // Errors from these closes are ignored here, and clearing them keeps them out of later
    // reports.
    H5Eclear2(H5E_DEFAULT);
    _fd = -1;
}
