/*
 * Sends all Qt log output through one handler, which writes formatted lines to standard error, and
 * keeps the application and root categories at warning and above. setup_logging installs the
 * handler and the filter together, once per process. The filter first calls the filter that was
 * there before it, then overrides the levels of its own categories. The handler builds each line
 * with format_log_line, which also stands on its own.
 */
#include "logger.h"

#include <QByteArray>
#include <cstdio>
#include <cstdlib>
#include <mutex>

Q_LOGGING_CATEGORY(logger, "logger", QtWarningMsg)
Q_LOGGING_CATEGORY(root_logger, "root", QtWarningMsg)

namespace {
QLoggingCategory::CategoryFilter previous_filter = nullptr;

bool is_root_name(const char* name) {
    // Qt's default category is named "default"; counting it as root puts plain qWarning() lines
    // under the same filter and the same name.
    return qstrcmp(name, "root") == 0 || qstrcmp(name, "default") == 0;
}

// The application logger and the root logger pass WARNING and above, whatever Qt's defaults
// (its default category passes debug and info lines).
void category_filter(QLoggingCategory* category) {
    // This runs first, so its choices for these categories are overwritten below while other
    // categories keep them.
    if (previous_filter) previous_filter(category);
    const char* name = category->categoryName();
    if (qstrcmp(name, "logger") == 0 || is_root_name(name)) {
        category->setEnabled(QtDebugMsg, false);
        category->setEnabled(QtInfoMsg, false);
        category->setEnabled(QtWarningMsg, true);
        category->setEnabled(QtCriticalMsg, true);
    }
}

const char* level_name(QtMsgType type) {
    switch (type) {
        case QtDebugMsg:
            return "DEBUG";
        case QtInfoMsg:
            return "INFO";
        case QtWarningMsg:
            return "WARNING";
        case QtCriticalMsg:
            return "ERROR";
        case QtFatalMsg:
            return "CRITICAL";
    }
    // Reached only for a value outside the enum's listed cases.
    return "WARNING";
}

void message_handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const QByteArray line =
        format_log_line(type, context, message, QDateTime::currentDateTime()).toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
    // A fatal message must not return, so the process aborts, but only after the line has reached
    // stderr.
    if (type == QtFatalMsg) std::abort();
}
}  // namespace

QString format_log_line(QtMsgType type, const QMessageLogContext& context, const QString& message,
                        const QDateTime& time) {
    // A message with no category is labelled root.
    const char* category = context.category ? context.category : "root";
    const QString name =
        is_root_name(category) ? QStringLiteral("root") : QString::fromUtf8(category);
    return QStringLiteral("[%1/%2:%3] %4 %5")
        .arg(QLatin1String(level_name(type)), name, QString::number(context.line),
             time.toString(QStringLiteral("[dd/MM/yyyy HH:mm:ss]")), message);
}

void setup_logging() {
    static std::once_flag once;
    std::call_once(once, [] {
        qInstallMessageHandler(message_handler);
        previous_filter = QLoggingCategory::installFilter(category_filter);
    });
}
