#include "scope_client.h"

#include <QMutexLocker>

void ScopeClient::data_handler(const char* data, std::size_t size) {
    _append_bytes(data, size);
    const auto length = static_cast<std::size_t>(block_length);
    // Only this loop sets the flag, so a slot seen empty stays empty until it is filled below:
    // the block is copied outside the mutex and the GUI thread waits only for the swap.
    if (_buffered_bytes() < length || check_block_ready()) return;
    QByteArray block(_buffered_data(), block_length);
    _consume_bytes(length);
    const std::uint64_t connection = _take_block_connection();
    QMutexLocker locker(&mutex);
    ready_bytes.swap(block);
    _ready_connection = connection;
    block_ready = true;
}

bool ScopeClient::has_waiting_bytes() const {
    return _buffered_bytes() >= static_cast<std::size_t>(block_length);
}

void ScopeClient::set_block_ready(bool new_state) {
    QMutexLocker locker(&mutex);
    block_ready = new_state;
}

std::optional<QByteArray> ScopeClient::get_ready_bytes() {
    std::optional<ReadyBlock> block = get_ready_block();
    if (!block) return std::nullopt;
    return std::move(block->bytes);
}

std::optional<ReadyBlock> ScopeClient::get_ready_block() {
    QMutexLocker locker(&mutex);
    if (!block_ready) return std::nullopt;
    ReadyBlock block;
    block.bytes.swap(ready_bytes);
    block.connection = _ready_connection;
    block_ready = false;
    return block;
}
