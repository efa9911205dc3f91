#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <mutex>

// Collects the error lines logged while it lives, from any thread.
class LogCapture {
public:
    LogCapture() {
        std::lock_guard<std::mutex> lock(_mutex);
        _lines.clear();
        _previous = qInstallMessageHandler(&LogCapture::_handle);
    }
    ~LogCapture() { qInstallMessageHandler(_previous); }

    QStringList error_lines() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _lines;
    }
    int count_containing(const QString& text) const {
        return error_lines().filter(text).size();
    }

private:
    static void _handle(QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtCriticalMsg) return;
        std::lock_guard<std::mutex> lock(_mutex);
        _lines << text;
    }

    inline static std::mutex _mutex;
    inline static QStringList _lines;
    QtMessageHandler _previous;
};
