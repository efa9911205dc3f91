/*
 * Holds the chunks in a cache that drops the least recently used first, behind one mutex. _entries
 * maps a key to its chunk and to the key's node in _uses, which runs from most to least recent.
 * find and put move a key to the front, and put drops keys from the back until the byte count fits
 * the budget.
 */
#include "recording_chunk_cache.h"

#include <utility>

namespace {
std::size_t size_of(const RecordingChunkCache::Chunk& chunk) {
    // A null chunk counts as zero bytes.
    return chunk ? chunk->size() * sizeof(qint32) : 0;
}
}  // namespace

RecordingChunkCache::Chunk RecordingChunkCache::find(quint64 key) {
    const std::lock_guard<std::mutex> lock(_mutex);
    const auto found = _entries.find(key);
    if (found == _entries.end()) return nullptr;
    // splice moves the node without invalidating the iterator stored in Entry.
    _uses.splice(_uses.begin(), _uses, found->second.use);
    return found->second.chunk;
}

void RecordingChunkCache::put(quint64 key, Chunk chunk) {
    const std::lock_guard<std::mutex> lock(_mutex);
    const auto found = _entries.find(key);
    if (found != _entries.end()) {
        // Another thread read the same chunk meanwhile: keep one.
        _uses.splice(_uses.begin(), _uses, found->second.use);
        return;
    }
    // The new chunk is counted before eviction, so it can push older ones out.
    _bytes += size_of(chunk);
    _uses.push_front(key);
    _entries.emplace(key, Entry{std::move(chunk), _uses.begin()});
    // The newest entry always stays. With a 1 MB budget, a 2 MB put evicts everything older and is
    // kept, leaving _bytes at 2 MB.
    while (_bytes > _budget && _uses.size() > 1) {
        const auto oldest = _entries.find(_uses.back());
        _bytes -= size_of(oldest->second.chunk);
        _entries.erase(oldest);
        _uses.pop_back();
    }
}

std::size_t RecordingChunkCache::bytes() const {
    const std::lock_guard<std::mutex> lock(_mutex);
    return _bytes;
}
