#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

// TCP client of the controller's output streamer. It receives the stream and passes every chunk
// to data_handler, reconnecting to the same server when the connection is lost or falls silent.
// The receive loop (work) runs on a worker thread; the owner connects, asks to disconnect and
// may abort a pending receive from the GUI thread.
class OSClient {
public:
    static constexpr int DEFAULT_PORT = 50602;
    static constexpr int CONNECT_TIMEOUT_MS = 2000;
    static constexpr int RECEIVE_TIMEOUT_MS = 10000;
    // Least time between two reconnection attempts while the server stays away.
    static constexpr int RECONNECT_PAUSE_MS = 1000;
    // Most bytes asked of one receive. A chunk moves at most one block, so chunks much smaller
    // than a block let a backlog (a block that waited while the GUI was busy) drain again;
    // receives of a whole block would leave it behind for good once the stream is fast.
    static constexpr std::size_t RECEIVE_CHUNK_BYTES = 64 * 1024;
    // Period at which waiting bytes are offered again to the handler.
    static constexpr int WAITING_BYTES_RETRY_MS = 1;
    // Received bytes that may wait for the GUI before the loop stops reading: the sender is then
    // held back by TCP flow control instead of the process growing without bound.
    static constexpr std::size_t BACKLOG_LIMIT_BYTES = 200u * 1000u * 1000u;

    // What the receive loop is doing, for the window's link state.
    enum class LinkState { CONNECTED, RECONNECTING, STOPPED };

    OSClient(QString server_ip, int word_size, int segment_length, int port_data = DEFAULT_PORT,
             int connect_timeout_ms = CONNECT_TIMEOUT_MS,
             int receive_timeout_ms = RECEIVE_TIMEOUT_MS,
             std::size_t backlog_limit_bytes = BACKLOG_LIMIT_BYTES);
    virtual ~OSClient();

    OSClient(const OSClient&) = delete;
    OSClient& operator=(const OSClient&) = delete;

    // Throws std::system_error on a refusal, a time-out, a bad address or any other failure;
    // the new, unconnected socket is kept by the client.
    void connect_to_server(const QString& server_ip, int port_data = DEFAULT_PORT);
    // Asks the receive loop to end at its next check; returns at once.
    void disconnect_from_server();
    // Disconnect request that also ends a pending receive, connection attempt or pause at once.
    void abort_receive();
    void reconnect_to_server();

    // The receive loop: runs until a disconnect is requested or an unexpected error occurs.
    void work();

    virtual void data_handler(const char* data, std::size_t size);
    // Whether bytes already received wait for the handler to take them (a whole block behind a
    // full ready slot); the loop then offers them again without waiting for a new chunk.
    virtual bool has_waiting_bytes() const { return false; }

    // Link state and, once stopped, the error that ended the loop (English, as logged) and its
    // system error number. Callable from any thread.
    LinkState link_state() const { return _link_state; }
    QString stop_reason() const;
    int stop_error() const;

    bool check_block_ready() const { return block_ready; }
    virtual void set_block_ready(bool new_state) { block_ready = new_state; }

    const int block_length;
    const QString server_ip;
    const int port_data;

protected:
    void _disconnect_with_flag();

    // Accumulation buffer: bytes received and not yet handed on, from _read_offset to the end.
    void _append_bytes(const char* data, std::size_t size);
    std::size_t _buffered_bytes() const { return block_bytes.size() - _read_offset; }
    const char* _buffered_data() const { return block_bytes.data() + _read_offset; }
    void _consume_bytes(std::size_t size) { _read_offset += size; }
    // Number of the connection the next whole block in the buffer came from; call once per block
    // cut, in order.
    std::uint64_t _take_block_connection();

    std::vector<char> block_bytes;
    std::atomic<bool> block_ready{false};

private:
    enum class ReceiveResult { DATA, LOST, FAILED };

    ReceiveResult _receive_chunk(std::vector<char>& chunk);
    void _close_socket();
    void _set_blocking(int fd, bool blocking);
    void _await_connection(int fd);
    void _attempt_reconnection();
    void _wake_pause();
    bool _readable_within(int timeout_ms);
    void _begin_connection(std::uint64_t previous_connection);
    void _wait_for_taker();
    void _stop_on_error(const QString& reason, int error);

    const int _connect_timeout_ms;
    const int _receive_timeout_ms;
    const std::size_t _backlog_limit_bytes;
    std::size_t _read_offset = 0;

    // Every connection any client makes gets a number of its own, so blocks of two connections,
    // even of two clients, are never taken for one stream.
    static std::atomic<std::uint64_t> _connections_made;
    std::uint64_t _connection = 0;
    // Whole blocks of earlier connections still in the buffer, oldest first: (connection, blocks).
    std::deque<std::pair<std::uint64_t, std::size_t>> _earlier_blocks;

    std::atomic<LinkState> _link_state{LinkState::CONNECTED};
    mutable std::mutex _reason_mutex;
    QString _stop_reason;
    int _stop_error = 0;

    // Guards replacing, closing and shutting down the socket, so that abort_receive from another
    // thread never touches a descriptor that has been closed.
    std::mutex _socket_mutex;
    int sock_data = -1;
    bool _connected = false;
    std::atomic<bool> _disconnect_flag{false};

    std::mutex _pause_mutex;
    std::condition_variable _pause_wake;
    std::chrono::steady_clock::time_point _last_attempt{};
};
