#include "staged_entry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <atomic>
#include <cerrno>

#include "export_error.h"
#include "log_and_throw.h"
#include "system_reason.h"

StagedEntry::StagedEntry(Type type, const QDir& folder, const QString& stem, const QString& failure)
    : _type(type), _folder(folder), _stem(stem), _failure(failure) {
    // A name of this process that nobody holds yet, in the final folder so that the rename stays
    // on one file system. Made with the process's usual permissions.
    static std::atomic<unsigned> counter{0};
    int error = EEXIST;
    for (int attempt = 0; attempt < MAX_ATTEMPTS && error == EEXIST; ++attempt) {
        _temporary =
            QStringLiteral(".%1.%2-%3.part").arg(stem).arg(::getpid()).arg(counter.fetch_add(1));
        const QByteArray name = QFile::encodeName(path());
        if (type == Type::Folder) {
            error = ::mkdir(name.constData(), 0777) == 0 ? 0 : errno;
            continue;
        }
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        error = fd >= 0 ? 0 : errno;
        if (fd >= 0) _file = std::make_unique<SystemFile>(fd, folder.filePath(stem), failure);
    }
    if (error != 0) {
        const bool file = type == Type::File;
        log_and_throw<ExportError>(
            QStringLiteral("%1: cannot create %2 in %3: %4")
                .arg(failure, file ? QStringLiteral("file") : QStringLiteral("folder"),
                     folder.path(), SystemReason::english(error)),
            QStringLiteral("не удаётся создать %1 в %2: %3")
                .arg(file ? QStringLiteral("файл") : QStringLiteral("папку"), folder.path(),
                     SystemReason::russian(error)),
            error);
    }
}

StagedEntry::~StagedEntry() {
    if (_published) return;
    _file.reset();
    if (_type == Type::File)
        QFile::remove(path());
    else
        QDir(path()).removeRecursively();
}

void StagedEntry::write(const char* data, qint64 size) {
    _file->write(data, size);
}

QString StagedEntry::publish(const QString& suffix, int max_names) {
    // The rename makes the entry appear whole or not at all. Its data is left to the system to
    // write back: a flush of every file would hold the window for about a second per save.
    if (_type == Type::File) _file->finish();
    const QString name =
        SystemFile::publish(_folder, _temporary, _stem, suffix, max_names, _failure);
    _published = true;
    return name;
}
