/*
 * Reads an HDF5 recording back through the C API, opening the file read-only once in the
 * constructor (optionally as a single-writer reader) and closing it in the destructor. Each reader
 * opens the dataset, group or attribute it needs by path, reads into a native buffer, and closes
 * every id it opened before returning. `field` and `overview` share `_read_int32`, and
 * `field_range` first asks `field_length` for the bounds. A closed file, a missing object or a
 * failed read gives an empty vector, an empty list or `nullopt`, so a test check fails instead of
 * the process crashing.
 */
#include "recording_read.h"

#include <QFile>
#include <algorithm>
#include <cstddef>

RecordingRead::RecordingRead(const QString& path, bool swmr) {
    // Turns off HDF5's automatic error printing on the default stack, so probing for missing
    // objects stays quiet and failure shows only in the returned values.
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    const unsigned flags = H5F_ACC_RDONLY | (swmr ? H5F_ACC_SWMR_READ : 0u);
    // A failed open leaves `_file` negative, and every reader checks that before touching the
    // file.
    _file = H5Fopen(QFile::encodeName(path).constData(), flags, H5P_DEFAULT);
}

RecordingRead::~RecordingRead() {
    if (_file >= 0) H5Fclose(_file);
}

std::vector<std::int32_t> RecordingRead::_read_int32(const QString& path, int columns) const {
    std::vector<std::int32_t> values;
    if (_file < 0) return values;
    const hid_t dataset = H5Dopen2(_file, path.toUtf8().constData(), H5P_DEFAULT);
    if (dataset < 0) return values;
    const hid_t space = H5Dget_space(dataset);
    hsize_t dims[2] = {0, 1};
    const int rank = H5Sget_simple_extent_dims(space, dims, nullptr);
    // With one column the dataset must be 1-D; with more it must be 2-D with exactly that many
    // columns. For example, `overview` with dims {500, 2} reads 1000 values row by row, and any
    // other shape leaves the result empty.
    if (rank == (columns > 1 ? 2 : 1) && (columns == 1 || dims[1] == hsize_t(columns))) {
        values.resize(static_cast<size_t>(dims[0]) * static_cast<size_t>(columns));
        // An empty dataset skips the read, and a failed read clears the buffer so no partial data
        // is returned.
        if (!values.empty() &&
            H5Dread(dataset, H5T_NATIVE_INT32, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()) < 0)
            values.clear();
    }
    H5Sclose(space);
    H5Dclose(dataset);
    return values;
}

std::vector<std::int32_t> RecordingRead::field(const QString& name) const {
    return _read_int32(QStringLiteral("/fields/") + name, 1);
}

std::int64_t RecordingRead::field_length(const QString& name) const {
    if (_file < 0) return -1;
    const hid_t dataset =
        H5Dopen2(_file, (QStringLiteral("/fields/") + name).toUtf8().constData(), H5P_DEFAULT);
    if (dataset < 0) return -1;
    const hid_t space = H5Dget_space(dataset);
    // Counts every element in the dataspace, which for the 1-D fields is their length.
    const auto length = static_cast<std::int64_t>(H5Sget_simple_extent_npoints(space));
    H5Sclose(space);
    H5Dclose(dataset);
    return length;
}

std::vector<std::int32_t> RecordingRead::field_range(const QString& name, std::int64_t start,
                                                     std::int64_t count) const {
    std::vector<std::int32_t> values;
    const std::int64_t length = field_length(name);
    // Clamps `count` to what remains: with length 10, start 8 and count 5 it reads 2. A missing
    // field has length -1, so `count` drops to zero or below and the result is empty.
    count = std::min(count, length - start);
    if (count <= 0 || start < 0) return values;
    // The dataset is known to exist because `field_length` just opened it.
    const hid_t dataset =
        H5Dopen2(_file, (QStringLiteral("/fields/") + name).toUtf8().constData(), H5P_DEFAULT);
    const hid_t space = H5Dget_space(dataset);
    const hsize_t offset[1] = {static_cast<hsize_t>(start)};
    const hsize_t size[1] = {static_cast<hsize_t>(count)};
    // Selects the requested run in the file's space and reads it into a memory space of exactly
    // `count` values.
    H5Sselect_hyperslab(space, H5S_SELECT_SET, offset, nullptr, size, nullptr);
    const hid_t memory = H5Screate_simple(1, size, nullptr);
    values.resize(static_cast<size_t>(count));
    if (H5Dread(dataset, H5T_NATIVE_INT32, memory, space, H5P_DEFAULT, values.data()) < 0)
        values.clear();
    H5Sclose(memory);
    H5Sclose(space);
    H5Dclose(dataset);
    return values;
}

std::vector<std::int32_t> RecordingRead::overview(int length, const QString& name) const {
    return _read_int32(QStringLiteral("/overview/%1/%2").arg(length).arg(name), 2);
}

std::vector<RecordingEvent> RecordingRead::events() const {
    std::vector<RecordingEvent> events;
    if (_file < 0) return events;
    const hid_t dataset = H5Dopen2(_file, "/events", H5P_DEFAULT);
    if (dataset < 0) return events;
    // Builds a compound memory type over `RecordingEvent`'s own offsets; HDF5 matches compound
    // members by name, so the file's member order does not matter.
    const hid_t type = H5Tcreate(H5T_COMPOUND, sizeof(RecordingEvent));
    H5Tinsert(type, "sample", offsetof(RecordingEvent, sample), H5T_NATIVE_INT64);
    H5Tinsert(type, "kind", offsetof(RecordingEvent, kind), H5T_NATIVE_UINT8);
    H5Tinsert(type, "count", offsetof(RecordingEvent, count), H5T_NATIVE_INT64);
    const hid_t space = H5Dget_space(dataset);
    events.resize(static_cast<size_t>(H5Sget_simple_extent_npoints(space)));
    if (!events.empty() && H5Dread(dataset, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, events.data()) < 0)
        events.clear();
    H5Sclose(space);
    H5Tclose(type);
    H5Dclose(dataset);
    return events;
}

QStringList RecordingRead::members(const QString& group) const {
    QStringList names;
    if (_file < 0) return names;
    const hid_t id = H5Gopen2(_file, group.toUtf8().constData(), H5P_DEFAULT);
    if (id < 0) return names;
    H5G_info_t info{};
    H5Gget_info(id, &info);
    for (hsize_t i = 0; i < info.nlinks; ++i) {
        char name[512] = {};
        // Walks the links in increasing name order and skips any link whose name cannot be read.
        if (H5Lget_name_by_idx(id, ".", H5_INDEX_NAME, H5_ITER_INC, i, name, sizeof name,
                               H5P_DEFAULT) >= 0)
            names << QString::fromUtf8(name);
    }
    H5Gclose(id);
    return names;
}

std::optional<QString> RecordingRead::text_attribute(const QString& object,
                                                     const QString& name) const {
    if (_file < 0) return std::nullopt;
    const hid_t attribute = H5Aopen_by_name(_file, object.toUtf8().constData(),
                                            name.toUtf8().constData(), H5P_DEFAULT, H5P_DEFAULT);
    if (attribute < 0) return std::nullopt;
    // Reads the attribute as a variable-length UTF-8 string; HDF5 allocates the text, which must
    // be freed with `H5free_memory`.
    const hid_t type = H5Tcopy(H5T_C_S1);
    H5Tset_size(type, H5T_VARIABLE);
    H5Tset_cset(type, H5T_CSET_UTF8);
    char* text = nullptr;
    std::optional<QString> value;
    if (H5Aread(attribute, type, &text) >= 0 && text) {
        value = QString::fromUtf8(text);
        H5free_memory(text);
    }
    H5Tclose(type);
    H5Aclose(attribute);
    return value;
}

std::optional<std::int64_t> RecordingRead::number_attribute(const QString& object,
                                                            const QString& name) const {
    if (_file < 0) return std::nullopt;
    const hid_t attribute = H5Aopen_by_name(_file, object.toUtf8().constData(),
                                            name.toUtf8().constData(), H5P_DEFAULT, H5P_DEFAULT);
    if (attribute < 0) return std::nullopt;
    std::int64_t value = 0;
    // HDF5 converts the stored integer to native int64; a failed read gives `nullopt`, not 0.
    const bool read = H5Aread(attribute, H5T_NATIVE_INT64, &value) >= 0;
    H5Aclose(attribute);
    return read ? std::optional<std::int64_t>(value) : std::nullopt;
}
