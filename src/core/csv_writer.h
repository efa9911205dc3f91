#pragma once

#include <QDateTime>
#include <QString>
#include <QVector>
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

    // What the time column is, for the comment line: "time_s=displayed x, <step> s apart" when
    // its first `records` values are evenly spaced, ", unevenly spaced" otherwise.
    static QString time_note(const QVector<double>& time_s, int records);

    // One field of a row: quoted when it holds a comma, a quote or a line end.
    static QString quoted(const QString& text);
};
