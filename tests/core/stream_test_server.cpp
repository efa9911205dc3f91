/*
 * Runs the loopback server. The constructor binds to the loopback address; port 0 lets the kernel
 * choose, and getsockname reads the choice back. It then starts a thread in _serve, which accepts
 * one connection per session in order and streams bytes from the shared offset _offset. Per
 * session it then drops the connection, waits for the client to close it, or keeps sending without
 * end. Every wait polls in short slices and re-checks _stop, so stop() ends the thread within
 * about one slice. Because _offset advances only by bytes actually sent, the next connection
 * carries on the stream where the last one stopped.
 */
#include "stream_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {
// Poll timeout; it bounds how long stop() waits for the thread to notice the flag.
constexpr int POLL_SLICE_MS = 20;
// Largest piece handed to one send call.
constexpr std::size_t SEND_PIECE = 64 * 1024;
}  // namespace

StreamTestServer::StreamTestServer(std::vector<Session> sessions, int port,
                                   std::size_t stream_offset)
    : _sessions(std::move(sessions)), _offset(stream_offset) {
    _listen_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(_listen_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(_listen_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0 ||
        ::listen(_listen_fd, 4) < 0)
        throw std::runtime_error("test server cannot listen");
    // With port 0, the real port exists only after bind, so it is read back here.
    socklen_t size = sizeof address;
    ::getsockname(_listen_fd, reinterpret_cast<sockaddr*>(&address), &size);
    _port = ntohs(address.sin_port);
    // The thread starts last, once every member it reads has been set.
    _thread = std::thread(&StreamTestServer::_serve, this);
}

StreamTestServer::~StreamTestServer() {
    stop();
}

void StreamTestServer::stop() {
    // Every loop in the thread tests this flag after each poll slice, so join returns promptly.
    _stop = true;
    if (_thread.joinable()) _thread.join();
}

// Little-endian bytes of the word index, truncated to 32 bits: byte 4 is 0x01 (low byte of word 1)
// and bytes 5 to 7 are 0x00.
char StreamTestServer::stream_byte(std::size_t i) {
    const auto word = static_cast<uint32_t>(i / 4);
    return static_cast<char>((word >> (8 * (i % 4))) & 0xFF);
}

std::vector<char> StreamTestServer::stream_bytes(std::size_t from, std::size_t size) {
    std::vector<char> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = stream_byte(from + i);
    return bytes;
}

void StreamTestServer::_serve() {
    // The session index advances only on a successful accept, so timeouts and failed accepts do
    // not use up sessions.
    for (std::size_t session = 0; session < _sessions.size() && !_stop;) {
        pollfd entry{_listen_fd, POLLIN, 0};
        // A timeout or poll error just loops again, re-checking _stop.
        if (::poll(&entry, 1, POLL_SLICE_MS) <= 0) continue;
        const int fd = ::accept4(_listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ++_accepted;
        const Session current = _sessions[session++];
        // The listening socket closes right after the last accept, so later connection attempts
        // are refused while that last session is still being served.
        if (session == _sessions.size()) {
            ::close(_listen_fd);
            _listen_fd = -1;
        }
        // STREAM asks for SIZE_MAX bytes, which in practice means sending until stop() or a peer
        // error; SILENT waits only if all its bytes went out; DROP closes at once.
        if (current.end == End::STREAM)
            _send(fd, SIZE_MAX);
        else if (_send(fd, current.bytes) && current.end == End::SILENT)
            _wait_for_peer_close(fd);
        ::close(fd);
    }
    // Reached when stop() ends the loop before the last accept, or after it when the socket is
    // already -1.
    if (_listen_fd >= 0) ::close(_listen_fd);
    _listen_fd = -1;
    // Set only after the listening socket is closed.
    _finished = true;
}

bool StreamTestServer::_send(int fd, std::size_t size) {
    std::vector<char> piece;
    while (size > 0 && !_stop) {
        pollfd entry{fd, POLLOUT, 0};
        if (::poll(&entry, 1, POLL_SLICE_MS) <= 0) continue;
        // Each piece is rebuilt from the current offset, so after a partial send the next piece
        // starts at the first unsent byte.
        const std::size_t now = std::min(size, SEND_PIECE);
        piece = stream_bytes(_offset, now);
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE;
        // MSG_DONTWAIT keeps the call from blocking past the poll.
        const ssize_t sent = ::send(fd, piece.data(), now, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            // Any other error is counted as the peer closing the connection, and the session ends
            // early.
            if (errno == EAGAIN || errno == EINTR) continue;
            ++_closed_by_peer;
            return false;
        }
        _offset += static_cast<std::size_t>(sent);
        size -= static_cast<std::size_t>(sent);
    }
    // False when stop() interrupted the sending, so a SILENT session does not go on to wait.
    return !_stop;
}

// Reads and throws away whatever the client sends until EOF or a hard error, so that the client is
// the one to close the connection.
void StreamTestServer::_wait_for_peer_close(int fd) {
    char sink[256];
    while (!_stop) {
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, POLL_SLICE_MS) <= 0) continue;
        const ssize_t got = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
            ++_closed_by_peer;
            return;
        }
    }
}
