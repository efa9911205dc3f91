#pragma once

#include <hdf5.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "recording_event.h"

// Reads a recording back through HDF5's C API, as any reader would, for the tests' checks.
// Every read of something missing gives an empty or absent result, so a check fails rather than
// the test crashing.
class RecordingRead {
public:
    // swmr: open as a single-writer reader (a file not closed cleanly needs it).
    explicit RecordingRead(const QString& path, bool swmr = false);
    ~RecordingRead();
    RecordingRead(const RecordingRead&) = delete;
    RecordingRead& operator=(const RecordingRead&) = delete;

    bool is_open() const { return _file >= 0; }
    std::vector<std::int32_t> field(const QString& name) const;
    // Samples start .. start+count-1 of a field (fewer at its end).
    std::vector<std::int32_t> field_range(const QString& name, std::int64_t start,
                                          std::int64_t count) const;
    // Length of a field's dataset, -1 when it is missing.
    std::int64_t field_length(const QString& name) const;
    // Rows of /overview/<length>/<name>, two numbers a row.
    std::vector<std::int32_t> overview(int length, const QString& name) const;
    std::vector<RecordingEvent> events() const;
    // Names in a group, e.g. "/fields".
    QStringList members(const QString& group) const;
    std::optional<QString> text_attribute(const QString& object, const QString& name) const;
    std::optional<std::int64_t> number_attribute(const QString& object, const QString& name) const;

private:
    std::vector<std::int32_t> _read_int32(const QString& path, int columns) const;
    hid_t _file = -1;
};
