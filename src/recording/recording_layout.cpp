/*
 * Opens a recording for reading and checks it. open() runs fixed steps, each relying on the ones
 * before: open the file, plainly when it is marked closed cleanly or else as a single-writer
 * reader; read the root attributes; match /fields to the record layout; check lengths against the
 * file size; take or flag the overview datasets; and read the events. Every failure throws
 * RecordingReadError with English and Russian text. The read functions then serve data from the
 * slots, which are kept in field-index order.
 */
#include "recording_layout.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <numeric>

#include "export_writer.h"
#include "hdf5_errors.h"
#include "log_and_throw.h"
#include "logger.h"
#include "output_streamer_structure.h"
#include "stored_chunks.h"
#include "system_reason.h"

namespace {

// The same names the writer gives the groups and the events dataset.
const char* const FIELDS = "fields";
const char* const OVERVIEW = "overview";
const char* const EVENTS = "events";
// Chunk of a dataset stored whole (not chunked), as read into the cache.
constexpr qint64 UNCHUNKED_SAMPLES = 1 << 16;
// Overview rows a cache chunk holds when the file does not say: about 13 s of samples.
constexpr qint64 OVERVIEW_CHUNK_SAMPLES = 1 << 18;
// Floor on rows per cache chunk: for a level of length 1 << 16 the division gives 4 rows, raised
// to 16.
constexpr qint64 LEAST_OVERVIEW_CHUNK_ROWS = 16;

[[noreturn]] void fail(const QString& english, const QString& russian) {
    log_and_throw<RecordingReadError>(english, russian);
}

// Tests each prefix in turn, such as "overview", then "overview/1024", then the full path.
bool has_link(hid_t location, const QByteArray& path) {
    // Every step of the path must be there before the next is asked for.
    int at = 0;
    while (true) {
        const int slash = path.indexOf('/', at);
        const QByteArray part = slash < 0 ? path : path.left(slash);
        if (H5Lexists(location, part.constData(), H5P_DEFAULT) <= 0) return false;
        if (slash < 0) return true;
        at = slash + 1;
    }
}

bool has_attribute(hid_t object, const char* name) {
    // A negative answer, which means an error, counts as absent.
    return H5Aexists(object, name) > 0;
}

// Reads a variable-length string, copied and then freed with H5free_memory, or a fixed-length one,
// read into a buffer one byte longer so the text ends in a zero even when it fills the whole size.
// Anything that is not a string gives nothing.
std::optional<QString> text_attribute(hid_t object, const char* name) {
    if (!has_attribute(object, name)) return std::nullopt;
    Hdf5Id attribute(H5Aopen(object, name, H5P_DEFAULT), H5Aclose);
    Hdf5Id type(H5Aget_type(attribute.get()), H5Tclose);
    if (!attribute.valid() || H5Tget_class(type.get()) != H5T_STRING) return std::nullopt;
    if (H5Tis_variable_str(type.get()) > 0) {
        Hdf5Id memory(H5Tcopy(H5T_C_S1), H5Tclose);
        H5Tset_size(memory.get(), H5T_VARIABLE);
        H5Tset_cset(memory.get(), H5Tget_cset(type.get()));
        char* value = nullptr;
        if (H5Aread(attribute.get(), memory.get(), &value) < 0 || !value) return std::nullopt;
        const QString text = QString::fromUtf8(value);
        H5free_memory(value);
        return text;
    }
    const size_t size = H5Tget_size(type.get());
    QByteArray value(static_cast<int>(size) + 1, '\0');
    if (H5Aread(attribute.get(), type.get(), value.data()) < 0) return std::nullopt;
    return QString::fromUtf8(value.constData());
}

// Any integer type with exactly one element, converted to int64 by HDF5; other classes or shapes
// give nothing.
std::optional<qint64> number_attribute(hid_t object, const char* name) {
    if (!has_attribute(object, name)) return std::nullopt;
    Hdf5Id attribute(H5Aopen(object, name, H5P_DEFAULT), H5Aclose);
    Hdf5Id type(H5Aget_type(attribute.get()), H5Tclose);
    Hdf5Id space(H5Aget_space(attribute.get()), H5Sclose);
    qint64 value = 0;
    if (!attribute.valid() || H5Tget_class(type.get()) != H5T_INTEGER ||
        H5Sget_simple_extent_npoints(space.get()) != 1 ||
        H5Aread(attribute.get(), H5T_NATIVE_INT64, &value) < 0)
        return std::nullopt;
    return value;
}

// Dimensions of an integer dataset, or nothing when it holds something else.
std::optional<std::vector<hsize_t>> integer_shape(hid_t dataset) {
    Hdf5Id type(H5Dget_type(dataset), H5Tclose);
    Hdf5Id space(H5Dget_space(dataset), H5Sclose);
    // Integers wider than 32 bits are refused, since samples and rows are read as native int32.
    if (H5Tget_class(type.get()) != H5T_INTEGER || H5Tget_size(type.get()) > sizeof(qint32))
        return std::nullopt;
    const int rank = H5Sget_simple_extent_ndims(space.get());
    if (rank < 0) return std::nullopt;
    std::vector<hsize_t> dims(static_cast<size_t>(rank));
    H5Sget_simple_extent_dims(space.get(), dims.data(), nullptr);
    return dims;
}

// Length of the dataset's chunks along its first dimension, or 0 when it is not chunked.
qint64 chunk_rows(hid_t dataset) {
    Hdf5Id dcpl(H5Dget_create_plist(dataset), H5Pclose);
    if (H5Pget_layout(dcpl.get()) != H5D_CHUNKED) return 0;
    hsize_t dims[H5S_MAX_RANK] = {};
    // H5Pget_chunk returns the rank, so anything below 1 means no chunk dimensions.
    if (H5Pget_chunk(dcpl.get(), H5S_MAX_RANK, dims) < 1) return 0;
    return static_cast<qint64>(dims[0]);
}

// Asks for each name twice: first for its length with no buffer, then into a buffer with room for
// the ending zero. A name whose length cannot be read is skipped.
QStringList member_names(hid_t group) {
    QStringList names;
    H5G_info_t info{};
    if (H5Gget_info(group, &info) < 0) return names;
    for (hsize_t i = 0; i < info.nlinks; ++i) {
        const ssize_t length =
            H5Lget_name_by_idx(group, ".", H5_INDEX_NAME, H5_ITER_INC, i, nullptr, 0, H5P_DEFAULT);
        if (length < 0) continue;
        QByteArray name(static_cast<int>(length) + 1, '\0');
        H5Lget_name_by_idx(group, ".", H5_INDEX_NAME, H5_ITER_INC, i, name.data(),
                           static_cast<size_t>(name.size()), H5P_DEFAULT);
        names << QString::fromUtf8(name.constData());
    }
    return names;
}

}  // namespace

void RecordingLayout::open(const QString& path) {
    info.path = path;
    _open_file();
    _read_attributes();
    _open_fields();
    _check_lengths();
    _open_overview();
    _read_events();
    H5Eclear2(H5E_DEFAULT);
}

void RecordingLayout::_fail_reading(const QString& what) const {
    const QString why = Hdf5Errors::reason();
    // The Russian text falls back to a generic HDF5 error when HDF5 gives no reason.
    fail(QStringLiteral("Recording %1: reading %2 failed: %3").arg(info.path, what, why),
         QStringLiteral("не удаётся прочитать %1: %2")
             .arg(what, why.isEmpty() ? QStringLiteral("ошибка HDF5") : why));
}

void RecordingLayout::_open_file() {
    const QByteArray name = QFile::encodeName(info.path);
    // Looked at first through a plain descriptor: a missing file or a FIFO gets its own reason,
    // and reading never waits for a writer.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        const int error = errno;
        if (fd >= 0) ::close(fd);
        fail(QStringLiteral("Open failed: cannot read %1: %2")
                 .arg(info.path, SystemReason::english(error)),
             QStringLiteral("не удаётся прочитать файл %1: %2")
                 .arg(info.path, SystemReason::russian(error)));
    }
    ::close(fd);
    // Only a regular file reaches HDF5; a negative H5Fis_hdf5 result, meaning an error, is treated
    // as not HDF5.
    if (!S_ISREG(status.st_mode) || H5Fis_hdf5(name.constData()) <= 0) {
        H5Eclear2(H5E_DEFAULT);
        fail(QStringLiteral("Open failed: %1 is not an HDF5 file").arg(info.path),
             QStringLiteral("файл %1 — не файл HDF5").arg(QFileInfo(info.path).fileName()));
    }
    // This size bounds the claimed lengths in _check_lengths and _read_events.
    _file_bytes = static_cast<qint64>(status.st_size);

    // A file closed cleanly opens as any HDF5 file; one without the mark (a crash, or a
    // recording still being written) as a single-writer reader, which sees every flushed chunk.
    Hdf5Id plain(H5Fopen(name.constData(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
    info.closed_cleanly =
        plain.valid() && number_attribute(plain.get(), "closed_cleanly").value_or(0) != 0;
    if (info.closed_cleanly) {
        _file = std::move(plain);
        return;
    }
    // The fallback order is a single-writer reader, then the plain open without a mark, then
    // failure.
    Hdf5Id swmr(H5Fopen(name.constData(), H5F_ACC_RDONLY | H5F_ACC_SWMR_READ, H5P_DEFAULT),
                H5Fclose);
    if (swmr.valid())
        _file = std::move(swmr);
    else if (plain.valid())
        _file = std::move(plain);
    else
        _fail_reading(QStringLiteral("the file"));
    H5Eclear2(H5E_DEFAULT);
}

void RecordingLayout::_read_attributes() {
    auto missing = [this](const QString& what, const QString& russian) {
        fail(QStringLiteral("Open failed: %1 is not a recording: %2 is missing")
                 .arg(info.path, what),
             QStringLiteral("файл не является записью: в нём нет %1").arg(russian));
    };
    const hid_t root = _file.get();
    const auto rate = number_attribute(root, "rate_hz");
    // The rate must be positive and fit an int; started is required, while source and mode may be
    // missing and then read as empty.
    if (!rate || *rate <= 0 || *rate > std::numeric_limits<int>::max())
        missing(QStringLiteral("rate_hz"), QStringLiteral("атрибута rate_hz"));
    info.rate_hz = static_cast<int>(*rate);
    const auto started = text_attribute(root, "started");
    info.started = started ? QDateTime::fromString(*started, Qt::ISODateWithMs) : QDateTime();
    if (!info.started.isValid())
        missing(QStringLiteral("started"), QStringLiteral("атрибута started"));
    info.source = text_attribute(root, "source").value_or(QString());
    info.mode = text_attribute(root, "mode").value_or(QString());
    if (!has_link(root, FIELDS))
        missing(QStringLiteral("/fields"), QStringLiteral("группы /fields"));
}

void RecordingLayout::_open_fields() {
    // Dataset names are the export file names of the record layout's fields, without ".dat".
    const OutputStreamerStructure structure;
    QHash<QString, int> index_of;
    for (const auto& [name, entry] : structure.fields_map) {
        QString dataset = ExportWriter::file_name(name);
        // Drops the four characters of ".dat".
        dataset.chop(4);
        index_of.insert(dataset, entry.index);
    }
    Hdf5Id group(H5Gopen2(_file.get(), FIELDS, H5P_DEFAULT), H5Gclose);
    if (!group.valid()) _fail_reading(QStringLiteral("/fields"));
    // Each chunk is read once into the reader's own cache: HDF5's would only copy it again.
    Hdf5Id dapl(H5Pcreate(H5P_DATASET_ACCESS), H5Pclose);
    H5Pset_chunk_cache(dapl.get(), H5D_CHUNK_CACHE_NSLOTS_DEFAULT, 0, H5D_CHUNK_CACHE_W0_DEFAULT);

    std::vector<Slot> found;
    std::vector<RecordingFieldInfo> fields;
    // Names that are not layout fields are logged and skipped, not treated as failures.
    for (const QString& name : member_names(group.get())) {
        const auto index = index_of.find(name);
        if (index == index_of.end()) {
            qCWarning(logger()).noquote()
                << QStringLiteral(
                       "Recording %1: /fields/%2 is not a field of the record layout; "
                       "left aside")
                       .arg(info.path, name);
            continue;
        }
        Slot slot;
        slot.samples =
            Hdf5Id(H5Dopen2(group.get(), name.toUtf8().constData(), dapl.get()), H5Dclose);
        const auto shape = slot.samples.valid() ? integer_shape(slot.samples.get()) : std::nullopt;
        if (!shape || shape->size() != 1)
            fail(QStringLiteral("Open failed: %1: /fields/%2 is not a series of whole numbers")
                     .arg(info.path, name),
                 QStringLiteral("/fields/%1 — не ряд целых чисел").arg(name));
        slot.length = static_cast<qint64>((*shape)[0]);
        slot.sample_chunk = chunk_rows(slot.samples.get());
        // An unchunked dataset is cached in pieces of UNCHUNKED_SAMPLES, and only chunked datasets
        // get samples_stored.
        if (slot.sample_chunk <= 0)
            slot.sample_chunk = UNCHUNKED_SAMPLES;
        else
            slot.samples_stored = StoredChunks::readable(slot.samples.get());
        const QString friendly = structure.fields_map[static_cast<size_t>(*index)].first;
        fields.push_back({*index, name, friendly});
        found.push_back(std::move(slot));
    }
    if (found.empty())
        fail(QStringLiteral("Open failed: %1 is not a recording: /fields holds no field of the "
                            "record layout")
                 .arg(info.path),
             QStringLiteral("файл не является записью: в /fields нет ни одного поля"));
    // Slots in field-index order, as the recorder writes them.
    std::vector<size_t> order(found.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&fields](size_t a, size_t b) { return fields[a].field < fields[b].field; });
    info.samples = found[order.front()].length;
    for (size_t i : order) {
        info.samples = std::min(info.samples, found[i].length);
        info.fields.push_back(fields[i]);
        field_slots.push_back(std::move(found[i]));
    }
}

void RecordingLayout::_check_lengths() {
    for (size_t slot = 0; slot < field_slots.size(); ++slot) {
        const qint64 length = field_slots[slot].length;
        // The length divided by MOST_PACKED, times 4 bytes, must not exceed the file size. If
        // MOST_PACKED were 1000, a 1000000-byte file would allow up to 250000999 samples.
        if (length / MOST_PACKED * static_cast<qint64>(sizeof(qint32)) <= _file_bytes) continue;
        const QString& name = info.fields[slot].dataset;
        fail(QStringLiteral("Open failed: %1: /fields/%2 claims %3 samples, far beyond what the "
                            "file's %4 bytes can hold")
                 .arg(info.path, name)
                 .arg(length)
                 .arg(_file_bytes),
             QStringLiteral("/fields/%1 заявляет %2 отсчётов — намного больше, чем вмещает файл "
                            "размером %3 байт")
                 .arg(name)
                 .arg(length)
                 .arg(_file_bytes));
    }
}

void RecordingLayout::_open_overview() {
    const qint64 samples = info.samples;
    Hdf5Id dapl(H5Pcreate(H5P_DATASET_ACCESS), H5Pclose);
    H5Pset_chunk_cache(dapl.get(), H5D_CHUNK_CACHE_NSLOTS_DEFAULT, 0, H5D_CHUNK_CACHE_W0_DEFAULT);
    for (size_t s = 0; s < field_slots.size(); ++s) {
        Slot& slot = field_slots[s];
        for (int level = 0; level < OverviewLevels::LEVELS; ++level) {
            const auto l = static_cast<size_t>(level);
            const qint64 length = OverviewLevels::LENGTHS[l];
            // The default cache chunk, used when the dataset is not chunked or is missing.
            slot.row_chunk[l] =
                std::max(LEAST_OVERVIEW_CHUNK_ROWS, OVERVIEW_CHUNK_SAMPLES / length);
            const QByteArray path = QStringLiteral("%1/%2/%3")
                                        .arg(QLatin1String(OVERVIEW))
                                        .arg(length)
                                        .arg(info.fields[s].dataset)
                                        .toUtf8();
            // Rows the field's own length makes, and those inside the recording's samples.
            const qint64 expected = (slot.length + length - 1) / length;
            const qint64 inside = slot.length == samples ? expected : samples / length;
            Hdf5Id dataset;
            if (has_link(_file.get(), path))
                dataset = Hdf5Id(H5Dopen2(_file.get(), path.constData(), dapl.get()), H5Dclose);
            const auto shape = dataset.valid() ? integer_shape(dataset.get()) : std::nullopt;
            const qint64 rows = shape && shape->size() == 2 && (*shape)[1] == 2
                                    ? static_cast<qint64>((*shape)[0])
                                    : -1;
            // More rows than the field's length can make means the dataset belongs to something
            // else.
            if (rows < 0 || rows > expected) {
                // Missing or not this field's: every row is computed from the samples.
                info.overview_recomputed = true;
                continue;
            }
            // A clean file holds every row; a crashed one may lack its last runs.
            if (info.closed_cleanly && rows != expected) info.overview_recomputed = true;
            // Rows beyond the recording's samples are never read from the file.
            slot.file_rows[l] = std::min(rows, inside);
            // The file's own chunk length replaces the default, and stored chunks are used only
            // when the dataset is chunked.
            if (const qint64 chunk = chunk_rows(dataset.get()); chunk > 0) {
                slot.row_chunk[l] = chunk;
                slot.rows_stored[l] = StoredChunks::readable(dataset.get());
            }
            slot.overview[l] = std::move(dataset);
        }
    }
    H5Eclear2(H5E_DEFAULT);
}

void RecordingLayout::_read_events() {
    // A file without events is accepted, with no events.
    if (!has_link(_file.get(), EVENTS)) return;
    Hdf5Id dataset(H5Dopen2(_file.get(), EVENTS, H5P_DEFAULT), H5Dclose);
    Hdf5Id space(dataset.valid() ? H5Dget_space(dataset.get()) : H5I_INVALID_HID, H5Sclose);
    hsize_t rows = 0;
    if (!space.valid() || H5Sget_simple_extent_ndims(space.get()) != 1 ||
        H5Sget_simple_extent_dims(space.get(), &rows, nullptr) < 0)
        _fail_reading(QStringLiteral("/events"));
    // Sample, kind and count: at least 17 bytes a row.
    if (static_cast<qint64>(rows) / MOST_PACKED * 17 > _file_bytes)
        fail(QStringLiteral("Open failed: %1: /events claims %2 rows, far beyond the file's size")
                 .arg(info.path)
                 .arg(rows),
             QStringLiteral("/events заявляет %1 событий — намного больше, чем вмещает файл")
                 .arg(rows));
    // The same memory layout the writer uses, so rows are converted straight into RecordingEvent.
    Hdf5Id type(H5Tcreate(H5T_COMPOUND, sizeof(RecordingEvent)), H5Tclose);
    H5Tinsert(type.get(), "sample", offsetof(RecordingEvent, sample), H5T_NATIVE_INT64);
    H5Tinsert(type.get(), "kind", offsetof(RecordingEvent, kind), H5T_NATIVE_UINT8);
    H5Tinsert(type.get(), "count", offsetof(RecordingEvent, count), H5T_NATIVE_INT64);
    events.resize(rows);
    if (rows > 0 &&
        H5Dread(dataset.get(), type.get(), H5S_ALL, H5S_ALL, H5P_DEFAULT, events.data()) < 0)
        _fail_reading(QStringLiteral("/events"));
    // Events past the samples read (a crashed file's last second) have nothing to mark.
    events.erase(std::remove_if(events.begin(), events.end(),
                                [this](const RecordingEvent& event) {
                                    // A sample equal to info.samples is kept, marking the very
                                    // end.
                                    return event.sample < 0 || event.sample > info.samples;
                                }),
                 events.end());
    // A stable sort keeps the file's order for events at the same sample.
    std::stable_sort(
        events.begin(), events.end(),
        [](const RecordingEvent& a, const RecordingEvent& b) { return a.sample < b.sample; });
}

// Accepts only whole ranges inside info.samples; the read functions below do not check slot or
// range themselves.
void RecordingLayout::check_range(int slot, qint64 first, qint64 count) const {
    if (slot >= 0 && slot < static_cast<int>(field_slots.size()) && first >= 0 && count >= 0 &&
        first + count <= info.samples)
        return;
    fail(QStringLiteral("Recording %1: samples %2 .. %3 of slot %4 are outside the recording "
                        "(%5 samples, %6 fields)")
             .arg(info.path)
             .arg(first)
             .arg(first + count)
             .arg(slot)
             .arg(info.samples)
             .arg(field_slots.size()),
         QStringLiteral("отсчёты %1 … %2 вне записи").arg(first).arg(first + count));
}

// `out` must hold count values; HDF5 converts the stored integers to native int32.
void RecordingLayout::read_samples(int slot, qint64 first, qint64 count, qint32* out) const {
    const hid_t dataset = field_slots[static_cast<size_t>(slot)].samples.get();
    const hsize_t start[1] = {static_cast<hsize_t>(first)};
    const hsize_t size[1] = {static_cast<hsize_t>(count)};
    Hdf5Id memory(H5Screate_simple(1, size, nullptr), H5Sclose);
    Hdf5Id space(H5Dget_space(dataset), H5Sclose);
    if (H5Sselect_hyperslab(space.get(), H5S_SELECT_SET, start, nullptr, size, nullptr) < 0 ||
        H5Dread(dataset, H5T_NATIVE_INT32, memory.get(), space.get(), H5P_DEFAULT, out) < 0)
        _fail_reading(
            QStringLiteral("/fields/%1").arg(info.fields[static_cast<size_t>(slot)].dataset));
}

// A negative level means the samples. index times the chunk length gives the first row, and an
// overview chunk holds two values a row. Returns false when the chunk cannot be read from the file
// as stored.
bool RecordingLayout::read_stored_chunk(int slot, int level, qint64 index, qint32* out) const {
    const Slot& s = field_slots[static_cast<size_t>(slot)];
    if (level < 0)
        return s.samples_stored &&
               StoredChunks::read(s.samples.get(), index * s.sample_chunk, s.sample_chunk, out);
    const auto l = static_cast<size_t>(level);
    return s.rows_stored[l] &&
           StoredChunks::read(s.overview[l].get(), index * s.row_chunk[l], 2 * s.row_chunk[l], out);
}

// `out` must hold 2 * count values, two per row.
void RecordingLayout::read_rows(int slot, int level, qint64 first, qint64 count,
                                qint32* out) const {
    const hid_t dataset =
        field_slots[static_cast<size_t>(slot)].overview[static_cast<size_t>(level)].get();
    const hsize_t start[2] = {static_cast<hsize_t>(first), 0};
    const hsize_t size[2] = {static_cast<hsize_t>(count), 2};
    Hdf5Id memory(H5Screate_simple(2, size, nullptr), H5Sclose);
    Hdf5Id space(H5Dget_space(dataset), H5Sclose);
    if (H5Sselect_hyperslab(space.get(), H5S_SELECT_SET, start, nullptr, size, nullptr) < 0 ||
        H5Dread(dataset, H5T_NATIVE_INT32, memory.get(), space.get(), H5P_DEFAULT, out) < 0)
        _fail_reading(QStringLiteral("/overview/%1/%2")
                          .arg(OverviewLevels::LENGTHS[static_cast<size_t>(level)])
                          .arg(info.fields[static_cast<size_t>(slot)].dataset));
}
