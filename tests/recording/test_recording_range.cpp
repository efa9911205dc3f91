/*
 * Tests how recording ranges are saved and measured. RecordingRangeTest moves the working
 * directory into the test's own folder, because saves land under it, and moves it back afterwards.
 * The saved export is read back through ExportReader, and the CSV is parsed by hand. The tests
 * also pin whole_blocks, which trims a range to whole blocks. Cursor statistics read in pieces are
 * checked against SpanStatistics over the whole span, and a cancel is checked too.
 */
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <cmath>

#include "export_error.h"
#include "export_reader.h"
#include "recording_fixture.h"
#include "recording_range.h"
#include "recording_reader.h"
#include "synthetic_recording.h"

namespace {

// A fixed save time, so the folder and CSV names that save builds from it can be compared as exact
// strings.
const QDateTime SAVED(QDate(2024, 5, 6), QTime(7, 8, 9));

// Range saves write into data_saved of the working directory: a folder of the test's own.
class RecordingRangeTest : public RecordingFixture {
protected:
    // The base SetUp runs first so that _dir exists before it becomes the working directory.
    void SetUp() override {
        RecordingFixture::SetUp();
        // The old directory is kept so TearDown can return to it; later tests would otherwise run
        // inside this test's folder.
        _previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(_dir.path()));
    }
    void TearDown() override { QDir::setCurrent(_previous); }

    // Saved paths start with a slash and are relative to the working directory, as in
    // "/data_saved/…", so plain concatenation gives the file on disk.
    static QString on_disk(const QString& saved) { return QDir::currentPath() + saved; }

    // The CSV's rows as numbers, the comment and heading lines apart.
    static std::vector<std::vector<double>> csv_rows(const QString& path, QStringList* lines) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        std::vector<std::vector<double>> rows;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            // The first two lines are the comment and the heading, so `lines` must come in empty.
            // The heading may quote a comma, which is why it is never split.
            if (lines->size() < 2) {
                lines->append(line);
                continue;
            }
            std::vector<double> row;
            // A cell that does not parse gives 0, so a malformed row shows up as a wrong value
            // rather than a crash.
            for (const QString& cell : line.split(QLatin1Char(','))) row.push_back(cell.toDouble());
            rows.push_back(row);
        }
        return rows;
    }

    QString _previous;
};

// A range of an all-fields recording saved and read back sample for sample: the export through
// the program's own export reader, the CSV in displayed units with its time from the
// recording's start.
TEST_F(RecordingRangeTest, RangeSavedAndReadBack) {
    RecordingWriter writer(settings());
    ASSERT_FALSE(writer.start());
    // Forty generator blocks give the 80000 samples asserted below.
    record(writer, GeneratorCheck::blocks(0, 40));
    ASSERT_EQ(files().size(), 1);
    const RecordingReader reader(files()[0]);
    ASSERT_EQ(reader.info().samples, 80000);

    const qint64 first = 21111;
    // The span is 7 blocks plus 1999 samples, so trimming to whole blocks keeps exactly seven,
    // starting at `first`.
    const qint64 last = first + 7 * RecordingRange::BLOCK + 1999;
    const int position = reader.slot_of(3);
    // An empty label makes the heading take the field's name. The other label holds a comma, which
    // the heading must quote.
    const std::vector<RecordingChannel> channels = {{position, 0.001, QString()},
                                                    {0, -2.0, QStringLiteral("stamp, doubled")}};
    const RecordingRangeSaved saved =
        RecordingRange::save(reader, first, last, channels, QStringLiteral("Zemrik"), SAVED);
    EXPECT_EQ(saved.first, first);
    EXPECT_EQ(saved.count, 7 * RecordingRange::BLOCK);
    EXPECT_EQ(saved.fields, 205);
    EXPECT_TRUE(saved.all_fields);
    // Both names follow from SAVED alone, so a save made at another time cannot collide with them.
    EXPECT_EQ(saved.folder, QStringLiteral("/data_saved/data_6_5_2024_7_8_9/"));
    EXPECT_EQ(saved.csv, QStringLiteral("/data_saved/data_6_5_2024_7_8_9.csv"));

    const ExportReader::Opened opened = ExportReader::read(on_disk(saved.folder));
    EXPECT_EQ(opened.kind, ExportReader::Kind::Scope);
    ASSERT_EQ(opened.length, saved.count);
    std::vector<qint32> expected(static_cast<size_t>(saved.count));
    for (int slot = 0; slot < 205; ++slot) {
        reader.read(slot, first, saved.count, expected.data());
        // Export series are indexed by field number, not by slot, so each slot is mapped through
        // info().fields.
        const Series& series =
            opened
                .series[static_cast<size_t>(reader.info().fields[static_cast<size_t>(slot)].field)];
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), series.begin())) << slot;
    }

    QStringList lines;
    const auto rows = csv_rows(on_disk(saved.csv), &lines);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("records=14000")));
    // The spacing is 1 / 20000 Hz = 5e-05 s.
    EXPECT_TRUE(lines[0].contains(QStringLiteral("5e-05 s apart")));
    EXPECT_EQ(lines[1], QStringLiteral("time_s,%1,\"stamp, doubled\"")
                            .arg(reader.info().fields[static_cast<size_t>(position)].name));
    ASSERT_EQ(rows.size(), static_cast<size_t>(saved.count));
    std::vector<qint32> positions(static_cast<size_t>(saved.count));
    reader.read(position, first, saved.count, positions.data());
    for (qint64 i = 0; i < saved.count; ++i) {
        const auto& row = rows[static_cast<size_t>(i)];
        ASSERT_EQ(row.size(), 3u);
        const double k = static_cast<double>(first + i);
        // Time counts from the recording's start, not the range's: the first row is 21111 / 20000
        // = 1.05555 s.
        EXPECT_NEAR(row[0], k / 20000, 1e-8) << i;
        EXPECT_NEAR(row[1], positions[static_cast<size_t>(i)] * 0.001, 1e-6) << i;
        // The generator's time stamp counts records.
        EXPECT_EQ(row[2], -2.0 * k) << i;
    }
}

// A recording of a few fields saves those only: the window then says «Открыть…» cannot take
// the folder. A range shorter than a block is refused.
TEST_F(RecordingRangeTest, FewFieldsAndShortRanges) {
    // Ten thousand samples in four fields. The range 0 to 1e9 is clamped to the 10000 that exist,
    // and no CSV is made because not all fields are present.
    SyntheticRecording::write(_dir.filePath(QStringLiteral("few.h5")), 10000);
    const RecordingReader reader(_dir.filePath(QStringLiteral("few.h5")));
    const RecordingRangeSaved saved =
        RecordingRange::save(reader, 0, 1000000000, {}, QString(), SAVED);
    EXPECT_EQ(saved.count, 10000);
    EXPECT_EQ(saved.fields, 4);
    EXPECT_FALSE(saved.all_fields);
    EXPECT_TRUE(saved.csv.isEmpty());
    EXPECT_EQ(QDir(on_disk(saved.folder)).entryList(QDir::Files).size(), 4);
    // 500 to 2499 spans 1999 samples, less than a block, so the save throws.
    EXPECT_THROW(RecordingRange::save(reader, 500, 2499, {}, QString(), SAVED), ExportError);

    const struct {
        qint64 first, last, from, count;
    } cuts[] = {
        {0, 1999, 0, 0}, {-50, 4100, 0, 4000}, {8000, 20000, 8000, 2000}, {3, 9999, 3, 8000}};
    // Per these rows, first is clamped to 0 and last to the length, then cut down to whole blocks
    // of 2000 kept from first. For {3, 9999}, 9996 samples hold four blocks, giving 8000 from 3;
    // for {0, 1999}, 1999 samples give none.
    for (const auto& cut : cuts)
        EXPECT_EQ(RecordingRange::whole_blocks(cut.first, cut.last, 10000),
                  std::make_pair(cut.from, cut.count))
            << cut.first << " .. " << cut.last;
}

// The cursors' figures over every sample between them, read in pieces, equal those of the
// whole span at once; a cancel stops the reading.
TEST_F(RecordingRangeTest, CursorFiguresOverEverySample) {
    const auto samples = SyntheticRecording::write(_dir.filePath(QStringLiteral("rec.h5")), 130000);
    const RecordingReader reader(_dir.filePath(QStringLiteral("rec.h5")));
    for (int slot = 0; slot < 4; ++slot) {
        const auto& values = samples[static_cast<size_t>(slot)];
        for (const auto& [a, b] : std::vector<std::pair<qint64, qint64>>{
                 {110000, 7}, {19999, 20000}, {0, 129999}, {5, 5}}) {
            const auto got = RecordingRange::statistics(reader, slot, a, b, -0.5);
            const auto want = SpanStatistics::of(
                values.data(), values.size(), static_cast<size_t>(a), static_cast<size_t>(b), -0.5);
            ASSERT_TRUE(got && want);
            EXPECT_EQ(got->at_a, want->at_a);
            EXPECT_EQ(got->at_b, want->at_b);
            EXPECT_EQ(got->min, want->min);
            EXPECT_EQ(got->max, want->max);
            EXPECT_NEAR(got->mean, want->mean, 1e-9 * (1 + std::abs(want->mean)));
            EXPECT_NEAR(got->rms, want->rms, 1e-9 * (1 + want->rms));
        }
    }
    // Sample 130000 is one past the last one, so there is no result.
    EXPECT_FALSE(RecordingRange::statistics(reader, 1, 0, 130000, 1.0));
    // A flag already set means the reading stops before any figures come out.
    const std::atomic<bool> cancelled{true};
    EXPECT_FALSE(RecordingRange::statistics(reader, 1, 0, 129999, 1.0, &cancelled));
}

}  // namespace
