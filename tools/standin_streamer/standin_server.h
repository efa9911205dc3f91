#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "record_generator.h"

// Stand-in for the controller's output streamer: listens on 127.0.0.1 and streams records to
// one client after another, paced at a multiple of the real rate or as fast as the socket
// takes. It can end, drop or silence a connection after a number of records, and send in
// random chunk sizes, so that every fault a client must survive can be made on purpose.
class StandinServer {
public:
    static constexpr int DEFAULT_PORT = 50602;

    struct Options {
        int port = DEFAULT_PORT;
        double rate_multiple = 1.0;
        bool fast = false;
        std::optional<std::uint64_t> stop_after;    // records, then close and exit
        std::optional<std::uint64_t> drop_after;    // records, then close the connection
        std::optional<std::uint64_t> silent_after;  // records, then keep the socket, send nothing
        bool random_chunks = false;
        std::uint32_t seed = 1;
        bool excite = false;  // axis 2 through a known system (AxisExciter)
    };

    // Binds and listens; throws std::system_error on failure.
    StandinServer(const Options& options, const std::atomic<bool>& stop_requested);
    ~StandinServer();

    int port() const { return _port; }
    // Serves clients until a stop is requested or stop_after is reached.
    void serve();

private:
    enum class Outcome { CLIENT_GONE, DROPPED, STOP };

    Outcome _serve_client(int fd);
    bool _send_all(int fd, const char* data, std::size_t size);
    bool _send(int fd, const std::vector<char>& bytes);
    bool _client_gone(int fd, int wait_ms);
    void _wait_until_client_gone(int fd);

    Options _options;
    const std::atomic<bool>& _stop_requested;
    int _listen_fd = -1;
    int _port = 0;
    RecordGenerator _generator;
    std::mt19937 _random;
    std::vector<char> _batch;
};
