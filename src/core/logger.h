#pragma once

#include <QDateTime>
#include <QLoggingCategory>
#include <QString>

// Installs the one handler that writes every log line to standard error as
// "[LEVEL/name:line] [dd/mm/yyyy hh:mm:ss] message", and keeps the application logger and the
// root logger at WARNING and above. Call once at start, before the first log line.
void setup_logging();

// The application logger, named "logger".
const QLoggingCategory& logger();

// The root logger, named "root"; Qt's default category (plain qWarning()) is written as root too.
const QLoggingCategory& root_logger();

// The text of one log line, without the line end.
QString format_log_line(QtMsgType type, const QMessageLogContext& context, const QString& message,
                        const QDateTime& time);
