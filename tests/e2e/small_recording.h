#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "output_streamer_structure.h"
#include "recorded_fields.h"
#include "recording_event.h"
#include "recording_file.h"

// A recording written by the recorder's own file writer from a known rule, for the viewer's
// tests: slot s, sample k holds value(s, k), a wandering line with spikes one sample wide.
struct SmallRecording {
    static constexpr int RATE = RecordingFile::RATE_HZ;
    // The time stamp and these fields, by index in the record layout.
    inline static const std::vector<int> FIELDS = {0, 1, 2};
    static constexpr int SPIKE_EVERY = 7919;

    static std::int32_t value(int slot, std::int64_t k) {
        if (slot == 0) return static_cast<std::int32_t>(k);
        if ((k + slot * 131) % SPIKE_EVERY == 0) return (k / SPIKE_EVERY) % 2 ? 1000000 : -1000000;
        const std::int64_t wander = (k * (37 + slot) + (k * k / 997) % 5003) % 20011;
        return static_cast<std::int32_t>(wander - 10000 + slot * 50);
    }

    static QDateTime started() { return QDateTime(QDate(2026, 3, 4), QTime(10, 20, 30)); }

    // Writes `samples` records and `events`; `closed`: false leaves the file as a crash
    // leaves it, with what the last flush wrote: the file is copied while still open, after its
    // last flush, and the original is then closed and removed (nothing in this process keeps a
    // file half open, and no process is forked).
    static void write(const QString& path, std::int64_t samples,
                      const std::vector<RecordingEvent>& events = {}, bool closed = true) {
        if (closed) return _write(path, samples, events, QString());
        const QString open_file = path + QStringLiteral(".open");
        _write(open_file, samples, events, path);
        QFile::remove(open_file);
    }

private:
    static void _write(const QString& path, std::int64_t samples,
                       const std::vector<RecordingEvent>& events, const QString& crash_copy) {
        const OutputStreamerStructure layout;
        const RecordedFields fields(layout, false, FIELDS);
        RecordingFile::Header header;
        header.started = started();
        header.source = QStringLiteral("127.0.0.1:50602");
        RecordingFile file(path, fields, header);
        std::int64_t k = 0;
        while (k < samples) {
            const int count = static_cast<int>(std::min<std::int64_t>(file.room(), samples - k));
            qint32* const* to = file.destinations();
            for (int slot = 0; slot < fields.count(); ++slot)
                for (int i = 0; i < count; ++i) to[slot][i] = value(slot, k + i);
            file.commit(count, 0);
            k += count;
        }
        for (const RecordingEvent& event : events) file.add_event(event, 0);
        if (!crash_copy.isEmpty()) QFile::copy(path, crash_copy);
        file.close();
    }

public:
    // Slots of the written fields, in the file's order (the time stamp is always recorded).
    static QString name(int slot) {
        const OutputStreamerStructure layout;
        return RecordedFields(layout, false, FIELDS).friendly_name(slot);
    }
    static int slot_count() {
        const OutputStreamerStructure layout;
        return RecordedFields(layout, false, FIELDS).count();
    }
};
