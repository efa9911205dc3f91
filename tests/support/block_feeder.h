#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QTest>

// A loopback server that stands in for the streamer when a test wants to hand over each block
// itself: it listens on a free port of 127.0.0.1, accepts the window's connection and sends
// exactly the blocks it is given.
class BlockFeeder {
public:
    static constexpr int ACCEPT_WAIT_MS = 5000;

    BlockFeeder() : _listen_fd(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(addr);
        if (::bind(_listen_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
            ::getsockname(_listen_fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0 &&
            ::listen(_listen_fd, 1) == 0)
            port = ntohs(addr.sin_port);
    }
    ~BlockFeeder() {
        if (_fd >= 0) ::close(_fd);
        ::close(_listen_fd);
    }
    BlockFeeder(const BlockFeeder&) = delete;
    BlockFeeder& operator=(const BlockFeeder&) = delete;

    // Takes the connection the window has made; false when none came in time.
    bool accept_client() {
        pollfd ready{_listen_fd, POLLIN, 0};
        if (::poll(&ready, 1, ACCEPT_WAIT_MS) != 1) return false;
        _fd = ::accept(_listen_fd, nullptr, nullptr);
        return _fd >= 0;
    }

    // Sends the whole block; false on a failure.
    bool send(const QByteArray& block) {
        qint64 sent = 0;
        while (sent < block.size()) {
            const ssize_t n = ::send(_fd, block.constData() + sent,
                                     static_cast<size_t>(block.size() - sent), MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += n;
        }
        return true;
    }

    int port = -1;

private:
    int _listen_fd;
    int _fd = -1;
};
