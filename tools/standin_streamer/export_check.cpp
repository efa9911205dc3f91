#include "export_check.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <vector>

#include "export_writer.h"
#include "field_value.h"

namespace {

std::vector<qint32> read_series(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    std::vector<qint32> values(static_cast<std::size_t>(bytes.size()) / 4);
    for (std::size_t k = 0; k < values.size(); ++k)
        values[k] = qFromLittleEndian<qint32>(bytes.constData() + 4 * k);
    return values;
}

const QString STAMP_FIELD = QStringLiteral("Метка времени");

}  // namespace

std::int64_t ExportCheck::first_stamp(const QString& folder) {
    const auto stamps = read_series(QDir(folder).filePath(ExportWriter::file_name(STAMP_FIELD)));
    return stamps.empty() ? -1 : stamps.front();
}

QString ExportCheck::check(const QString& folder) {
    const QDir dir(folder);
    const auto stamps = read_series(dir.filePath(ExportWriter::file_name(STAMP_FIELD)));
    if (stamps.empty()) return QStringLiteral("no time stamps");
    for (std::size_t i = 1; i < stamps.size(); ++i)
        if (stamps[i] != stamps[i - 1] + 1)
            return QStringLiteral("time stamp %1 follows %2 at sample %3")
                .arg(stamps[i])
                .arg(stamps[i - 1])
                .arg(i);
    if (stamps.front() < 0) return QStringLiteral("negative first time stamp %1").arg(stamps.front());

    const auto first = static_cast<std::uint64_t>(stamps.front());
    if (first < _generator.next_record()) _generator.reset();
    _generator.skip(static_cast<std::size_t>(first - _generator.next_record()));
    std::vector<char> records;
    _generator.append(stamps.size(), records);
    const std::size_t record_bytes = _generator.record_bytes();
    for (const auto& [name, entry] : _layout.fields_map) {
        const auto values = read_series(dir.filePath(ExportWriter::file_name(name)));
        if (values.size() != stamps.size())
            return QStringLiteral("%1 holds %2 values, not %3").arg(name).arg(values.size()).arg(stamps.size());
        for (std::size_t s = 0; s < values.size(); ++s) {
            const qint32 word = qFromLittleEndian<qint32>(
                records.data() + s * record_bytes + 4 * static_cast<std::size_t>(entry.real_index));
            if (values[s] != field_value(word, entry.mask))
                return QStringLiteral("%1 differs at sample %2 (record %3)").arg(name).arg(s).arg(first + s);
        }
    }
    return QString();
}
