#pragma once

#include <QDateTime>
#include <QString>
#include <QVector>
#include <functional>
#include <vector>

#include "series.h"

// Writes data for other tools as one CSV file in "data_saved": UTF-8, dot decimal separator, a
// comment line naming the program, the local time, the record count and what the time column
// is, then a heading row and one row per record. The file takes its name only once complete;
// every failure removes what was written and is logged and thrown as ExportError.
class CsvWriter {
public:
    static constexpr int RATE_HZ = 20000;

    // A column of displayed values (`%.9g`, an empty cell for a value that is not finite) or of
    // raw whole values.
    struct Column {
        QString name;
        QVector<double> values;
        Series raw;
        bool is_raw = false;
    };

    // `title`: the program's title for the comment line; `prefix`: the export folder prefix, whose
    // naming rule the file name follows. The first column is `time_s`; rows run up to the
    // shortest column. Returns "/data_saved/<name>.csv".
    static QString write(const QString& title, const QString& prefix, const QDateTime& time,
                         const QVector<double>& time_s, const std::vector<Column>& columns);

    // Rows made a chunk at a time, for data too long to hold at once: `fill(first, count, time_s,
    // columns)` sets time_s and each column's values (or raw) to rows first .. first+count-1; it
    // is called for consecutive chunks of at most CHUNK_ROWS rows. `columns` gives the headings
    // and kinds; `note` is the comment line's time note (see time_note, even_time_note).
    static constexpr int CHUNK_ROWS = 20000;
    using Fill = std::function<void(qint64 first, int count, QVector<double>& time_s,
                                    std::vector<Column>& columns)>;
    static QString write_chunked(const QString& title, const QString& prefix, const QDateTime& time,
                                 qint64 records, const QString& note, std::vector<Column> columns,
                                 const Fill& fill);

    // What the time column is, for the comment line: "time_s=displayed x, <step> s apart" when
    // its first `records` values are evenly spaced, ", unevenly spaced" otherwise.
    static QString time_note(const QVector<double>& time_s, int records);
    // The note of a time column evenly `step` seconds apart.
    static QString even_time_note(double step);

    // One field of a row: quoted when it holds a comma, a quote or a line end.
    static QString quoted(const QString& text);
};
