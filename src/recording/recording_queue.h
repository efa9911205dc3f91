#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

// Hands blocks and marks from the window's loop to the writer thread. Pushing never waits: a
// full queue passes the block over and counts its records, and the next block taken carries the
// count, so every loss becomes a gap the writer records.
class RecordingQueue {
public:
    struct Item {
        enum class Kind { BLOCK, MARK, END };
        Kind kind = Kind::BLOCK;
        QByteArray block;  // shares the caller's bytes
        std::uint64_t connection = 0;
        // Records passed over just before this block (or before the end).
        qint64 passed_over = 0;
        qint64 taken_epoch_ms = 0;  // wall clock, for the files' names
        qint64 taken_steady_ms = 0;
    };

    RecordingQueue(int capacity_blocks, int record_bytes);

    // False when the block was passed over or the queue is closed.
    bool push_block(const QByteArray& block, std::uint64_t connection, qint64 epoch_ms,
                    qint64 steady_ms);
    // Marks take no room: they are never passed over while the queue is open.
    void push_mark(qint64 steady_ms);
    // The last item: END, carrying what was passed over since the last block. Later pushes are
    // refused. Closing twice is harmless.
    void close();
    // Refuses every push from now on and drops what waits (a recording ended on its own).
    void shut();

    // Waits up to timeout_ms for the next item.
    std::optional<Item> pop(int timeout_ms);

    int blocks() const;
    // Runs of blocks passed over, and the records in them.
    int gaps() const;
    qint64 gap_records() const;

private:
    const int _capacity;
    const int _record_bytes;
    mutable std::mutex _mutex;
    std::condition_variable _ready;
    std::deque<Item> _items;
    int _blocks = 0;
    qint64 _passed_over = 0;
    bool _closed = false;
    int _gaps = 0;
    qint64 _gap_records = 0;
};
