#include "csv_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>

#include "export_error.h"
#include "export_writer.h"
#include "logger.h"

namespace {
// Bounds the search for a free file name, as for export folders.
constexpr int MAX_NAME_SUFFIX = 1000;
// Rows are gathered into chunks of about this many bytes before each write.
constexpr int CHUNK_BYTES = 1 << 20;

[[noreturn]] void fail(const QString& message) {
    qCCritical(logger()).noquote() << message;
    throw ExportError(message);
}

void append_double(QByteArray& out, double value) {
    char text[32];
    const int n = std::snprintf(text, sizeof(text), "%.9g", value);
    out.append(text, n);
}

void append_whole(QByteArray& out, qint32 value) {
    char text[16];
    const int n = std::snprintf(text, sizeof(text), "%d", static_cast<int>(value));
    out.append(text, n);
}
}  // namespace

QString CsvWriter::quoted(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString escaped = text;
    escaped.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString CsvWriter::write(const QString& title, const QString& prefix, const QDateTime& time,
                         const QVector<double>& time_s, const std::vector<Column>& columns) {
    int records = time_s.size();
    for (const Column& column : columns)
        records = std::min(records, column.is_raw ? column.raw.size() : column.values.size());

    QDir base(QDir::current().canonicalPath());
    const QString folder = ExportWriter::BASE_FOLDER;
    if (!QFileInfo(base.filePath(folder)).isDir() && !base.mkdir(folder))
        fail(QStringLiteral("CSV export failed: cannot create folder %1")
                 .arg(base.filePath(folder)));
    const QDir saved(base.filePath(folder));

    // A second export within the same second gets a name of its own, never one written before.
    const QString wanted = ExportWriter::folder_name(prefix, time);
    QFile file;
    QString name;
    for (int n = 1; n <= MAX_NAME_SUFFIX && name.isEmpty(); ++n) {
        const QString candidate =
            (n == 1 ? wanted : wanted + QStringLiteral("_%1").arg(n)) + QStringLiteral(".csv");
        if (saved.exists(candidate)) continue;
        file.setFileName(saved.filePath(candidate));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            name = candidate;
        else if (!saved.exists(candidate))
            fail(QStringLiteral("CSV export failed: cannot create file %1: %2")
                     .arg(file.fileName(), file.errorString()));
    }
    if (name.isEmpty())
        fail(QStringLiteral("CSV export failed: no free file name for %1 in %2")
                 .arg(wanted, saved.path()));

    auto flush = [&file](QByteArray& chunk) {
        if (file.write(chunk) != chunk.size())
            fail(QStringLiteral("CSV export failed: cannot write file %1: %2")
                     .arg(file.fileName(), file.errorString()));
        chunk.clear();
    };

    QByteArray chunk;
    chunk.reserve(CHUNK_BYTES + 4096);
    chunk += QStringLiteral("# %1; exported %2; records=%3; rate_hz=%4\n")
                 .arg(title, time.toString(Qt::ISODate))
                 .arg(records)
                 .arg(RATE_HZ)
                 .toUtf8();
    QStringList heading{QStringLiteral("time_s")};
    for (const Column& column : columns) heading.append(quoted(column.name));
    chunk += heading.join(QLatin1Char(',')).toUtf8() + '\n';

    for (int k = 0; k < records; ++k) {
        append_double(chunk, time_s[k]);
        for (const Column& column : columns) {
            chunk.append(',');
            if (column.is_raw)
                append_whole(chunk, column.raw[k]);
            else
                append_double(chunk, column.values[k]);
        }
        chunk.append('\n');
        if (chunk.size() >= CHUNK_BYTES) flush(chunk);
    }
    flush(chunk);
    if (!file.flush())
        fail(QStringLiteral("CSV export failed: cannot write file %1: %2")
                 .arg(file.fileName(), file.errorString()));
    file.close();
    return QLatin1Char('/') + folder + QLatin1Char('/') + name;
}
