#include "export_writer.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cerrno>

#include "export_error.h"
#include "log_and_throw.h"
#include "staged_entry.h"
#include "system_file.h"
#include "system_reason.h"

namespace {
// Bounds the search for a free folder name; more exports than this in one second is a fault.
constexpr int MAX_FOLDER_SUFFIX = 1000;
const QString FAILURE = QStringLiteral("Export failed");

void write_samples(const QString& path, const Series& samples) {
    // With X = Y a trajectory export writes the names of X's files again: the later replace
    // them. The folder is the export's own, still hidden.
    QFile::remove(path);
    const qint64 size = static_cast<qint64>(samples.size()) * static_cast<qint64>(sizeof(qint32));
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    SystemFile::write_whole(path, reinterpret_cast<const char*>(samples.constData()), size,
                            FAILURE);
#else
    QByteArray bytes(static_cast<int>(size), Qt::Uninitialized);
    qToLittleEndian<qint32>(samples.constData(), samples.size(), bytes.data());
    SystemFile::write_whole(path, bytes.constData(), size, FAILURE);
#endif
}
}  // namespace

ExportWriter::ExportWriter(QString readme_name, QString readme_text, QString folder_prefix)
    : _readme_name(std::move(readme_name)),
      _readme_text(std::move(readme_text)),
      _folder_prefix(std::move(folder_prefix)) {}

QString ExportWriter::folder_name(const QString& prefix, const QDateTime& time) {
    const QDate date = time.date();
    const QTime clock = time.time();
    return prefix + QStringLiteral("%1_%2_%3_%4_%5_%6")
                        .arg(date.day())
                        .arg(date.month())
                        .arg(date.year())
                        .arg(clock.hour())
                        .arg(clock.minute())
                        .arg(clock.second());
}

QString ExportWriter::file_name(const QString& friendly_name) {
    QString name = friendly_name;
    name.remove(QStringLiteral(" /"));
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    return name + QStringLiteral(".dat");
}

QDir ExportWriter::saved_folder(const QString& failure) {
    // The working directory, links resolved, is the base of the export: the README may be a
    // link into another folder, and the export must not follow it there.
    const QDir base(QDir::current().canonicalPath());
    const QString path = base.filePath(BASE_FOLDER);
    if (!QFileInfo(path).isDir() && ::mkdir(QFile::encodeName(path).constData(), 0777) != 0) {
        const int error = errno;
        log_and_throw<ExportError>(QStringLiteral("%1: cannot create folder %2: %3")
                                       .arg(failure, path, SystemReason::english(error)),
                                   QStringLiteral("не удаётся создать папку %1: %2")
                                       .arg(path, SystemReason::russian(error)),
                                   error);
    }
    return QDir(path);
}

QString ExportWriter::write(const QDateTime& time, const std::function<Files()>& collect) const {
    return write_files(time, [&collect](const QDir& folder) {
        for (const auto& [name, samples] : collect()) write_samples(folder.filePath(name), samples);
    });
}

QString ExportWriter::write_files(const QDateTime& time,
                                  const std::function<void(const QDir& folder)>& write_into) const {
    const QString wanted = folder_name(_folder_prefix, time);

    // The README is rewritten in place: it may be a link, which is followed.
    SystemFile readme(
        _readme_name, FAILURE, SystemFile::Mode::Rewrite,
        QStringLiteral("%1 in the working directory %2").arg(_readme_name, QDir::currentPath()),
        QStringLiteral("%1 в рабочей папке %2").arg(_readme_name, QDir::currentPath()));
    const QByteArray text = _readme_text.toUtf8();
    readme.write(text.constData(), text.size());
    readme.finish();

    const QDir saved = saved_folder(FAILURE);

    // Every file is written into a hidden folder that takes the export's name only when all are
    // complete; a failure part way removes it. A second export within the same second gets its
    // own name ("_2", "_3", ...), so it never writes into or over an earlier one.
    StagedEntry staged(StagedEntry::Type::Folder, saved, wanted, FAILURE);
    write_into(QDir(staged.path()));
    const QString folder = staged.publish(QString(), MAX_FOLDER_SUFFIX);

    return QLatin1Char('/') + BASE_FOLDER + QLatin1Char('/') + folder + QLatin1Char('/');
}
