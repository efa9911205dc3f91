#include "export_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <limits>

#include "export_writer.h"
#include "input_streamer_structure.h"
#include "logger.h"
#include "open_error.h"
#include "output_streamer_structure.h"
#include "plot_2d.h"
#include "plot_data.h"
#include "series_appender.h"

namespace {

[[noreturn]] void fail(const QString& message) {
    qCCritical(logger()).noquote() << message;
    throw OpenError(message);
}

int axes_count() {
    return std::max(OutputStreamerStructure::AXES_NUMBER, InputStreamerStructure::AXES_NUMBER);
}

QString missing_reason(const QString& folder, const QStringList& wanted,
                       const QSet<QString>& present) {
    QStringList missing;
    for (const QString& name : wanted)
        if (!present.contains(name)) missing.append(name);
    const int listed = std::min<int>(missing.size(), ExportReader::MISSING_NAMES_LISTED);
    QString names = QStringList(missing.mid(0, listed)).join(QStringLiteral(", "));
    if (missing.size() > listed)
        names += QStringLiteral(" and %1 more").arg(missing.size() - listed);
    return QStringLiteral("Open failed: %1 is not an export: %2 of %3 files missing: %4")
        .arg(folder)
        .arg(missing.size())
        .arg(wanted.size())
        .arg(names);
}

// Samples per file, after checking that every file opens, holds whole 32-bit values and has the
// length of the others.
int common_length(const QDir& dir, const QStringList& names) {
    qint64 length = -1;
    QString first;
    for (const QString& name : names) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            fail(QStringLiteral("Open failed: cannot read file %1: %2")
                     .arg(file.fileName(), file.errorString()));
        const qint64 bytes = file.size();
        if (bytes % OutputStreamerStructure::FIELD_LENGTH_BYTES != 0)
            fail(QStringLiteral("Open failed: file %1 has %2 bytes, not a multiple of %3")
                     .arg(file.fileName())
                     .arg(bytes)
                     .arg(OutputStreamerStructure::FIELD_LENGTH_BYTES));
        const qint64 samples = bytes / OutputStreamerStructure::FIELD_LENGTH_BYTES;
        if (length < 0) {
            length = samples;
            first = name;
        } else if (samples != length) {
            fail(
                QStringLiteral("Open failed: files of unequal length: %1 has %2 samples, %3 has %4")
                    .arg(first)
                    .arg(length)
                    .arg(name)
                    .arg(samples));
        }
    }
    if (length == 0) fail(QStringLiteral("Open failed: the export in %1 is empty").arg(dir.path()));
    if (length > std::numeric_limits<int>::max() / OutputStreamerStructure::FIELD_LENGTH_BYTES)
        fail(QStringLiteral("Open failed: files of %1 samples are too long").arg(length));
    return static_cast<int>(length);
}

Series read_series(const QString& path, int length) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Open failed: cannot read file %1: %2").arg(path, file.errorString()));
    Series series;
    SeriesAppender<qint32> appender;
    qint32* out = appender.append(series, length);
    const qint64 bytes = static_cast<qint64>(length) * OutputStreamerStructure::FIELD_LENGTH_BYTES;
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN,
                  "the files are read in place as little-endian words");
    if (file.read(reinterpret_cast<char*>(out), bytes) != bytes)
        fail(QStringLiteral("Open failed: cannot read file %1: %2").arg(path, file.errorString()));
    return series;
}

}  // namespace

QStringList ExportReader::scope_file_names() {
    const OutputStreamerStructure layout;
    QStringList names;
    for (const auto& [name, entry] : layout.fields_map) names.append(ExportWriter::file_name(name));
    return names;
}

QStringList ExportReader::axis_file_names(int axis) {
    QStringList names;
    for (const QString& kind : Plot2D::FIELDS_NAMES_ARR)
        names.append(ExportWriter::file_name(kind + OutputStreamerStructure::AXIS_NAME +
                                             QString::number(axis)));
    return names;
}

ExportReader::Opened ExportReader::read(const QString& folder) {
    const QFileInfo info(folder);
    if (!info.isDir()) fail(QStringLiteral("Open failed: %1 is not a folder").arg(folder));
    const QDir dir(folder);
    if (!info.isReadable()) fail(QStringLiteral("Open failed: cannot read folder %1").arg(folder));
    const QStringList listed = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    const QSet<QString> present(listed.begin(), listed.end());

    const QStringList scope_names = scope_file_names();
    Opened opened;
    QStringList names;
    if (std::all_of(scope_names.begin(), scope_names.end(),
                    [&](const QString& n) { return present.contains(n); })) {
        opened.kind = Kind::Scope;
        names = scope_names;
    } else {
        // A trajectory export holds the four files of one or two axes and no other scope file.
        std::vector<int> axes;
        std::vector<int> partial_axes;
        QSet<QString> of_axes;
        for (int axis = 1; axis <= axes_count(); ++axis) {
            const QStringList four = axis_file_names(axis);
            const auto found = std::count_if(four.begin(), four.end(),
                                             [&](const QString& n) { return present.contains(n); });
            if (found == four.size())
                axes.push_back(axis);
            else if (found > 0)
                partial_axes.push_back(axis);
            for (const QString& n : four) of_axes.insert(n);
        }
        const bool other_scope_files = std::any_of(
            scope_names.begin(), scope_names.end(),
            [&](const QString& n) { return present.contains(n) && !of_axes.contains(n); });
        if (other_scope_files || axes.size() > 2 || (axes.empty() && partial_axes.empty()))
            fail(missing_reason(folder, scope_names, present));
        if (!partial_axes.empty())
            fail(missing_reason(folder, axis_file_names(partial_axes.front()), present));
        opened.kind = Kind::Trajectory;
        opened.axis_x = axes.front();
        opened.axis_y = axes.back();
        names = axis_file_names(opened.axis_x) + axis_file_names(opened.axis_y);
    }

    opened.length = common_length(dir, names);
    if (opened.kind == Kind::Scope && opened.length % PlotData::SEGMENT_LENGTH != 0)
        fail(QStringLiteral(
                 "Open failed: %1 samples per file are not a whole number of blocks of %2")
                 .arg(opened.length)
                 .arg(PlotData::SEGMENT_LENGTH));
    opened.series.reserve(static_cast<size_t>(names.size()));
    for (int i = 0; i < names.size(); ++i) {
        // With X = Y the second four are the first four: read once, shared.
        if (i >= Plot2D::SERIES_PER_AXIS && opened.kind == Kind::Trajectory &&
            opened.axis_x == opened.axis_y)
            opened.series.push_back(
                opened.series[static_cast<size_t>(i - Plot2D::SERIES_PER_AXIS)]);
        else
            opened.series.push_back(read_series(dir.filePath(names[i]), opened.length));
    }
    return opened;
}
