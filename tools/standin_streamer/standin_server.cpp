/*
 * Serves generated records over TCP on the loopback address, to one client after another. serve
 * waits on the listening socket and accepts a client. It then positions the shared generator,
 * resetting it or skipping a gap, and draws a chaos fault when chaos is set. _serve_client paces
 * batches against a clock, applies record limits and byte cuts, and reports how the connection
 * ended. serve then closes the socket, with a reset when the connection was dropped and a reset
 * was asked for, and may stop listening for a while. Waits are sliced by poll, so the stop flag
 * set by a signal handler is seen within one slice.
 */
#include "standin_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>

namespace {

// Longest wait between two looks at the stop request.
constexpr int POLL_SLICE_MS = 100;
// Paced sending wakes this often; records due are counted from the connection's start, so the
// rate does not drift however late a wake-up is.
constexpr int PACE_MS = 5;
// Records per send when as fast as possible, and the most sent at once when catching up.
constexpr std::size_t BATCH_RECORDS = 2000;
// Random chunk sizes are drawn between 1 byte and this many bytes.
constexpr std::size_t RANDOM_CHUNK_MAX = 8192;

[[noreturn]] void throw_errno(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

StandinServer::StandinServer(const Options& options, const std::atomic<bool>& stop_requested)
    : _options(options),
      _stop_requested(stop_requested),
      _random(options.seed),
      _chaos_random(options.chaos.value_or(0)) {
    // set_event_period resets the generator, so every client starts from a consistent record 0
    // unless counters continue.
    _generator.set_event_period(options.event_every);
    _generator.set_excite(options.excite);
    _port = options.port;
    _listen();
}

StandinServer::~StandinServer() {
    if (_listen_fd >= 0) ::close(_listen_fd);
}

void StandinServer::_listen() {
    _listen_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (_listen_fd < 0) throw_errno("socket");
    const int on = 1;
    ::setsockopt(_listen_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(_port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(_listen_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0)
        throw_errno("bind");
    // Up to 4 pending connections wait while a client is being served.
    if (::listen(_listen_fd, 4) < 0) throw_errno("listen");
    socklen_t size = sizeof address;
    if (::getsockname(_listen_fd, reinterpret_cast<sockaddr*>(&address), &size) < 0)
        throw_errno("getsockname");
    // Reads back the bound port, which differs from the requested one only when 0 was asked. Later
    // calls from _refuse_for reuse it, so clients reconnect to the same port.
    _port = ntohs(address.sin_port);
}

void StandinServer::_refuse_for(int ms) {
    // Not listening: connection attempts are refused until the socket listens again.
    ::close(_listen_fd);
    _listen_fd = -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!_stop_requested && std::chrono::steady_clock::now() < until) ::poll(nullptr, 0, 20);
    _listen();
}

StandinServer::Fault StandinServer::_next_fault() {
    auto uniform = [this](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(_chaos_random);
    };
    Fault fault;
    const double kind = uniform(0, 1);
    // The fault comes after 0.5 to 4 s of records, that is 10000 to 80000 records.
    fault.records_before =
        static_cast<std::uint64_t>(uniform(0.5, 4.0) * RecordGenerator::RECORDS_PER_SECOND);
    // Cuts take 55 % of draws, silences 25 % and bursts 20 %.
    if (kind < 0.55) {
        fault.kind = Fault::CUT;
        // The cut lands up to three records' bytes past records_before, anywhere inside a record.
        fault.extra_bytes = static_cast<std::uint64_t>(uniform(0, 3.0 * _generator.record_bytes()));
        fault.reset = uniform(0, 1) < 0.5;
    } else if (kind < 0.8) {
        fault.kind = Fault::SILENCE;
        fault.silence_ms = static_cast<int>(uniform(1500, 12500));
    } else {
        fault.kind = Fault::BURST;
        fault.burst_multiple = 40;
        // 0.5 to 2 s at 40 times the rate, so 400000 to 1600000 records.
        fault.records_before = static_cast<std::uint64_t>(
            uniform(0.5, 2.0) * fault.burst_multiple * RecordGenerator::RECORDS_PER_SECOND);
    }
    // A refusal may follow any kind of fault, in 20 % of draws.
    if (uniform(0, 1) < 0.2) fault.refuse_ms = static_cast<int>(uniform(1000, 4000));
    return fault;
}

void StandinServer::serve() {
    while (!_stop_requested) {
        pollfd entry{_listen_fd, POLLIN, 0};
        // A timeout or error loops back, so the stop flag is checked every 100 ms.
        if (::poll(&entry, 1, POLL_SLICE_MS) <= 0) continue;
        const int fd = ::accept4(_listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        std::fprintf(stderr, "client connected\n");
        // Only clients after the first continue; their stamps jump forward by the gap instead of
        // restarting at 0.
        if (_served_before && _options.continue_counter)
            _generator.skip(CONTINUE_GAP_RECORDS);
        else
            _generator.reset();
        _served_before = true;
        const Fault fault = _options.chaos ? _next_fault() : Fault{};
        const Outcome outcome = _serve_client(fd, fault);
        // Only a DROPPED outcome gets a reset. STOP and CLIENT_GONE close normally.
        if (outcome == Outcome::DROPPED && (_options.reset || fault.reset)) {
            // A zero linger time makes the close send a reset.
            const linger abort{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        }
        ::close(fd);
        // next_record counts from the last reset, so with continued counters this total spans
        // earlier clients.
        std::fprintf(stderr, "client ended after %llu records\n",
                     static_cast<unsigned long long>(_generator.next_record()));
        if (outcome == Outcome::STOP) break;
        if (fault.refuse_ms > 0) {
            std::fprintf(stderr, "fault: refuse %d ms\n", fault.refuse_ms);
            _refuse_for(fault.refuse_ms);
        }
    }
}

StandinServer::Outcome StandinServer::_serve_client(int fd, const Fault& fault) {
    using Clock = std::chrono::steady_clock;
    const std::uint64_t first = _generator.next_record();
    const std::uint64_t record_bytes = _generator.record_bytes();
    // The smallest of the record counts that were set; a silence or a burst also ends at
    // records_before.
    std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
    for (const auto& after : {_options.stop_after, _options.drop_after, _options.silent_after})
        if (after) limit = std::min(limit, *after);
    if (fault.kind == Fault::SILENCE || fault.kind == Fault::BURST)
        limit = std::min(limit, fault.records_before);
    // Bytes after which the connection is cut, wherever that falls.
    std::uint64_t cut = std::numeric_limits<std::uint64_t>::max();
    if (_options.cut_at) cut = *_options.cut_at;
    if (fault.kind == Fault::CUT)
        cut = std::min(cut, fault.records_before * record_bytes + fault.extra_bytes);
    // With rate multiple 1, a burst sends 800000 records per second.
    const double rate = RecordGenerator::RECORDS_PER_SECOND * _options.rate_multiple *
                        (fault.kind == Fault::BURST ? fault.burst_multiple : 1.0);
    const Clock::time_point start = Clock::now();
    std::uint64_t bytes_sent = 0;

    while (!_stop_requested) {
        const std::uint64_t sent = _generator.next_record() - first;
        // The cut is checked before the record limits, so when both are reached the connection
        // ends as a drop.
        if (bytes_sent >= cut) {
            std::fprintf(stderr, "fault: cut after %llu bytes%s\n",
                         static_cast<unsigned long long>(bytes_sent),
                         _options.reset || fault.reset ? " with a reset" : "");
            return Outcome::DROPPED;
        }
        // When several limits meet, stop-after wins over drop-after, and drop-after over a fault.
        // silent-after alone falls through to waiting until the client leaves.
        if (sent >= limit) {
            if (_options.stop_after && sent >= *_options.stop_after) return Outcome::STOP;
            if (_options.drop_after && sent >= *_options.drop_after) return Outcome::DROPPED;
            if (fault.kind == Fault::BURST) {
                std::fprintf(stderr, "fault: burst x%g for %llu records\n", fault.burst_multiple,
                             static_cast<unsigned long long>(sent));
                return Outcome::DROPPED;
            }
            if (fault.kind == Fault::SILENCE) {
                std::fprintf(stderr, "fault: silence %d ms\n", fault.silence_ms);
                const auto until = Clock::now() + std::chrono::milliseconds(fault.silence_ms);
                // The connection stays open and silent, ending early if the client leaves and
                // otherwise as a drop.
                while (!_stop_requested && Clock::now() < until)
                    if (_client_gone(fd, POLL_SLICE_MS)) return Outcome::CLIENT_GONE;
                return Outcome::DROPPED;
            }
            _wait_until_client_gone(fd);
            return Outcome::CLIENT_GONE;
        }
        // In fast mode each pass sends 2000 records. When paced, the due count is elapsed time ×
        // rate, capped at 2000 ahead. For example, at 20000/s, 0.2 s after the start 4000 are due.
        std::uint64_t due = sent + BATCH_RECORDS;
        if (!_options.fast) {
            const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
            due = std::min(due, static_cast<std::uint64_t>(elapsed * rate));
        }
        due = std::min(due, limit);
        // Records up to the one the cut falls in: the generator then stands after it.
        if (cut != std::numeric_limits<std::uint64_t>::max()) {
            // Rounds the cut up to whole records. A cut at 2.5 records' bytes generates 3 records
            // but sends only the cut bytes.
            due = std::min(due, (cut + record_bytes - 1) / record_bytes);
        }
        // With nothing due, it waits 5 ms while watching for the client closing.
        if (due <= sent) {
            if (_client_gone(fd, PACE_MS)) return Outcome::CLIENT_GONE;
            continue;
        }
        _batch.clear();
        _generator.append(static_cast<std::size_t>(due - sent), _batch);
        const std::size_t size = static_cast<std::size_t>(
            std::min<std::uint64_t>(_batch.size(), cut - bytes_sent));
        // A failure while the stop flag is set counts as STOP, so serve ends too.
        if (!_send(fd, _batch, size)) return _stop_requested ? Outcome::STOP : Outcome::CLIENT_GONE;
        bytes_sent += size;
    }
    return Outcome::STOP;
}

bool StandinServer::_send(int fd, const std::vector<char>& bytes, std::size_t total) {
    if (!_options.random_chunks) return _send_all(fd, bytes.data(), total);
    // Chunk sizes come from the --seed engine, so a run with the same clients repeats the same
    // splits.
    std::uniform_int_distribution<std::size_t> chunk_size(1, RANDOM_CHUNK_MAX);
    for (std::size_t offset = 0; offset < total;) {
        const std::size_t size = std::min(chunk_size(_random), total - offset);
        if (!_send_all(fd, bytes.data() + offset, size)) return false;
        offset += size;
    }
    return true;
}

bool StandinServer::_send_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        if (_stop_requested) return false;
        pollfd entry{fd, POLLOUT, 0};
        // Waits for room in slices. EINTR after a signal (the handlers have no SA_RESTART) loops
        // back to the stop check.
        const int ready = ::poll(&entry, 1, POLL_SLICE_MS);
        if (ready < 0 && errno != EINTR) return false;
        if (ready <= 0) continue;
        // MSG_NOSIGNAL makes a closed peer give an error instead of SIGPIPE; a partial send
        // advances the pointer and the loop sends the rest.
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
            return false;
        }
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool StandinServer::_client_gone(int fd, int wait_ms) {
    pollfd entry{fd, POLLIN, 0};
    // Returns false on a timeout. Readable means data or end of stream: incoming bytes are
    // discarded, and 0 from recv (an orderly close) or a hard error counts as gone.
    if (::poll(&entry, 1, wait_ms) <= 0) return false;
    char sink[256];
    const ssize_t got = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
    return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

void StandinServer::_wait_until_client_gone(int fd) {
    // Each pass blocks in poll for up to 100 ms, so the loop does not spin.
    while (!_stop_requested && !_client_gone(fd, POLL_SLICE_MS)) {
    }
}
