#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <mutex>

// Collects the error and warning lines written while it lives, from any thread, instead of writing them out.
class LogCapture {
public:
    LogCapture() {
        {
            std::lock_guard<std::mutex> lock(_mutex());
            errors().clear();
            warnings().clear();
        }
        _previous = qInstallMessageHandler(&LogCapture::_handle);
    }
    ~LogCapture() { qInstallMessageHandler(_previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Direct access, for tests that log from their own thread only.
    static QStringList& errors() {
        static QStringList list;
        return list;
    }

    static QStringList& warnings() {
        static QStringList list;
        return list;
    }

    // A copy, safe while other threads may still log.
    QStringList error_lines() const {
        std::lock_guard<std::mutex> lock(_mutex());
        return errors();
    }
    int count_containing(const QString& text) const { return error_lines().filter(text).size(); }
    QStringList warning_lines() const {
        std::lock_guard<std::mutex> lock(_mutex());
        return warnings();
    }

private:
    static std::mutex& _mutex() {
        static std::mutex mutex;
        return mutex;
    }
    static void _handle(QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type != QtCriticalMsg && type != QtWarningMsg) return;
        std::lock_guard<std::mutex> lock(_mutex());
        (type == QtCriticalMsg ? errors() : warnings()).append(message);
    }

    QtMessageHandler _previous;
};
