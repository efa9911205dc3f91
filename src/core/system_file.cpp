/*
 * Writes files through POSIX descriptors and moves finished entries into place without replacing
 * anything. Each failing system call becomes a logged ExportError: the English text holds the
 * caller's failure heading, the step and the system's text, and the Russian text holds the step
 * and SystemReason's reason. A SystemFile owns its descriptor from open or adoption until finish
 * or destruction. write loops until every byte is out, and finish closes the descriptor and
 * reports close errors too. publish works on a whole entry, trying stem, stem_2 and so on until
 * one rename succeeds.
 */
#include "system_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "export_error.h"
#include "log_and_throw.h"
#include "system_reason.h"

namespace {

// `what` and `russian`: the step that failed, in English and in Russian.
[[noreturn]] void fail(const QString& failure, const QString& what, const QString& russian,
                       int error) {
    log_and_throw<ExportError>(
        QStringLiteral("%1: %2: %3").arg(failure, what, SystemReason::english(error)),
        QStringLiteral("%1: %2").arg(russian, SystemReason::russian(error)), error);
}

// rename() without replacing: renameat2 where the file system has it, else link and unlink
// (link never replaces either). -1 with errno set on failure, EEXIST when the name is taken.
int rename_no_replace(const QByteArray& from, const QByteArray& to, bool is_folder) {
    // With RENAME_NOREPLACE, a taken target makes the call fail with EEXIST instead of being
    // replaced.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL or ENOSYS means the flag or the call is unsupported; any other errno is a real
    // failure. A folder cannot be hard-linked, so it gets no fallback.
    if ((errno != EINVAL && errno != ENOSYS) || is_folder) return -1;
    // link fails with EEXIST on a taken name, which keeps the no-replace rule. The unlink only
    // drops the temporary name, and its result is not checked.
    if (::link(from.constData(), to.constData()) != 0) return -1;
    ::unlink(from.constData());
    return 0;
}

}  // namespace

SystemFile::SystemFile(const QString& path, const QString& failure, Mode mode, const QString& what,
                       const QString& what_russian)
    : _what(what.isEmpty() ? QStringLiteral("file ") + path : what),
      _what_russian(what_russian.isEmpty() ? QStringLiteral("файл ") + path : what_russian),
      _failure(failure) {
    // New adds O_EXCL, so an existing path fails with EEXIST; Rewrite truncates instead.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == Mode::New ? O_EXCL : O_TRUNC);
    // Retries an open that a signal interrupted.
    do {
        _fd = ::open(QFile::encodeName(path).constData(), flags, 0666);
    } while (_fd < 0 && errno == EINTR);
    // A failed open is reported as create for New and as write for Rewrite.
    if (_fd < 0) _fail(mode == Mode::New ? Step::Create : Step::Write, errno);
}

SystemFile::SystemFile(int fd, const QString& path, const QString& failure)
    : _fd(fd),
      _what(QStringLiteral("file ") + path),
      _what_russian(QStringLiteral("файл ") + path),
      _failure(failure) {}

SystemFile::~SystemFile() {
    if (_fd >= 0) ::close(_fd);
}

// Closes first and sets _fd to -1, so the thrown failure leaves no open descriptor and the
// destructor does not close it again.
void SystemFile::_fail(Step step, int error) {
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
    const bool create = step == Step::Create;
    fail(_failure,
         QStringLiteral("cannot %1 %2")
             .arg(create ? QLatin1String("create") : QLatin1String("write"), _what),
         QStringLiteral("не удаётся %1 %2")
             .arg(create ? QStringLiteral("создать") : QStringLiteral("записать"), _what_russian),
         error);
}

void SystemFile::write(const char* data, qint64 size) {
    while (size > 0) {
        // write may take fewer bytes than asked, so the loop advances past what went out and tries
        // the rest.
        const ssize_t written = ::write(_fd, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR) continue;
            _fail(Step::Write, errno);
        }
        data += written;
        size -= written;
    }
}

void SystemFile::finish() {
    // _fd is cleared before close, so neither _fail nor the destructor closes this descriptor
    // again.
    const int fd = _fd;
    _fd = -1;
    // EINTR from close is not reported as a failure.
    if (::close(fd) != 0 && errno != EINTR) {
        _fail(Step::Write, errno);
    }
}

void SystemFile::write_whole(const QString& path, const char* data, qint64 size,
                             const QString& failure) {
    SystemFile file(path, failure);
    file.write(data, size);
    file.finish();
}

QString SystemFile::publish(const QDir& folder, const QString& from, const QString& stem,
                            const QString& suffix, int max_names, const QString& failure) {
    const QByteArray source = QFile::encodeName(folder.filePath(from));
    const bool is_folder = QFileInfo(folder.filePath(from)).isDir();
    // n = 1 tries the bare stem. For stem "run" and suffix ".csv", the tries are run.csv,
    // run_2.csv, run_3.csv, and so on.
    for (int n = 1; n <= max_names; ++n) {
        const QString name = (n == 1 ? stem : stem + QStringLiteral("_%1").arg(n)) + suffix;
        if (rename_no_replace(source, QFile::encodeName(folder.filePath(name)), is_folder) == 0)
            return name;
        const int error = errno;
        // EEXIST comes from a taken name, and ENOTEMPTY from a folder renamed onto a non-empty
        // folder; both move on to the next name. Any other error stops at once.
        if (error != EEXIST && error != ENOTEMPTY)
            fail(failure, QStringLiteral("cannot create %1").arg(folder.filePath(name)),
                 QStringLiteral("не удаётся создать %1").arg(folder.filePath(name)), error);
    }
    // Reached only when all max_names names were taken.
    log_and_throw<ExportError>(
        QStringLiteral("%1: no free name for %2 in %3").arg(failure, stem + suffix, folder.path()),
        QStringLiteral("нет свободного имени для %1 в %2").arg(stem + suffix, folder.path()));
}
