#include "os_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "logger.h"
#include "output_streamer_structure.h"

namespace {

// Slice of a connection attempt between two looks at the disconnect request.
constexpr int CONNECT_POLL_SLICE_MS = 50;

[[noreturn]] void throw_errno(int error, const char* what) {
    throw std::system_error(error, std::generic_category(), what);
}

void set_option(int fd, int level, int name, const void* value, socklen_t size) {
    if (::setsockopt(fd, level, name, value, size) < 0) throw_errno(errno, "setsockopt");
}

// Errors after which the server may be reached again by a new connection.
bool is_connection_lost(int error) {
    switch (error) {
        case ECONNRESET:
        case ECONNABORTED:
        case ECONNREFUSED:
        case EPIPE:
        case ESHUTDOWN:
        case ETIMEDOUT:
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        case EWOULDBLOCK:
#endif
            return true;
        default:
            return false;
    }
}

}  // namespace

std::atomic<std::uint64_t> OSClient::_connections_made{0};

OSClient::OSClient(QString server_ip, int word_size, int segment_length, int port_data,
                   int connect_timeout_ms, int receive_timeout_ms, std::size_t backlog_limit_bytes)
    : block_length(segment_length * word_size * OutputStreamerStructure::FIELD_LENGTH_BYTES),
      server_ip(std::move(server_ip)),
      port_data(port_data),
      _connect_timeout_ms(connect_timeout_ms),
      _receive_timeout_ms(receive_timeout_ms),
      _backlog_limit_bytes(backlog_limit_bytes) {
    block_bytes.reserve(2 * static_cast<std::size_t>(block_length));
}

OSClient::~OSClient() {
    _close_socket();
}

void OSClient::_close_socket() {
    std::lock_guard<std::mutex> lock(_socket_mutex);
    if (sock_data >= 0) ::close(sock_data);
    sock_data = -1;
    _connected = false;
}

void OSClient::_set_blocking(int fd, bool blocking) {
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) throw_errno(errno, "fcntl");
    flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    if (::fcntl(fd, F_SETFL, flags) < 0) throw_errno(errno, "fcntl");
}

void OSClient::connect_to_server(const QString& server_ip, int port_data) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw_errno(errno, "socket");
    {
        std::lock_guard<std::mutex> lock(_socket_mutex);
        if (sock_data >= 0) ::close(sock_data);
        sock_data = fd;
        _connected = false;
    }
    const int on = 1;
    set_option(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    set_option(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);

    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (port_data <= 0 || port_data > 65535) throw_errno(EINVAL, "Invalid port");
    address.sin_port = htons(static_cast<uint16_t>(port_data));
    if (::inet_pton(AF_INET, server_ip.toLatin1().constData(), &address.sin_addr) != 1)
        throw_errno(EINVAL, "Invalid IPv4 address");

    _set_blocking(fd, false);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
        if (errno != EINPROGRESS) throw_errno(errno, "connect");
        _await_connection(fd);
    }
    _set_blocking(fd, true);
    // Only the receive loop reads the socket, so its time-out can stay set for the connection.
    timeval timeout{};
    timeout.tv_sec = _receive_timeout_ms / 1000;
    timeout.tv_usec = (_receive_timeout_ms % 1000) * 1000;
    set_option(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    _connection = ++_connections_made;
    _connected = true;
    _link_state = LinkState::CONNECTED;
}

QString OSClient::stop_reason() const {
    std::lock_guard<std::mutex> lock(_reason_mutex);
    return _stop_reason;
}

int OSClient::stop_error() const {
    std::lock_guard<std::mutex> lock(_reason_mutex);
    return _stop_error;
}

void OSClient::_begin_connection(std::uint64_t previous_connection) {
    // A new connection's stream starts with a new block: the tail of a block the old one did
    // not finish would shift every later block off the stream's grid. Whole blocks stay and
    // keep the number of the connection they came from.
    const auto length = static_cast<std::size_t>(block_length);
    const std::size_t buffered = _buffered_bytes();
    const std::size_t incomplete = buffered % length;
    std::size_t earlier = 0;
    for (const auto& entry : _earlier_blocks) earlier += entry.second;
    if (buffered / length > earlier)
        _earlier_blocks.emplace_back(previous_connection, buffered / length - earlier);
    block_bytes.resize(block_bytes.size() - incomplete);
    if (incomplete > 0)
        qCWarning(root_logger()).noquote()
            << QStringLiteral("Reconnected to the server; %1 bytes of an incomplete block dropped.")
                   .arg(incomplete);
}

std::uint64_t OSClient::_take_block_connection() {
    if (_earlier_blocks.empty()) return _connection;
    auto& oldest = _earlier_blocks.front();
    const std::uint64_t connection = oldest.first;
    if (--oldest.second == 0) _earlier_blocks.pop_front();
    return connection;
}

void OSClient::_await_connection(int fd) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(_connect_timeout_ms);
    for (;;) {
        if (_disconnect_flag) throw_errno(ECANCELED, "connect");
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) throw_errno(ETIMEDOUT, "connect");
        pollfd entry{fd, POLLOUT, 0};
        const int ready =
            ::poll(&entry, 1, static_cast<int>(std::min<long long>(left, CONNECT_POLL_SLICE_MS)));
        if (ready < 0 && errno != EINTR) throw_errno(errno, "poll");
        if (ready > 0) break;
    }
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) < 0) throw_errno(errno, "connect");
    if (error != 0) throw_errno(error, "connect");
}

void OSClient::_wake_pause() {
    // Taking the mutex orders the flag before a waiter's predicate check: no wake-up is lost.
    { std::lock_guard<std::mutex> lock(_pause_mutex); }
    _pause_wake.notify_all();
}

void OSClient::disconnect_from_server() {
    _disconnect_flag = true;
    _wake_pause();
}

void OSClient::abort_receive() {
    _disconnect_flag = true;
    {
        std::lock_guard<std::mutex> lock(_socket_mutex);
        if (sock_data >= 0) ::shutdown(sock_data, SHUT_RDWR);
    }
    _wake_pause();
}

void OSClient::reconnect_to_server() {
    _close_socket();
    connect_to_server(server_ip, port_data);
}

void OSClient::_disconnect_with_flag() {
    _close_socket();
    _disconnect_flag = false;
}

void OSClient::_attempt_reconnection() {
    // Attempts are paced: a server that is away, or that closes every connection at once,
    // costs one attempt a second instead of a busy loop.
    {
        const auto until = _last_attempt + std::chrono::milliseconds(RECONNECT_PAUSE_MS);
        const auto requested = [this] { return _disconnect_flag.load(); };
        std::unique_lock<std::mutex> lock(_pause_mutex);
        // Bytes that wait are handed on during the pause too, as the GUI empties the slot.
        while (has_waiting_bytes() && !requested() && std::chrono::steady_clock::now() < until) {
            _pause_wake.wait_for(lock, std::chrono::milliseconds(WAITING_BYTES_RETRY_MS),
                                 requested);
            lock.unlock();
            if (!requested()) data_handler(nullptr, 0);
            lock.lock();
        }
        _pause_wake.wait_until(lock, until, requested);
    }
    if (_disconnect_flag) return;
    _last_attempt = std::chrono::steady_clock::now();
    const std::uint64_t previous_connection = _connection;
    try {
        reconnect_to_server();
    } catch (const std::system_error&) {
        // A failed attempt is silent; the loop tries again after the pause.
        return;
    }
    _begin_connection(previous_connection);
}

void OSClient::_wait_for_taker() {
    // The backlog is full: read nothing until the GUI has taken a block.
    {
        std::unique_lock<std::mutex> lock(_pause_mutex);
        _pause_wake.wait_for(lock, std::chrono::milliseconds(WAITING_BYTES_RETRY_MS),
                             [this] { return _disconnect_flag.load(); });
    }
    if (!_disconnect_flag) data_handler(nullptr, 0);
}

void OSClient::_stop_on_error(const QString& reason, int error) {
    {
        std::lock_guard<std::mutex> lock(_reason_mutex);
        _stop_reason = reason;
        _stop_error = error;
    }
    _link_state = LinkState::STOPPED;
}

OSClient::ReceiveResult OSClient::_receive_chunk(std::vector<char>& chunk) {
    ssize_t received;
    do {
        received = ::recv(sock_data, chunk.data(), chunk.size(), 0);
    } while (received < 0 && errno == EINTR);
    if (received > 0) {
        data_handler(chunk.data(), static_cast<std::size_t>(received));
        return ReceiveResult::DATA;
    }
    const int error = received < 0 ? errno : 0;
    // A receive ended by abort_receive or after a disconnect request is no failure.
    if (_disconnect_flag) return ReceiveResult::LOST;

    QString text;
    if (received == 0)
        text = QStringLiteral("Connection closed by the server");
    else if (error == EAGAIN || error == EWOULDBLOCK)
        text = QStringLiteral("timed out");
    else
        text = QString::fromLocal8Bit(std::strerror(error));
    qCCritical(root_logger()).noquote() << QStringLiteral("In receiving new data: %1").arg(text);
    if (received == 0 || is_connection_lost(error)) {
        _link_state = LinkState::RECONNECTING;
        return ReceiveResult::LOST;
    }
    _stop_on_error(text, error);
    return ReceiveResult::FAILED;
}

void OSClient::work() {
    std::vector<char> chunk(std::min<std::size_t>(block_length, RECEIVE_CHUNK_BYTES));
    while (sock_data >= 0 && !_disconnect_flag) {
        if (_buffered_bytes() >= _backlog_limit_bytes) {
            _wait_for_taker();
            continue;
        }
        // Bytes already here must not wait for the next chunk: after a burst, or when the stream
        // ends or falls silent, it may come late or never. They are offered to the handler
        // again every few milliseconds, whenever nothing new has arrived meanwhile.
        if (_connected && has_waiting_bytes() && !_readable_within(WAITING_BYTES_RETRY_MS)) {
            if (!_disconnect_flag) data_handler(nullptr, 0);
            continue;
        }
        if (!_connected) {
            _attempt_reconnection();
            continue;
        }
        const ReceiveResult result = _receive_chunk(chunk);
        if (result == ReceiveResult::FAILED) break;
        if (result == ReceiveResult::LOST && !_disconnect_flag) _attempt_reconnection();
    }
    if (_disconnect_flag) _disconnect_with_flag();
}

bool OSClient::_readable_within(int timeout_ms) {
    pollfd entry{sock_data, POLLIN, 0};
    // An error or a closed connection counts as readable: the receive reports it.
    return ::poll(&entry, 1, timeout_ms) != 0;
}

void OSClient::data_handler(const char*, std::size_t) {}

void OSClient::_append_bytes(const char* data, std::size_t size) {
    // Compact only once the consumed part is at least as large as the rest, so each byte is
    // moved a bounded number of times however the stream is chunked.
    if (_read_offset > 0 && _read_offset >= _buffered_bytes()) {
        block_bytes.erase(block_bytes.begin(),
                          block_bytes.begin() + static_cast<std::ptrdiff_t>(_read_offset));
        _read_offset = 0;
    }
    block_bytes.insert(block_bytes.end(), data, data + size);
}
