/*
 * Verifies a scope export folder. check reads the folder, requires consecutive time stamps, then
 * moves the generator to the first stamp. It then compares every field file, sample by sample,
 * with field_value of the regenerated raw word. The generator is reused between calls and only
 * goes back when an export starts before its position. Exports checked in order of first_stamp
 * therefore cost only the records between them.
 */
#include "export_check.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <vector>

#include "export_reader.h"
#include "export_writer.h"
#include "field_value.h"
#include "open_error.h"

namespace {

const QString STAMP_FIELD = QStringLiteral("Метка времени");

}  // namespace

std::int64_t ExportCheck::first_stamp(const QString& folder) {
    // Only the stamp file's first word: the exports are sorted by it before they are read.
    QFile file(QDir(folder).filePath(ExportWriter::file_name(STAMP_FIELD)));
    // A missing or unreadable stamp file, or one shorter than four bytes, gives -1.
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray first = file.read(4);
    return first.size() == 4 ? qFromLittleEndian<qint32>(first.constData()) : -1;
}

QString ExportCheck::check(const QString& folder) {
    ExportReader::Opened opened;
    try {
        opened = ExportReader::read(folder);
    } catch (const OpenError& error) {
        // Faults found while opening come back as the message rather than being thrown further.
        return QString::fromUtf8(error.what());
    }
    if (opened.kind != ExportReader::Kind::Scope) return QStringLiteral("not a scope export");
    const Series& stamps =
        opened.series[static_cast<std::size_t>(_layout.parse_field_name(STAMP_FIELD))];
    // For example, the stamps 10, 11, 13 fail at sample 2.
    for (int i = 1; i < stamps.size(); ++i)
        if (stamps[i] != stamps[i - 1] + 1)
            return QStringLiteral("time stamp %1 follows %2 at sample %3")
                .arg(stamps[i])
                .arg(stamps[i - 1])
                .arg(i);
    // The first stamp becomes an unsigned record index below, so a negative one is rejected here.
    if (stamps.front() < 0)
        return QStringLiteral("negative first time stamp %1").arg(stamps.front());

    const auto first = static_cast<std::uint64_t>(stamps.front());
    // Going back needs a reset to record 0 and a skip forward. For example, a generator at 5000
    // and an export from 3000 lead to a reset and then a skip of 3000 records.
    if (first < _generator.next_record()) _generator.reset();
    _generator.skip(static_cast<std::size_t>(first - _generator.next_record()));
    std::vector<char> records;
    _generator.append(static_cast<std::size_t>(stamps.size()), records);
    const std::size_t record_bytes = _generator.record_bytes();
    for (const auto& [name, entry] : _layout.fields_map) {
        const Series& values = opened.series[static_cast<std::size_t>(entry.index)];
        for (int s = 0; s < values.size(); ++s) {
            // The word for sample s is word real_index of record s, at 4 little-endian bytes per
            // word.
            const qint32 word = qFromLittleEndian<qint32>(
                records.data() + static_cast<std::size_t>(s) * record_bytes +
                4 * static_cast<std::size_t>(entry.real_index));
            // The expected value is field_value of the raw word with the entry's mask, so packed
            // bits are compared as the reader splits them.
            if (values[s] != field_value(word, entry.mask))
                return QStringLiteral("%1 differs at sample %2 (record %3)")
                    .arg(name)
                    .arg(s)
                    .arg(first + s);
        }
    }
    return QString();
}
