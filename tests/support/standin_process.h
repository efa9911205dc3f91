#pragma once

#include <QProcess>
#include <QStringList>
#include <cstddef>
#include <vector>

// The stand-in streamer run as a real server process on a free loopback port.
class StandinProcess {
public:
    explicit StandinProcess(const QStringList& arguments = {});
    ~StandinProcess();

    // 0 when the server did not come up.
    int port() const { return _port; }
    QProcess& process() { return _process; }

private:
    QProcess _process;
    int _port = 0;
};

// Blocking loopback connection for reading what a server sends.
class RawConnection {
public:
    explicit RawConnection(int port, int receive_timeout_ms = 2000);
    ~RawConnection();
    bool connected() const { return _fd >= 0; }
    // Reads exactly size bytes unless the peer closes or the time-out passes first.
    std::vector<char> read(std::size_t size);
    // True when the peer closed the connection (EOF) within the receive time-out.
    bool at_end();
    // errno of the receive that ended the last read early, 0 when it ended on EOF or in full.
    int read_error() const { return _read_error; }

private:
    int _fd = -1;
    int _read_error = 0;
};
