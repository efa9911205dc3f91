#include "standin_process.h"

#include <cerrno>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <QRegularExpression>

namespace {
constexpr int START_TIMEOUT_MS = 5000;
constexpr int STOP_TIMEOUT_MS = 3000;
}  // namespace

StandinProcess::StandinProcess(const QStringList& arguments) {
    _process.setProcessChannelMode(QProcess::SeparateChannels);
    _process.setStandardErrorFile(QProcess::nullDevice());
    // Standard error goes to the null device, so the first line read is the program's own stdout
    // announcement.
    _process.start(QStringLiteral(OSC_STANDIN_PATH),
                   QStringList{QStringLiteral("--port"), QStringLiteral("0")} + arguments);
    if (!_process.waitForStarted(START_TIMEOUT_MS)) return;
    // Waits until a whole line is buffered, or until a wait of START_TIMEOUT_MS brings nothing; an
    // unmatched or partial line leaves _port at 0.
    while (!_process.canReadLine() && _process.waitForReadyRead(START_TIMEOUT_MS)) {
    }
    const QString line = QString::fromLatin1(_process.readLine()).trimmed();
    const auto match = QRegularExpression(R"(^listening on 127\.0\.0\.1:(\d+)$)").match(line);
    if (match.hasMatch()) _port = match.captured(1).toInt();
}

StandinProcess::~StandinProcess() {
    if (_process.state() == QProcess::NotRunning) return;
    // Asks the process to end first and kills it only when it is still running after
    // STOP_TIMEOUT_MS.
    _process.terminate();
    if (!_process.waitForFinished(STOP_TIMEOUT_MS)) {
        _process.kill();
        _process.waitForFinished(STOP_TIMEOUT_MS);
    }
}

RawConnection::RawConnection(int port, int receive_timeout_ms) {
    _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The time-out is split into seconds and microseconds: 2500 ms gives 2 s and 500000 µs.
    timeval timeout{receive_timeout_ms / 1000, (receive_timeout_ms % 1000) * 1000};
    ::setsockopt(_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // On a failed connect _fd stays -1, so read returns no bytes and at_end returns false.
    if (::connect(_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0) {
        ::close(_fd);
        _fd = -1;
    }
}

RawConnection::~RawConnection() {
    if (_fd >= 0) ::close(_fd);
}

std::vector<char> RawConnection::read(std::size_t size) {
    std::vector<char> bytes(size);
    std::size_t got = 0;
    _read_error = 0;
    while (_fd >= 0 && got < size) {
        const ssize_t n = ::recv(_fd, bytes.data() + got, size - got, 0);
        // Only a failed receive sets the error, so a time-out leaves an errno, while an end of
        // stream ends the loop with 0. The vector is then cut to the bytes that arrived.
        if (n < 0) _read_error = errno;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

bool RawConnection::at_end() {
    char byte;
    // Blocks for at most the receive time-out; when a byte arrives instead, it is consumed and the
    // result is false.
    return _fd >= 0 && ::recv(_fd, &byte, 1, 0) == 0;
}
