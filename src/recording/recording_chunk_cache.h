#pragma once

#include <QtGlobal>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

// Decoded pieces of a recording (a chunk of a field's samples, or of an overview level's rows)
// kept for the next zoom or pan step, the least recently used given up first once they hold more
// than their budget of bytes. Safe to use from several threads at once.
class RecordingChunkCache {
public:
    using Chunk = std::shared_ptr<const std::vector<qint32>>;

    explicit RecordingChunkCache(std::size_t budget_bytes) : _budget(budget_bytes) {}

    // The key of chunk `chunk` of slot `slot` at overview level `level` (-1: the samples).
    static quint64 key(int slot, int level, qint64 chunk) {
        return (static_cast<quint64>(slot) << 44) ^ (static_cast<quint64>(level + 1) << 40) ^
               static_cast<quint64>(chunk);
    }

    // The chunk, or null when it is not held.
    Chunk find(quint64 key);
    void put(quint64 key, Chunk chunk);

    std::size_t bytes() const;

private:
    struct Entry {
        Chunk chunk;
        std::list<quint64>::iterator use;
    };

    const std::size_t _budget;
    mutable std::mutex _mutex;
    std::unordered_map<quint64, Entry> _entries;
    std::list<quint64> _uses;  // most recent first
    std::size_t _bytes = 0;
};
