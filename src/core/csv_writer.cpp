/*
 * Builds one CSV file through a StagedEntry. Output puts the comment line and heading row into an
 * in-memory chunk. rows() appends formatted records and writes the chunk to the staged file
 * whenever it reaches CHUNK_BYTES. publish() writes what is left and gives the file its name.
 * write() serves data held whole, taking rows up to the shortest column. write_chunked() asks the
 * caller's fill for consecutive blocks and reuses one time vector and the columns between calls.
 * Each Output must be used in order: constructor, rows any number of times, then publish.
 */
#include "csv_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "export_writer.h"
#include "staged_entry.h"

namespace {
// Bounds the search for a free file name, as for export folders.
constexpr int MAX_NAME_SUFFIX = 1000;
// Rows are gathered into chunks of about this many bytes before each write.
constexpr int CHUNK_BYTES = 1 << 20;

const QString FAILURE = QStringLiteral("CSV export failed");
const QString NOTE = QStringLiteral("time_s=displayed x");

void append_double(QByteArray& out, double value) {
    char text[32];
    // %.9g gives at most nine significant digits, and 32 bytes holds the longest form, such as
    // -1.23456789e-308. The returned count is the number of characters appended.
    const int n = std::snprintf(text, sizeof(text), "%.9g", value);
    out.append(text, n);
}

void append_whole(QByteArray& out, qint32 value) {
    char text[16];
    // 16 bytes holds -2147483648 and its terminator.
    const int n = std::snprintf(text, sizeof(text), "%d", static_cast<int>(value));
    out.append(text, n);
}

// The file in the making: the comment and heading lines, then rows gathered into chunks.
class Output {
public:
    Output(const QString& title, const QString& prefix, const QDateTime& time, qint64 records,
           const QString& note, const std::vector<CsvWriter::Column>& columns)
        // Written under a hidden name and renamed when complete; a second export within the
        // same second gets a name of its own, never one written before.
        : _file(StagedEntry::Type::File, ExportWriter::saved_folder(FAILURE),
                ExportWriter::folder_name(prefix, time), FAILURE) {
        // The 4096 bytes of slack let a row that carries the chunk past CHUNK_BYTES usually fit
        // without the buffer growing.
        _chunk.reserve(CHUNK_BYTES + 4096);
        // records is the count the caller passes. write_chunked does not check it against the rows
        // actually written.
        _chunk += QStringLiteral("# %1; exported %2; records=%3; rate_hz=%4; %5\n")
                      .arg(title, time.toString(Qt::ISODate))
                      .arg(records)
                      .arg(CsvWriter::RATE_HZ)
                      .arg(note)
                      .toUtf8();
        // The time heading is never quoted, and every other heading goes through quoted.
        QStringList heading{QStringLiteral("time_s")};
        for (const CsvWriter::Column& column : columns)
            heading.append(CsvWriter::quoted(column.name));
        _chunk += heading.join(QLatin1Char(',')).toUtf8() + '\n';
    }

    void rows(const QVector<double>& time_s, const std::vector<CsvWriter::Column>& columns,
              int records) {
        for (int k = 0; k < records; ++k) {
            append_double(_chunk, time_s[k]);
            for (const CsvWriter::Column& column : columns) {
                _chunk.append(',');
                // A non-finite displayed value writes nothing after the comma, so every row still
                // has one cell per column.
                if (column.is_raw)
                    append_whole(_chunk, column.raw[k]);
                else if (std::isfinite(column.values[k]))
                    append_double(_chunk, column.values[k]);
            }
            _chunk.append('\n');
            // The check runs after each whole row, so memory stays near one chunk however many
            // records there are.
            if (_chunk.size() >= CHUNK_BYTES) {
                _file.write(_chunk.constData(), _chunk.size());
                _chunk.clear();
            }
        }
    }

    QString publish() {
        // This writes the last partial chunk. With no rows it still holds the comment and heading
        // lines.
        _file.write(_chunk.constData(), _chunk.size());
        const QString name = _file.publish(QStringLiteral(".csv"), MAX_NAME_SUFFIX);
        return QLatin1Char('/') + ExportWriter::BASE_FOLDER + QLatin1Char('/') + name;
    }

private:
    StagedEntry _file;
    QByteArray _chunk;
};

}  // namespace

// A field without a comma, quote, CR or LF is returned as it is. Otherwise every quote is doubled
// and the field is wrapped in quotes, so a"b,c becomes "a""b,c".
QString CsvWriter::quoted(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString escaped = text;
    escaped.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString CsvWriter::time_note(const QVector<double>& time_s, int records) {
    // With fewer than two records there is no step to measure, so the note says nothing of
    // spacing.
    if (records < 2) return NOTE;
    // The mean step is taken from the endpoints: times 0, 0.5 and 1.0 over 3 records give (1.0 -
    // 0) / 2 = 0.5.
    const double step = (time_s[records - 1] - time_s[0]) / (records - 1);
    // Evenly spaced when every step is within a millionth of the mean step.
    for (int k = 1; k < records; ++k) {
        // The tolerance scales with the step, so a step of 0.5 allows each difference to be off by
        // 5e-7. A zero step gives zero tolerance, so any nonzero difference makes the column
        // uneven.
        if (std::abs(time_s[k] - time_s[k - 1] - step) > std::abs(step) * 1e-6)
            return NOTE + QStringLiteral(", unevenly spaced");
    }
    return even_time_note(step);
}

QString CsvWriter::even_time_note(double step) {
    QByteArray text;
    // The step uses the same %.9g as the time cells, so 1/20000 s prints as 5e-05.
    append_double(text, step);
    return NOTE + QStringLiteral(", %1 s apart").arg(QString::fromLatin1(text));
}

QString CsvWriter::write(const QString& title, const QString& prefix, const QDateTime& time,
                         const QVector<double>& time_s, const std::vector<Column>& columns) {
    // Rows stop at the shortest of time_s and the columns: 100 times and a column of 90 values
    // give 90 rows.
    int records = time_s.size();
    for (const Column& column : columns)
        records = std::min(records, column.is_raw ? column.raw.size() : column.values.size());
    // The time note is measured only over the rows that are written.
    Output out(title, prefix, time, records, time_note(time_s, records), columns);
    out.rows(time_s, columns, records);
    return out.publish();
}

QString CsvWriter::write_chunked(const QString& title, const QString& prefix, const QDateTime& time,
                                 qint64 records, const QString& note, std::vector<Column> columns,
                                 const Fill& fill) {
    Output out(title, prefix, time, records, note, columns);
    QVector<double> time_s;
    // With 45000 records the blocks start at 0, 20000 and 40000 and hold 20000, 20000 and 5000
    // rows. With 0 records fill is never called, and the file holds only the comment and heading.
    for (qint64 first = 0; first < records; first += CHUNK_ROWS) {
        const int count = static_cast<int>(std::min<qint64>(CHUNK_ROWS, records - first));
        // rows reads the first count entries of time_s and of each column's values or raw without
        // checking sizes, so fill must leave at least that many.
        fill(first, count, time_s, columns);
        out.rows(time_s, columns, count);
    }
    return out.publish();
}
