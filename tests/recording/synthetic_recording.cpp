#include "synthetic_recording.h"

#include <hdf5.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>

#include "output_streamer_structure.h"
#include "recorded_fields.h"
#include "recording_file.h"

namespace SyntheticRecording {

namespace {
// A fixed scramble of the index: spikes and noise that look random but are the same each run.
quint32 scramble(qint64 k, int slot) {
    quint64 x = static_cast<quint64>(k) * 0x9E3779B97F4A7C15ull + static_cast<quint64>(slot);
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 32;
    return static_cast<quint32>(x);
}

// Roughly one sample in this many is a spike.
constexpr quint32 SPIKE_EVERY = 7919;
}  // namespace

std::vector<int> chosen_fields() {
    return {3, 10, 150};
}

qint32 value(int slot, qint64 k) {
    const quint32 hash = scramble(k, slot);
    const bool spike = hash % SPIKE_EVERY == 0;
    const qint32 spike_size = (hash & 0x10000u) ? 900000 : -900000;
    switch (slot % 4) {
        case 0:
            return static_cast<qint32>(k);  // rises like a time stamp
        case 1:
            return static_cast<qint32>(200000.0 * std::sin(2 * 3.14159265358979 * k / 74000.0)) +
                   (spike ? spike_size : 0);
        case 2:
            return static_cast<qint32>(((k / 1237) + (k / 3001)) & 1);
        default:
            return static_cast<qint32>(hash % 2001) - 1000 + (spike ? spike_size : 0);
    }
}

namespace {

void write_file(const QString& path, const RecordedFields& fields, qint64 samples, End end,
                const std::vector<RecordingEvent>& events,
                const std::function<void()>& before_end) {
    RecordingFile::Header header;
    header.started = STARTED;
    header.source = QStringLiteral("127.0.0.1:50602");
    const ssize_t files_before = H5Fget_obj_count(H5F_OBJ_ALL, H5F_OBJ_FILE);
    RecordingFile file(path, fields, header);
    for (qint64 k = 0; k < samples;) {
        const int count = static_cast<int>(std::min<qint64>(file.room(), samples - k));
        for (int slot = 0; slot < fields.count(); ++slot) {
            qint32* out = file.destinations()[slot];
            for (int i = 0; i < count; ++i) out[i] = value(slot, k + i);
        }
        file.commit(count, 0);
        k += count;
    }
    for (const RecordingEvent& event : events) file.add_event(event, 0);
    file.flush_if_stale(RecordingFile::STALE_MS);
    if (before_end) before_end();
    // Gone at once, as a killed recorder is: nothing closes the file.
    if (end == End::KILLED) ::_exit(0);
    if (end == End::ABANDONED) {
        file.abandon();
        // HDF5 has let go of the file, and the process ends normally, exit handlers and all.
        if (H5Fget_obj_count(H5F_OBJ_ALL, H5F_OBJ_FILE) != files_before) ::_exit(3);
        std::exit(0);
    }
    file.close();
}

}  // namespace

std::vector<std::vector<qint32>> write(const QString& path, qint64 samples, End end,
                                       const std::vector<RecordingEvent>& events,
                                       const std::function<void()>& before_end) {
    const OutputStreamerStructure layout;
    const RecordedFields fields(layout, false, chosen_fields());
    if (end != End::CLOSED) {
        const pid_t child = ::fork();
        if (child == 0) write_file(path, fields, samples, end, events, before_end);
        int status = 0;
        // Nothing is returned unless the writing process ended as its end says: exit status 0.
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0)
            return {};
    } else {
        write_file(path, fields, samples, end, events, before_end);
    }
    std::vector<std::vector<qint32>> written(static_cast<size_t>(fields.count()));
    for (int slot = 0; slot < fields.count(); ++slot)
        for (qint64 k = 0; k < samples; ++k)
            written[static_cast<size_t>(slot)].push_back(value(slot, k));
    return written;
}

}  // namespace SyntheticRecording
