#pragma once

#include <QByteArray>
#include <QMutex>
#include <cstdint>
#include <optional>

#include "os_client.h"

// A block and the number of the connection whose stream it came from.
struct ReadyBlock {
    QByteArray bytes;
    std::uint64_t connection = 0;
};

// Stream client that cuts the stream into blocks of block_length bytes and hands them over,
// one at a time, to the GUI thread.
class ScopeClient : public OSClient {
public:
    using OSClient::OSClient;

    // Moves at most one block per chunk into the ready slot, and only when the slot is empty.
    void data_handler(const char* data, std::size_t size) override;
    void set_block_ready(bool new_state) override;
    // A whole block is buffered that the full ready slot kept back.
    bool has_waiting_bytes() const override;
    // The waiting block, or nothing; the slot is empty afterwards.
    std::optional<QByteArray> get_ready_bytes();
    // The same, with the block's connection.
    std::optional<ReadyBlock> get_ready_block();

    void lock() { mutex.lock(); }
    void unlock() { mutex.unlock(); }

    // Guards ready_bytes and block_ready.
    QMutex mutex;

private:
    QByteArray ready_bytes;
    std::uint64_t _ready_connection = 0;
};
