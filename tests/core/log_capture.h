#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects the log messages written while it lives, instead of writing them out.
class LogCapture {
public:
    LogCapture() { _previous = qInstallMessageHandler(&LogCapture::_handle); }
    ~LogCapture() { qInstallMessageHandler(_previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    static QStringList& errors() {
        static QStringList list;
        return list;
    }

private:
    static void _handle(QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg) errors().append(message);
    }
    QtMessageHandler _previous;
};
