/*
 * Saves a span of a recording, trimmed to whole blocks, as raw little-endian field files in an
 * export folder and optionally as a CSV of chosen scaled channels. It also computes statistics
 * over a span of one slot. All reads go through read_pieces, and failures surface as ExportError
 * through log_and_throw.
 */
#include "recording_range.h"

#include <QtEndian>
#include <algorithm>

#include "csv_writer.h"
#include "export_error.h"
#include "export_writer.h"
#include "log_and_throw.h"
#include "output_streamer_structure.h"
#include "recording_reader.h"
#include "system_file.h"

namespace {

const QString FAILURE = QStringLiteral("Saving a range of a recording failed");

// Reads [first, first + count) of a slot piece by piece, each piece ending on a multiple of
// CHUNK (the file's own chunks), so that no chunk is decoded twice; stops when `take` says.
template <typename Take>
void read_pieces(const RecordingReader& reader, int slot, qint64 first, qint64 count,
                 std::vector<qint32>& buffer, Take take) {
    constexpr qint64 CHUNK = RecordingRange::CHUNK;
    // A piece never exceeds CHUNK, so one buffer of that size serves every read.
    buffer.resize(CHUNK);
    for (qint64 at = first; at < first + count;) {
        // A piece ends at the next multiple of CHUNK or at the range end; if CHUNK were 4096,
        // first 5000 and count 10000 would read 3192, then 4096, then 2712 samples.
        const qint64 piece = std::min(first + count, (at / CHUNK + 1) * CHUNK) - at;
        reader.read(slot, at, piece, buffer.data());
        if (!take(buffer.data(), piece)) return;
        at += piece;
    }
}

}  // namespace

std::pair<qint64, qint64> RecordingRange::whole_blocks(qint64 first, qint64 last, qint64 samples) {
    // first is clamped into [0, samples] and last into [first, samples], so a reversed or
    // out-of-range pair gives count 0. The count rounds down to a multiple of BLOCK, so with BLOCK
    // 100, first 10 and last 355 give {10, 300}.
    first = std::clamp<qint64>(first, 0, samples);
    last = std::clamp<qint64>(last, first, samples);
    return {first, (last - first) / BLOCK * BLOCK};
}

RecordingRangeSaved RecordingRange::save(const RecordingReader& reader, qint64 first, qint64 last,
                                         const std::vector<RecordingChannel>& channels,
                                         const QString& title, const QDateTime& time) {
    const auto [from, count] = whole_blocks(first, last, reader.info().samples);
    if (count == 0)
        log_and_throw<ExportError>(
            QStringLiteral("%1: samples %2 .. %3 hold less than one block of %4 records")
                .arg(FAILURE)
                .arg(first)
                .arg(last)
                .arg(BLOCK),
            QStringLiteral("в диапазоне меньше одного блока (%1 записей)").arg(BLOCK));
    RecordingRangeSaved saved;
    saved.first = from;
    saved.count = count;
    saved.fields = static_cast<int>(reader.info().fields.size());
    // True when the recording holds as many fields as a default OutputStreamerStructure maps.
    saved.all_fields =
        saved.fields == static_cast<int>(OutputStreamerStructure().fields_map.size());
    // The export is written first, so a CSV that throws leaves the export folder already made.
    saved.folder = save_export(reader, from, count, time);
    if (!channels.empty()) saved.csv = save_csv(reader, from, count, channels, title, time);
    return saved;
}

QString RecordingRange::save_export(const RecordingReader& reader, qint64 first, qint64 count,
                                    const QDateTime& time) {
    // The same README, folder naming and staging as the scope's own export.
    return PlotData::export_writer().write_files(time, [&](const QDir& folder) {
        std::vector<qint32> buffer;
        QByteArray bytes;
        const auto& fields = reader.info().fields;
        for (int slot = 0; slot < static_cast<int>(fields.size()); ++slot) {
            const QString path =
                folder.filePath(ExportWriter::file_name(fields[static_cast<size_t>(slot)].name));
            SystemFile file(path, FAILURE);
            read_pieces(reader, slot, first, count, buffer, [&](const qint32* values, qint64 n) {
                // Resized per piece, so a shorter last piece writes only its n values.
                bytes.resize(static_cast<int>(n * static_cast<qint64>(sizeof(qint32))));
                qToLittleEndian<qint32>(values, n, bytes.data());
                file.write(bytes.constData(), bytes.size());
                return true;
            });
            file.finish();
        }
    });
}

QString RecordingRange::save_csv(const RecordingReader& reader, qint64 first, qint64 count,
                                 const std::vector<RecordingChannel>& channels,
                                 const QString& title, const QDateTime& time) {
    const RecordingInfo& info = reader.info();
    std::vector<CsvWriter::Column> columns(channels.size());
    for (size_t c = 0; c < channels.size(); ++c) {
        // Every slot is checked before write_chunked starts, so a bad slot throws before any CSV
        // row.
        if (channels[c].slot < 0 || channels[c].slot >= static_cast<int>(info.fields.size()))
            log_and_throw<ExportError>(
                QStringLiteral("%1: the recording has no slot %2")
                    .arg(FAILURE)
                    .arg(channels[c].slot),
                QStringLiteral("в записи нет поля %1").arg(channels[c].slot));
        columns[c].name = channels[c].name.isEmpty()
                              ? info.fields[static_cast<size_t>(channels[c].slot)].name
                              : channels[c].name;
    }
    const double rate = info.rate_hz;
    std::vector<qint32> raw(CsvWriter::CHUNK_ROWS);
    return CsvWriter::write_chunked(
        title, PlotData::EXPORT_PREFIX, time, count, CsvWriter::even_time_note(1.0 / rate),
        std::move(columns),
        [&](qint64 row, int rows, QVector<double>& time_s, std::vector<CsvWriter::Column>& out) {
            // Times count from the recording's start, not the range's: at 1000 Hz with first 2000,
            // the first row is at 2.0 s.
            const qint64 k = first + row;
            time_s.resize(rows);
            for (int i = 0; i < rows; ++i) time_s[i] = static_cast<double>(k + i) / rate;
            for (size_t c = 0; c < channels.size(); ++c) {
                reader.read(channels[c].slot, k, rows, raw.data());
                QVector<double>& values = out[c].values;
                values.resize(rows);
                const double multiplier = channels[c].multiplier;
                for (int i = 0; i < rows; ++i) values[i] = raw[static_cast<size_t>(i)] * multiplier;
            }
        });
}

std::optional<SpanStatistics> RecordingRange::statistics(const RecordingReader& reader, int slot,
                                                         qint64 index_a, qint64 index_b,
                                                         double scale,
                                                         const std::atomic<bool>* cancel) {
    const qint64 samples = reader.info().samples;
    // Both indexes must be real samples; their order does not matter, and the span includes both
    // ends.
    if (index_a < 0 || index_b < 0 || index_a >= samples || index_b >= samples) return std::nullopt;
    const qint64 first = std::min(index_a, index_b);
    const qint64 last = std::max(index_a, index_b);
    SpanSums sums;
    std::vector<qint32> buffer;
    read_pieces(reader, slot, first, last - first + 1, buffer, [&](const qint32* values, qint64 n) {
        if (cancel && cancel->load()) return false;
        sums.merge(SpanSums::of(values, static_cast<size_t>(n)));
        return true;
    });
    // A cancel stops reading before the next piece, and this check returns nothing rather than
    // partial sums.
    if (cancel && cancel->load()) return std::nullopt;
    qint32 at_a = 0;
    qint32 at_b = 0;
    // The end values are read at index_a and index_b as given, so a and b keep their roles even
    // though the span was sorted.
    reader.read(slot, index_a, 1, &at_a);
    reader.read(slot, index_b, 1, &at_b);
    return SpanStatistics::of_sums(at_a, at_b, sums, scale);
}
