#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

// The stand-in output streamer as a real server process on a free loopback port.
class StandinProcess {
public:
    explicit StandinProcess(const QStringList& options = {}) {
        _process.setProgram(QStringLiteral(OSC_STANDIN_PATH));
        _process.setArguments(QStringList{"--port", "0"} + options);
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start();
        if (!_process.waitForStarted(5000)) return;
        // The first line names the port it listens on.
        for (int i = 0; i < 50 && !_process.canReadLine(); ++i) _process.waitForReadyRead(100);
        const QString line = QString::fromUtf8(_process.readLine()).trimmed();
        const auto match = QRegularExpression(R"(^listening on 127\.0\.0\.1:(\d+)$)").match(line);
        if (match.hasMatch()) port = match.captured(1).toInt();
    }

    ~StandinProcess() {
        _process.kill();
        _process.waitForFinished(5000);
    }

    StandinProcess(const StandinProcess&) = delete;
    StandinProcess& operator=(const StandinProcess&) = delete;

    // 0 when the server did not start.
    int port = 0;

private:
    QProcess _process;
};
