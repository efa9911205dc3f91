/*
 * Tests the log line format and the installed message handler. format_log_line writes
 * "[LEVEL/category:line] [dd/MM/yyyy hh:mm:ss] message", naming Qt's "default" category "root".
 * After setup_logging, info is off and warnings and errors go to standard error, for both logger()
 * and the root category. The second test swaps the standard error descriptor for a temporary file
 * with dup and dup2, so the handler's real output can be read back.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <cstdio>

#include "logger.h"
#include "version.h"

namespace {

TEST(Logging, LineLayout) {
    const QMessageLogContext context("file.cpp", 42, "function", "logger");
    const QDateTime time(QDate(2024, 3, 5), QTime(9, 7, 3));
    // A critical message is labelled ERROR, and the time is printed day first with zero padding.
    EXPECT_EQ(format_log_line(QtCriticalMsg, context, "Export failed", time),
              "[ERROR/logger:42] [05/03/2024 09:07:03] Export failed");
    EXPECT_EQ(format_log_line(QtWarningMsg, context, "w", time),
              "[WARNING/logger:42] [05/03/2024 09:07:03] w");
    EXPECT_EQ(format_log_line(QtInfoMsg, context, "i", time),
              "[INFO/logger:42] [05/03/2024 09:07:03] i");
    // Messages in Qt's default category are shown under the name root.
    const QMessageLogContext plain("file.cpp", 7, "function", "default");
    EXPECT_EQ(format_log_line(QtWarningMsg, plain, "m", time),
              "[WARNING/root:7] [05/03/2024 09:07:03] m");
}

// Writes through the installed handler into a file standing in for standard error.
TEST(Logging, HandlerWritesWarningsAndErrorsWithTheirLineNumbers) {
    setup_logging();
    EXPECT_FALSE(logger().isInfoEnabled());
    EXPECT_TRUE(logger().isWarningEnabled());
    EXPECT_FALSE(root_logger().isInfoEnabled());

    QTemporaryFile capture;
    ASSERT_TRUE(capture.open());
    // Flushing first keeps output buffered earlier from landing in the capture file.
    std::fflush(stderr);
    // The duplicate keeps the real standard error so it can be put back afterwards.
    const int saved = dup(fileno(stderr));
    ASSERT_GE(saved, 0);
    ASSERT_GE(dup2(capture.handle(), fileno(stderr)), 0);

    qCInfo(logger()) << "not written";
    // The handler prints the line from the message context, so the expected number is taken from
    // the line of the logging call itself.
    const int warning_line = __LINE__ + 1;
    qCWarning(logger()).noquote() << "Warning text";
    const int error_line = __LINE__ + 1;
    qCCritical(root_logger()).noquote() << "Ошибка сети";
    qInfo() << "plain info is root's, not written";
    const int plain_line = __LINE__ + 1;
    qWarning().noquote() << "plain warning";

    // Flushing before restoring pushes the captured lines into the file before the descriptor is
    // swapped back.
    std::fflush(stderr);
    dup2(saved, fileno(stderr));
    close(saved);

    QFile written(capture.fileName());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(written.readAll()).split('\n', Qt::SkipEmptyParts);
    // Only three lines arrive, because both info messages are dropped by their disabled
    // categories.
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    const QString stamp = QStringLiteral(" \\[\\d{2}/\\d{2}/\\d{4} \\d{2}:\\d{2}:\\d{2}\\] ");
    const QString expected[] = {
        QStringLiteral("^\\[WARNING/logger:%1\\]").arg(warning_line) + stamp + "Warning text$",
        QStringLiteral("^\\[ERROR/root:%1\\]").arg(error_line) + stamp + "Ошибка сети$",
        QStringLiteral("^\\[WARNING/root:%1\\]").arg(plain_line) + stamp + "plain warning$"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(QRegularExpression(expected[i]).match(lines[i]).hasMatch())
            << lines[i].toStdString();
    }
}

TEST(VersionRecord, Numbers) {
    EXPECT_EQ(Version::major, 2);
    EXPECT_EQ(Version::minor, 0);
    EXPECT_EQ(Version::release, 9);
    EXPECT_EQ(Version::full(), "2.0.9");
}

}  // namespace
