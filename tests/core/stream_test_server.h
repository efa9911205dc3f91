#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// Loopback server for client tests. It serves connections one after another from one global
// byte stream in which every 32-bit little-endian word holds its own index, so any byte lost,
// doubled or misplaced across reconnections is visible. Each connection follows a session:
// send a number of bytes, then drop the connection, fall silent, or keep streaming. Once the
// last session's connection is accepted the server stops listening, so further connection
// attempts are refused.
class StreamTestServer {
public:
    enum class End { DROP, SILENT, STREAM };
    struct Session {
        std::size_t bytes;
        End end;
    };

    // port 0 picks a free port; stream_offset lets a restarted server continue the stream.
    explicit StreamTestServer(std::vector<Session> sessions, int port = 0,
                              std::size_t stream_offset = 0);
    ~StreamTestServer();

    int port() const { return _port; }
    int accepted() const { return _accepted; }
    // Connections whose peer closed them (EOF or reset seen by the server).
    int closed_by_peer() const { return _closed_by_peer; }
    std::size_t bytes_sent() const { return _offset; }
    // True once every session has ended.
    bool finished() const { return _finished; }
    // Stops listening and serving; the port refuses connections afterwards.
    void stop();

    // Byte i of the global stream.
    static char stream_byte(std::size_t i);
    static std::vector<char> stream_bytes(std::size_t from, std::size_t size);

private:
    void _serve();
    bool _send(int fd, std::size_t size);
    void _wait_for_peer_close(int fd);

    std::vector<Session> _sessions;
    int _listen_fd = -1;
    int _port = 0;
    std::atomic<bool> _stop{false};
    std::atomic<int> _accepted{0};
    std::atomic<int> _closed_by_peer{0};
    std::atomic<std::size_t> _offset;
    std::atomic<bool> _finished{false};
    std::thread _thread;
};
