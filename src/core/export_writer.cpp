#include "export_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include "export_error.h"
#include "logger.h"

namespace {
// Bounds the search for a free folder name; more exports than this in one second is a fault.
constexpr int MAX_FOLDER_SUFFIX = 1000;

[[noreturn]] void fail(const QString& message) {
    qCCritical(logger()).noquote() << message;
    throw ExportError(message);
}

void write_whole(QFile& file, const char* data, qint64 size) {
    if (file.write(data, size) != size) {
        fail(QStringLiteral("Export failed: cannot write file %1: %2")
                 .arg(file.fileName(), file.errorString()));
    }
}

void write_samples(const QString& path, const Series& samples) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        fail(QStringLiteral("Export failed: cannot create file %1: %2")
                 .arg(path, file.errorString()));
    }
    const qint64 size = static_cast<qint64>(samples.size()) * static_cast<qint64>(sizeof(qint32));
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    write_whole(file, reinterpret_cast<const char*>(samples.constData()), size);
#else
    QByteArray bytes(static_cast<int>(size), Qt::Uninitialized);
    qToLittleEndian<qint32>(samples.constData(), samples.size(), bytes.data());
    write_whole(file, bytes.constData(), size);
#endif
    if (!file.flush()) {
        fail(QStringLiteral("Export failed: cannot write file %1: %2")
                 .arg(path, file.errorString()));
    }
    file.close();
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

QString ExportWriter::write(const QDateTime& time, const std::function<Files()>& collect) const {
    const QString wanted = folder_name(_folder_prefix, time);

    QFile readme(_readme_name);
    auto readme_failed = [&] {
        fail(QStringLiteral("Export failed: cannot write %1 in the working directory %2: %3")
                 .arg(_readme_name, QDir::currentPath(), readme.errorString()));
    };
    if (!readme.open(QIODevice::WriteOnly | QIODevice::Truncate)) readme_failed();
    const QByteArray text = _readme_text.toUtf8();
    write_whole(readme, text.constData(), text.size());
    // The text sits in QFile's buffer until here: a full disk shows only when it is flushed.
    if (!readme.flush()) readme_failed();
    readme.close();

    // The working directory, links resolved, is the base of the export: the README may be a
    // link into another folder, and the export must not follow it there.
    QDir base(QDir::current().canonicalPath());
    if (!base.exists(BASE_FOLDER) || !QFileInfo(base.filePath(BASE_FOLDER)).isDir()) {
        if (!base.mkdir(BASE_FOLDER)) {
            fail(QStringLiteral("Export failed: cannot create folder %1")
                     .arg(base.filePath(BASE_FOLDER)));
        }
    }
    QDir saved(base.filePath(BASE_FOLDER));

    // A second export within the same second gets its own folder ("_2", "_3", ...), so it never
    // writes into or over an earlier one.
    QString folder;
    for (int n = 1; n <= MAX_FOLDER_SUFFIX && folder.isEmpty(); ++n) {
        const QString candidate = n == 1 ? wanted : wanted + QStringLiteral("_%1").arg(n);
        if (saved.exists(candidate)) continue;
        if (saved.mkdir(candidate)) {
            folder = candidate;
        } else if (!saved.exists(candidate)) {
            fail(QStringLiteral("Export failed: cannot create folder %1")
                     .arg(saved.filePath(candidate)));
        }
    }
    if (folder.isEmpty()) {
        fail(QStringLiteral("Export failed: no free folder name for %1 in %2")
                 .arg(wanted, saved.path()));
    }
    const QDir target(saved.filePath(folder));

    for (const auto& [name, samples] : collect()) write_samples(target.filePath(name), samples);

    return QLatin1Char('/') + BASE_FOLDER + QLatin1Char('/') + folder + QLatin1Char('/');
}
