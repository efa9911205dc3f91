/*
 * Runs a recording on a thread of its own. start() checks the trigger, the folder and the free
 * space, makes an event or continuous sink and launches _run. The caller's thread feeds take_block
 * and mark into a bounded queue, and stop() closes it. _loop pops items with a timeout, hands them
 * to the sink, ticks it, rechecks free space and the time limit, and publishes progress. _end
 * shuts the queue, finishes or abandons the files and publishes the final state, which progress()
 * copies under the mutex.
 */
#include "recording_writer.h"

#include <sys/statvfs.h>

#include <QDateTime>
#include <QFile>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "continuous_recording.h"
#include "event_recording.h"
#include "hdf5_errors.h"
#include "logger.h"
#include "recording_texts.h"

namespace {

// Span over which the write rate is averaged.
constexpr qint64 RATE_WINDOW_MS = 10000;
// At most one rate point a second enters the window.
constexpr qint64 RATE_STEP_MS = 1000;
// While items keep arriving, progress is republished at most this often.
constexpr qint64 PUBLISH_MS = 200;

qint64 steady_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// An explicit block count wins; otherwise QUEUE_SECONDS of stream, rounded up so that the queue
// never holds less.
int queue_capacity(const RecordingSettings& settings) {
    if (settings.queue_blocks > 0) return settings.queue_blocks;
    return static_cast<int>(std::ceil(RecordingSettings::QUEUE_SECONDS / PlotData::TIME_SEGMENT));
}

RecordingStop stop_with(RecordingStop::Cause cause) {
    RecordingStop stop;
    stop.cause = cause;
    return stop;
}

}  // namespace

// The queue's record size reads _layout, so _layout must be initialized before _queue.
RecordingWriter::RecordingWriter(RecordingSettings settings)
    : _settings(std::move(settings)),
      _queue(queue_capacity(_settings), static_cast<int>(_layout.structure.size()) *
                                            OutputStreamerStructure::FIELD_LENGTH_BYTES) {
    _progress.mode = _settings.mode;
}

// Closes the queue and joins, so the thread never outlives the object it runs on.
RecordingWriter::~RecordingWriter() {
    stop();
    wait();
}

// Returns -1 when statvfs fails, and callers never stop on that. The result is the blocks
// available to unprivileged users times the fragment size.
qint64 RecordingWriter::free_bytes(const QString& folder) {
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(folder).constData(), &info) != 0) return -1;
    return static_cast<qint64>(info.f_bavail) * static_cast<qint64>(info.f_frsize);
}

// A second call does nothing. A refusal is logged, stored as IDLE (FAILED for a folder failure)
// and returned.
std::optional<RecordingStop> RecordingWriter::start() {
    if (_started) return std::nullopt;
    auto refuse = [this](const RecordingStop& stop) {
        qCCritical(logger()).noquote() << RecordingTexts::english_reason(stop);
        std::lock_guard<std::mutex> lock(_progress_mutex);
        _progress.state = stop.failed() ? RecordingState::FAILED : RecordingState::IDLE;
        _progress.stop = stop;
        return stop;
    };
    if (_settings.mode == RecordingMode::EVENT && _settings.trigger.source < 0)
        return refuse(stop_with(RecordingStop::Cause::NO_TRIGGER));

    const std::filesystem::path folder(QFile::encodeName(_settings.folder).toStdString());
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // A path that exists but is not a folder is turned into not_a_directory when
    // create_directories left no error.
    if (!error && !std::filesystem::is_directory(folder, error) && !error)
        error = std::make_error_code(std::errc::not_a_directory);
    // An empty folder name is refused with ENOENT even when no error came back.
    if (error || _settings.folder.isEmpty()) {
        const int number = error ? error.value() : ENOENT;
        return refuse(RecordingStop::from_failure(
            RecordingFailure(RecordingFailure::Kind::FOLDER, _settings.folder, number,
                             QStringLiteral("Recording: cannot make folder %1: %2")
                                 .arg(_settings.folder, QString::fromStdString(error.message())))));
    }
    _free = free_bytes(_settings.folder);
    // Unknown free space (-1) does not refuse the start.
    if (_free >= 0 && _free < _settings.min_free_bytes) {
        RecordingStop stop = stop_with(RecordingStop::Cause::LOW_SPACE);
        stop.path = _settings.folder;
        stop.min_free_bytes = _settings.min_free_bytes;
        return refuse(stop);
    }

    if (_settings.mode == RecordingMode::EVENT)
        _sink = std::make_unique<EventRecording>(_settings, _layout);
    else
        _sink = std::make_unique<ContinuousRecording>(_settings, _layout);
    // The clocks and the RECORDING state are set before the thread starts, so progress reads
    // correctly at once.
    _start_ms = steady_ms();
    _space_checked_ms = _start_ms;
    _limit_ms = std::llround(_settings.minutes * 60000.0);
    _publish(_start_ms, RecordingState::RECORDING, RecordingStop{});
    _started = true;
    _running = true;
    _thread = std::thread(&RecordingWriter::_run, this);
    return std::nullopt;
}

// Blocks arriving after the writer stopped running are dropped; each carries both a wall-clock and
// a steady time.
void RecordingWriter::take_block(const QByteArray& block, std::uint64_t connection) {
    if (!_running) return;
    _queue.push_block(block, connection, QDateTime::currentMSecsSinceEpoch(), steady_ms());
}

void RecordingWriter::mark() {
    if (_running) _queue.push_mark(steady_ms());
}

// Only closes the queue; the thread ends on its own and wait() joins it.
void RecordingWriter::stop() {
    if (_started) _queue.close();
}

void RecordingWriter::wait() {
    if (_thread.joinable()) _thread.join();
}

RecordingProgress RecordingWriter::progress() const {
    std::lock_guard<std::mutex> lock(_progress_mutex);
    return _progress;
}

// A RecordingFailure ends with its own cause. Any other exception becomes a WRITE failure of the
// last file with error 0. _running is cleared last, so no more blocks or marks are queued.
void RecordingWriter::_run() {
    Hdf5Errors::silence();
    try {
        _loop();
    } catch (const RecordingFailure& failure) {
        _end(RecordingStop::from_failure(failure));
    } catch (const std::exception& failure) {
        _end(RecordingStop::from_failure(RecordingFailure(
            RecordingFailure::Kind::WRITE, _sink->files().last_file(), 0,
            QStringLiteral("Recording: %1").arg(QString::fromLocal8Bit(failure.what())))));
    }
    _running = false;
}

void RecordingWriter::_loop() {
    qint64 published = 0;
    for (;;) {
        // Waits at most TICK_MS, so ticks, space checks and the time limit run even when no block
        // arrives.
        std::optional<RecordingQueue::Item> item = _queue.pop(TICK_MS);
        const qint64 now = steady_ms();
        if (item && !_handle(*item, now)) return;
        _sink->tick(now);
        if (now - _space_checked_ms >= SPACE_CHECK_MS) {
            _space_checked_ms = now;
            _free = free_bytes(_settings.folder);
            if (_free >= 0 && _free < _settings.min_free_bytes) {
                RecordingStop stop = stop_with(RecordingStop::Cause::LOW_SPACE);
                stop.path = _settings.folder;
                stop.min_free_bytes = _settings.min_free_bytes;
                return _end(stop);
            }
        }
        // Blocks taken before the limit are still written when the writer lags behind.
        if (!item && _limit_ms > 0 && now - _start_ms >= _limit_ms)
            return _end(stop_with(RecordingStop::Cause::TIME_LIMIT));
        // Publishes on every idle wake, and otherwise every PUBLISH_MS.
        if (!item || now - published >= PUBLISH_MS) {
            _publish(now, RecordingState::RECORDING, RecordingStop{});
            published = now;
        }
    }
}

// Returns false once the recording has ended. Records passed over before this item are reported
// first, ahead of an END, a limit stop or the block.
bool RecordingWriter::_handle(RecordingQueue::Item& item, qint64 now_ms) {
    using Kind = RecordingQueue::Item::Kind;
    if (item.kind == Kind::MARK) {
        _sink->mark(now_ms);
        return true;
    }
    if (item.passed_over > 0) _sink->gap(item.passed_over, now_ms);
    if (item.kind == Kind::END) {
        _end(stop_with(RecordingStop::Cause::USER));
        return false;
    }
    // The limit is judged by when the block was taken, not when it is written.
    if (_limit_ms > 0 && item.taken_steady_ms - _start_ms >= _limit_ms) {
        _end(stop_with(RecordingStop::Cause::TIME_LIMIT));
        return false;
    }
    // Connection 0 carries no id and keeps the current one. new_connection is reported only on a
    // change from a known id, so the first connection is not one.
    if (item.connection != 0) {
        if (_connection != 0 && item.connection != _connection) _sink->new_connection(now_ms);
        _connection = item.connection;
    }
    _sink->add_block(item.block, item.taken_epoch_ms, now_ms);
    return true;
}

// A failed stop skips finish(). A finish that fails turns a normal stop into a failure, which is
// logged and whose files are abandoned.
void RecordingWriter::_end(const RecordingStop& stop) {
    // Nothing more is taken; what still waits is not written.
    _queue.shut();
    RecordingStop result = stop;
    if (!stop.failed()) {
        try {
            _sink->finish();
        } catch (const RecordingFailure& failure) {
            result = RecordingStop::from_failure(failure);
        }
    }
    if (result.failed()) {
        qCCritical(logger()).noquote() << result.message;
        _sink->abandon();
    } else if (result.cause == RecordingStop::Cause::LOW_SPACE) {
        qCWarning(logger()).noquote() << RecordingTexts::english_reason(result);
    }
    _publish(steady_ms(), result.failed() ? RecordingState::FAILED : RecordingState::FINISHED,
             result);
}

void RecordingWriter::_publish(qint64 now_ms, RecordingState state, const RecordingStop& stop) {
    RecordingProgress progress;
    progress.state = state;
    progress.mode = _settings.mode;
    progress.elapsed_s = static_cast<double>(now_ms - _start_ms) / 1000.0;
    progress.free_bytes = _free;
    progress.gaps = _queue.gaps();
    progress.gap_records = _queue.gap_records();
    progress.queued_blocks = _queue.blocks();
    progress.stop = stop;
    if (_sink) {
        const RecordingFiles& files = _sink->files();
        progress.bytes = files.bytes();
        progress.records = files.records_written();
        progress.durable_records = files.durable_records();
        progress.events = files.events();
        progress.files = files.files();
        progress.last_file = files.last_file();
    }
    // Adds a point every RATE_STEP_MS and drops points older than RATE_WINDOW_MS, always keeping
    // one. The rate is the bytes since the oldest point over its age: 100,000,000 bytes over 10000
    // ms give 10,000,000 B/s.
    if (_rate_window.empty() || now_ms - _rate_window.back().first >= RATE_STEP_MS)
        _rate_window.emplace_back(now_ms, progress.bytes);
    while (_rate_window.size() > 1 && now_ms - _rate_window.front().first > RATE_WINDOW_MS)
        _rate_window.pop_front();
    const qint64 span = now_ms - _rate_window.front().first;
    if (span > 0)
        progress.bytes_per_s = static_cast<double>(progress.bytes - _rate_window.front().second) *
                               1000.0 / static_cast<double>(span);
    // The lock covers only the copy of the finished snapshot.
    std::lock_guard<std::mutex> lock(_progress_mutex);
    _progress = progress;
}
