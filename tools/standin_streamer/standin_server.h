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
        std::optional<std::uint64_t> cut_at;  // bytes, then end the connection, even mid-record
        bool reset = false;                   // end connections with a reset instead of a close
        bool continue_counter = false;        // a new connection goes on counting, after a gap
        std::optional<std::uint32_t> chaos;   // seed of random faults, one per connection
        std::uint64_t event_every = 0;  // records between events for triggers; 0: none
        bool excite = false;  // axis 2 through a known system (AxisExciter)
    };

    // Records skipped between two connections when the counter continues.
    static constexpr std::uint64_t CONTINUE_GAP_RECORDS = 1000;

    // Binds and listens; throws std::system_error on failure.
    StandinServer(const Options& options, const std::atomic<bool>& stop_requested);
    ~StandinServer();

    int port() const { return _port; }
    // Serves clients until a stop is requested or stop_after is reached.
    void serve();

private:
    enum class Outcome { CLIENT_GONE, DROPPED, STOP };
    // What one connection is made to suffer: after `records_before` records (and, for a cut,
    // `extra_bytes` more), it is cut, falls silent for `silence_ms` and is closed, or is served
    // at `burst_multiple` times the rate; a refusal stops listening for `refuse_ms` afterwards.
    struct Fault {
        enum Kind { NONE, CUT, SILENCE, BURST } kind = NONE;
        std::uint64_t records_before = 0;
        std::uint64_t extra_bytes = 0;
        bool reset = false;
        int silence_ms = 0;
        double burst_multiple = 1.0;
        int refuse_ms = 0;
    };

    Outcome _serve_client(int fd, const Fault& fault);
    Fault _next_fault();
    void _listen();
    void _refuse_for(int ms);
    bool _send_all(int fd, const char* data, std::size_t size);
    bool _send(int fd, const std::vector<char>& bytes, std::size_t total);
    bool _client_gone(int fd, int wait_ms);
    void _wait_until_client_gone(int fd);

    Options _options;
    const std::atomic<bool>& _stop_requested;
    int _listen_fd = -1;
    int _port = 0;
    RecordGenerator _generator;
    std::mt19937 _random;
    std::mt19937 _chaos_random;
    bool _served_before = false;
    std::vector<char> _batch;
};
