/*
 * Hands each item from the pushing side to the popping writer under one mutex, and pushers wake
 * the writer through the condition variable only after releasing the lock. Only blocks count
 * against the capacity, so marks and the end item always get in while open. A refused block adds
 * its records to a pending loss. The next accepted block, or the end item, takes that loss over
 * and resets it.
 */
#include "recording_queue.h"

#include <chrono>
#include <utility>

RecordingQueue::RecordingQueue(int capacity_blocks, int record_bytes)
    : _capacity(capacity_blocks), _record_bytes(record_bytes) {}

bool RecordingQueue::push_block(const QByteArray& block, std::uint64_t connection, qint64 epoch_ms,
                                qint64 steady_ms) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_closed) return false;
        if (_blocks >= _capacity) {
            // A new gap starts only when no loss is pending, so three refused blocks in a row add
            // one gap but all their records.
            if (_passed_over == 0) ++_gaps;
            // Integer division drops a partial record: a 1000-byte block of 12-byte records counts
            // as 83.
            const qint64 records = block.size() / _record_bytes;
            _passed_over += records;
            _gap_records += records;
            return false;
        }
        Item item;
        item.block = block;
        item.connection = connection;
        item.passed_over = std::exchange(_passed_over, 0);
        item.taken_epoch_ms = epoch_ms;
        item.taken_steady_ms = steady_ms;
        _items.push_back(std::move(item));
        ++_blocks;
    }
    _ready.notify_one();
    return true;
}

void RecordingQueue::push_mark(qint64 steady_ms) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_closed) return;
        Item item;
        item.kind = Item::Kind::MARK;
        item.taken_steady_ms = steady_ms;
        _items.push_back(std::move(item));
    }
    _ready.notify_one();
}

void RecordingQueue::close() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_closed) return;
        _closed = true;
        Item item;
        item.kind = Item::Kind::END;
        item.passed_over = std::exchange(_passed_over, 0);
        _items.push_back(std::move(item));
    }
    _ready.notify_one();
}

void RecordingQueue::shut() {
    std::lock_guard<std::mutex> lock(_mutex);
    _closed = true;
    // Unlike close, no END item is queued, so from here on a waiting pop only times out.
    _items.clear();
    _blocks = 0;
}

std::optional<RecordingQueue::Item> RecordingQueue::pop(int timeout_ms) {
    std::unique_lock<std::mutex> lock(_mutex);
    if (!_ready.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                         [this] { return !_items.empty(); }))
        return std::nullopt;
    Item item = std::move(_items.front());
    _items.pop_front();
    // Only blocks were counted on push, so only taking a block frees room.
    if (item.kind == Item::Kind::BLOCK) --_blocks;
    return item;
}

int RecordingQueue::blocks() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _blocks;
}

int RecordingQueue::gaps() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _gaps;
}

qint64 RecordingQueue::gap_records() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _gap_records;
}
