#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "output_streamer_structure.h"
#include "recording_progress.h"
#include "recording_queue.h"
#include "recording_settings.h"
#include "recording_sink.h"

// The recorder: takes every block of the stream from the window's loop (or the headless run)
// without waiting and writes it on a thread of its own, in continuous or event mode, until it is
// stopped, reaches its time limit, runs short of disk space or fails to write. Files are always
// left readable; a failure ends only the recording, never the caller.
//
// Called from one thread (the GUI thread): start, take_block, mark, stop, wait. progress() from
// any thread.
class RecordingWriter {
public:
    // Writer's wake-up period while no block comes: checks, stale flushes, figures.
    static constexpr int TICK_MS = 100;
    static constexpr qint64 SPACE_CHECK_MS = 1000;

    explicit RecordingWriter(RecordingSettings settings);
    // Ends the recording cleanly and waits for its files to be closed.
    ~RecordingWriter();
    RecordingWriter(const RecordingWriter&) = delete;
    RecordingWriter& operator=(const RecordingWriter&) = delete;

    // Makes the folder and starts writing; the reason when the start is refused (no trigger
    // field in event mode, a folder that cannot be made, too little free space).
    std::optional<RecordingStop> start();

    // Every block the stream client hands over, and the number of its connection (0: the stream
    // goes on). Shares the bytes; never waits for the disk.
    void take_block(const QByteArray& block, std::uint64_t connection);
    // A "mark" event at the newest record taken.
    void mark();
    // Asks for a clean end: what was taken is written, then the files are closed. Returns at once.
    void stop();
    // Waits until the writer has ended (after stop, or when it ended on its own).
    void wait();

    bool running() const { return _running; }
    RecordingProgress progress() const;
    const RecordingSettings& settings() const { return _settings; }

    // Free bytes for an unprivileged writer in the folder's file system, or -1.
    static qint64 free_bytes(const QString& folder);

private:
    void _run();
    void _loop();
    bool _handle(RecordingQueue::Item& item, qint64 now_ms);
    void _end(const RecordingStop& stop);
    void _publish(qint64 now_ms, RecordingState state, const RecordingStop& stop);

    const RecordingSettings _settings;
    const OutputStreamerStructure _layout;
    RecordingQueue _queue;
    std::unique_ptr<RecordingSink> _sink;
    std::thread _thread;
    std::atomic<bool> _running{false};
    std::atomic<bool> _started{false};

    qint64 _start_ms = 0;
    qint64 _limit_ms = 0;
    std::uint64_t _connection = 0;
    qint64 _free = -1;
    qint64 _space_checked_ms = 0;
    // (time, bytes) of the last few seconds, for the write rate.
    std::deque<std::pair<qint64, qint64>> _rate_window;

    mutable std::mutex _progress_mutex;
    RecordingProgress _progress;
};
