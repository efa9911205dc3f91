#pragma once

#include <QDateTime>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <mutex>
#include <vector>

#include "logger.h"

// Collects the lines logged while it lives, from any thread, instead of writing them out: the
// text of every error line, and every line that gets past its logger's level whole, laid out as
// the program's handler writes it.
class LogCapture {
public:
    LogCapture() {
        {
            std::lock_guard<std::mutex> lock(_mutex());
            errors().clear();
            _whole_lines().clear();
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

    // A copy, safe while other threads may still log.
    QStringList error_lines() const {
        std::lock_guard<std::mutex> lock(_mutex());
        return errors();
    }
    int count_containing(const QString& text) const { return error_lines().filter(text).size(); }

    // Whole lines ("[LEVEL/name:line] [dd/mm/yyyy hh:mm:ss] message"), in the order logged.
    QStringList lines() const {
        std::lock_guard<std::mutex> lock(_mutex());
        return _whole_lines();
    }
    // The whole lines of one logger ("logger", "root").
    QStringList lines_of(const QString& name) const {
        return lines().filter(QRegularExpression(QStringLiteral("^\\[[A-Z]+/%1:").arg(name)));
    }

    // Pattern of a whole line with this level name, logger name and message: any source line
    // number but 0 (which would mean the statement's position was lost), any time stamp.
    static QRegularExpression line_pattern(const QString& level, const QString& name,
                                           const QString& message) {
        return _pattern(level, name, QRegularExpression::escape(message));
    }
    // The same for a message that starts with `prefix` and goes on with some text.
    static QRegularExpression line_pattern_starting(const QString& level, const QString& name,
                                                    const QString& prefix) {
        return _pattern(level, name, QRegularExpression::escape(prefix) + QStringLiteral(".+"));
    }
    // Whether `lines` are one match of each pattern, in order, and nothing else.
    static bool match_in_order(const QStringList& lines,
                               const std::vector<QRegularExpression>& patterns) {
        if (lines.size() != static_cast<int>(patterns.size())) return false;
        for (int i = 0; i < lines.size(); ++i)
            if (!patterns[static_cast<size_t>(i)].match(lines[i]).hasMatch()) return false;
        return true;
    }

private:
    static QRegularExpression _pattern(const QString& level, const QString& name,
                                       const QString& message_pattern) {
        return QRegularExpression(
            QStringLiteral(
                "^\\[%1/%2:[1-9]\\d*\\] \\[\\d{2}/\\d{2}/\\d{4} \\d{2}:\\d{2}:\\d{2}\\] ")
                .arg(level, name) +
            message_pattern + QStringLiteral("$"));
    }
    static std::mutex& _mutex() {
        static std::mutex mutex;
        return mutex;
    }
    static QStringList& _whole_lines() {
        static QStringList list;
        return list;
    }
    static void _handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        const QString line = format_log_line(type, context, message, QDateTime::currentDateTime());
        std::lock_guard<std::mutex> lock(_mutex());
        _whole_lines().append(line);
        if (type == QtCriticalMsg) errors().append(message);
    }

    QtMessageHandler _previous;
};
