#include <hdf5.h>

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <cmath>

#include "record_generator.h"
#include "recorded_fields.h"
#include "recording_file.h"
#include "recording_files.h"
#include "recording_fixture.h"

namespace {

const QString TIMESTAMP = QStringLiteral("Метка_времени");
constexpr int BLOCK = PlotData::SEGMENT_LENGTH;

std::vector<std::int32_t> runs_of(const std::vector<std::int32_t>& samples, int length) {
    std::vector<std::int32_t> rows;
    for (size_t start = 0; start < samples.size(); start += static_cast<size_t>(length)) {
        const auto end = std::min(samples.size(), start + static_cast<size_t>(length));
        const auto [low, high] =
            std::minmax_element(samples.begin() + static_cast<std::ptrdiff_t>(start),
                                samples.begin() + static_cast<std::ptrdiff_t>(end));
        rows.push_back(*low);
        rows.push_back(*high);
    }
    return rows;
}

struct FieldsCase {
    bool all;
    std::vector<int> chosen;
    std::vector<const char*> datasets;  // some of the file's /fields
    int count;                          // of /fields; -1: every field of the layout
};

class RecordedFieldsTest : public RecordingFixture,
                           public ::testing::WithParamInterface<FieldsCase> {};

// All fields or the scope's channels: every sample of every recorded field equals what the
// generator sent, the time stamp is always there, and the last second, not a whole chunk, is in.
TEST_P(RecordedFieldsTest, EverySampleEqualsTheGenerator) {
    const FieldsCase c = GetParam();
    RecordingSettings s = settings();
    s.all_fields = c.all;
    s.fields = c.chosen;
    RecordingWriter writer(s);
    ASSERT_FALSE(writer.start());
    const RecordingProgress progress = record(writer, GeneratorCheck::blocks(0, 25));
    EXPECT_EQ(progress.state, RecordingState::FINISHED);
    EXPECT_EQ(progress.stop.cause, RecordingStop::Cause::USER);
    EXPECT_EQ(progress.records, 25 * BLOCK);
    EXPECT_EQ(progress.files, 1);
    EXPECT_EQ(progress.gaps, 0);

    const QStringList paths = files();
    ASSERT_EQ(paths.size(), 1);
    EXPECT_EQ(progress.last_file, paths[0]);
    const RecordingRead file(paths[0]);
    ASSERT_TRUE(file.is_open());
    const QStringList fields = file.members(QStringLiteral("/fields"));
    EXPECT_EQ(fields.size(), c.count >= 0
                                 ? c.count
                                 : static_cast<int>(OutputStreamerStructure().fields_map.size()));
    for (const char* name : c.datasets)
        EXPECT_TRUE(fields.contains(QString::fromUtf8(name))) << name;
    const std::vector<std::int32_t> stamps = file.field(TIMESTAMP);
    ASSERT_EQ(stamps.size(), size_t{25 * BLOCK});
    EXPECT_EQ(stamps.front(), 0);
    EXPECT_EQ(stamps.back(), 25 * BLOCK - 1);
    EXPECT_EQ(GeneratorCheck::mismatches(file), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, RecordedFieldsTest,
    ::testing::Values(
        FieldsCase{true,
                   {},
                   {"Метка_времени", "Позиция_Ось_1", "DIN_8_Модуль_1", "PSO",
                    "Ускорение_REF_Ось_10", "Reserved_34"},
                   -1},
        // The scope's channels: a word, a bit 31 field and a reference, time stamp added.
        FieldsCase{false,
                   {105, 1, 171, 1},
                   {"Метка_времени", "Позиция_Ось_1", "DIN_8_Модуль_1", "Позиция_REF_Ось_1"},
                   4}));

// The root attributes, the friendly names, the overview of every field at every level, the
// clean-close mark, and the format HDF5 1.8 reads.
TEST_F(RecordingFixture, FileLayout) {
    RecordingWriter writer(settings());
    const QDateTime before = QDateTime::currentDateTime();
    ASSERT_FALSE(writer.start());
    // 34 blocks: 68000 records, whole runs and a part run at every level below 262144.
    record(writer, GeneratorCheck::blocks(0, 34));
    const QStringList paths = files();
    ASSERT_EQ(paths.size(), 1);
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral(R"(/rec_\d{1,2}_\d{1,2}_\d{4}_\d{1,2}_\d{1,2}_\d{1,2}\.h5$)"))
                    .match(paths[0])
                    .hasMatch())
        << paths[0].toStdString();
    const RecordingRead file(paths[0]);
    const QString root = QStringLiteral("/");
    EXPECT_EQ(file.text_attribute(root, "program"), QStringLiteral("Zemrik Oscilloscope 2.0.9"));
    EXPECT_EQ(file.number_attribute(root, "rate_hz"), 20000);
    EXPECT_EQ(file.text_attribute(root, "source"), QStringLiteral("127.0.0.1:50602"));
    EXPECT_EQ(file.text_attribute(root, "mode"), QStringLiteral("continuous"));
    EXPECT_EQ(file.number_attribute(root, "closed_cleanly"), 1);
    EXPECT_FALSE(file.number_attribute(root, "trigger_sample"));
    const QDateTime started =
        QDateTime::fromString(file.text_attribute(root, "started").value_or(""), Qt::ISODateWithMs);
    ASSERT_TRUE(started.isValid());
    EXPECT_LE(std::abs(started.msecsTo(before)), 2000);
    EXPECT_EQ(file.text_attribute(QStringLiteral("/fields/Позиция_Ось_1"), "name"),
              QStringLiteral("Позиция / Ось 1"));
    EXPECT_EQ(file.text_attribute(QStringLiteral("/fields/DIN_0_Серво"), "name"),
              QStringLiteral("DIN 0 / Серво"));
    EXPECT_EQ(file.text_attribute(QStringLiteral("/events"), "kinds"),
              QStringLiteral("connection,gap,trigger,mark"));
    EXPECT_TRUE(file.events().empty());

    int checked = 0;
    for (const QString& name : file.members(QStringLiteral("/fields"))) {
        const std::vector<std::int32_t> samples = file.field(name);
        for (int length : OverviewLevels::LENGTHS) {
            const std::vector<std::int32_t> rows = file.overview(length, name);
            EXPECT_EQ(rows.size() / 2, (samples.size() + length - 1) / length);
            EXPECT_EQ(rows, runs_of(samples, length)) << name.toStdString() << " " << length;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 205 * OverviewLevels::LEVELS);

    // What h5format_convert leaves: a superblock older readers take.
    const hid_t id = H5Fopen(QFile::encodeName(paths[0]).constData(), H5F_ACC_RDONLY, H5P_DEFAULT);
    ASSERT_GE(id, 0);
    H5F_info2_t info{};
    ASSERT_GE(H5Fget_info2(id, &info), 0);
    EXPECT_LE(info.super.version, 2u);
    H5Fclose(id);
}

// A new connection's first record, and marks at the newest record, become events.
TEST_F(RecordingFixture, ConnectionAndMarkEvents) {
    RecordingWriter writer(settings());
    ASSERT_FALSE(writer.start());
    const std::vector<QByteArray> blocks = GeneratorCheck::blocks(0, 10);
    for (int b = 0; b < 5; ++b) writer.take_block(blocks[static_cast<size_t>(b)], 7);
    writer.mark();
    for (int b = 5; b < 10; ++b) writer.take_block(blocks[static_cast<size_t>(b)], 8);
    writer.mark();
    writer.stop();
    writer.wait();
    const RecordingRead file(files().value(0));
    const std::vector<RecordingEvent> events = file.events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].sample, 5 * BLOCK - 1);
    EXPECT_EQ(events[0].kind, RecordingEventKind::MARK);
    EXPECT_EQ(events[1].sample, 5 * BLOCK);
    EXPECT_EQ(events[1].kind, RecordingEventKind::CONNECTION);
    EXPECT_EQ(events[2].sample, 10 * BLOCK - 1);
    EXPECT_EQ(events[2].kind, RecordingEventKind::MARK);
    EXPECT_EQ(writer.progress().events, 3);
}

// A queue far too small for the blocks pushed at once: blocks are passed over, never silently.
// Each run of them is a gap event whose count is the jump of the time stamp at its sample, and
// every record pushed is either in the file or counted in a gap.
TEST_F(RecordingFixture, PassedOverBlocksBecomeGaps) {
    RecordingSettings s = settings();
    s.queue_blocks = 2;
    RecordingWriter writer(s);
    ASSERT_FALSE(writer.start());
    const int pushed = 60;
    const RecordingProgress progress = record(writer, GeneratorCheck::blocks(0, pushed));
    ASSERT_GT(progress.gaps, 0);
    const RecordingRead file(files().value(0));
    const std::vector<std::int32_t> stamps = file.field(TIMESTAMP);
    const std::vector<RecordingEvent> events = file.events();
    qint64 counted = 0;
    int gaps = 0;
    for (const RecordingEvent& event : events) {
        ASSERT_EQ(event.kind, RecordingEventKind::GAP);
        ASSERT_GT(event.sample, 0);
        ASSERT_LE(event.sample, static_cast<qint64>(stamps.size()));
        const qint64 next = event.sample < static_cast<qint64>(stamps.size())
                                ? stamps[static_cast<size_t>(event.sample)]
                                : qint64{pushed} * BLOCK;
        EXPECT_EQ(next - stamps[static_cast<size_t>(event.sample - 1)] - 1, event.count);
        counted += event.count;
        ++gaps;
    }
    // No jump of the time stamps without a gap event.
    int jumps = 0;
    for (size_t k = 1; k < stamps.size(); ++k) jumps += stamps[k] != stamps[k - 1] + 1;
    EXPECT_EQ(jumps + (stamps.back() != pushed * BLOCK - 1), gaps);
    EXPECT_EQ(gaps, progress.gaps);
    EXPECT_EQ(counted, progress.gap_records);
    EXPECT_EQ(static_cast<qint64>(stamps.size()) + counted, qint64{pushed} * BLOCK);
    EXPECT_EQ(GeneratorCheck::mismatches(file), 0);
}

// Files split every 15000 records, inside blocks: they join into the whole stream without a
// record lost or doubled, and an existing file of the same name is never replaced.
TEST_F(RecordingFixture, SplitFilesJoinWithoutLossOrDoubles) {
    RecordingSettings s = settings();
    s.split_minutes = 15000.0 / (60.0 * RecordingFile::RATE_HZ);
    ASSERT_TRUE(QDir().mkpath(s.folder));
    // Files that already bear the names the recording would take in these seconds.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList kept;
    for (int second = -2; second <= 4; ++second) {
        QFile existing(QDir(s.folder).filePath(RecordingFiles::file_name(now.addSecs(second))));
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("keep");
        kept << existing.fileName();
    }
    RecordingWriter writer(s);
    ASSERT_FALSE(writer.start());
    const RecordingProgress progress = record(writer, GeneratorCheck::blocks(0, 25));
    EXPECT_EQ(progress.files, 4);
    for (const QString& path : kept) {
        QFile existing(path);
        ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
        EXPECT_EQ(existing.readAll(), QByteArray("keep"));
    }
    QStringList paths = files();
    for (const QString& path : kept) paths.removeAll(path);
    ASSERT_EQ(paths.size(), 4);
    const std::int64_t lengths[] = {15000, 15000, 15000, 5000};
    std::int32_t next = 0;
    for (int i = 0; i < paths.size(); ++i) {
        const RecordingRead file(paths[i]);
        EXPECT_EQ(file.number_attribute(QStringLiteral("/"), "closed_cleanly"), 1);
        const std::vector<std::int32_t> stamps = file.field(TIMESTAMP);
        ASSERT_EQ(static_cast<std::int64_t>(stamps.size()), lengths[i]);
        EXPECT_EQ(stamps.front(), next);
        next = stamps.back() + 1;
        EXPECT_EQ(GeneratorCheck::mismatches(file), 0);
    }
    EXPECT_EQ(next, 25 * BLOCK);
}

// Event mode: one file per trigger (the generator's input pulse every 10000 records), before_s
// ahead of it (fewer at the start and after a new connection), after_s from it; a trigger in a
// file's after-part is an event there.
TEST_F(RecordingFixture, EventModeFiles) {
    const std::uint64_t period = 10000;
    RecordingSettings s = settings();
    s.mode = RecordingMode::EVENT;
    s.before_s = 0.6;  // 12000 records
    s.after_s = 0.7;   // 14000 records
    s.trigger.source = OutputStreamerStructure().parse_field_name(RecordGenerator::EVENT_INPUT);
    s.trigger.condition = TriggerCondition::Rising;
    s.trigger.level = 1;
    RecordingWriter writer(s);
    ASSERT_FALSE(writer.start());
    const std::vector<QByteArray> blocks = GeneratorCheck::blocks(0, 40, period);
    // A new connection from block 33 (record 66000) on.
    for (int b = 0; b < 40; ++b) writer.take_block(blocks[static_cast<size_t>(b)], b < 33 ? 1 : 2);
    writer.stop();
    writer.wait();
    EXPECT_EQ(writer.progress().files, 4);

    struct Expected {
        std::int32_t trigger;
        qint64 before;
        std::vector<qint64> trigger_events;
    };
    const Expected expected[] = {
        {10000, 10000, {20000 - 0}},  // only 10000 records since the start
        {30000, 12000, {40000 - 18000}},
        {50000, 12000, {60000 - 38000}},
        {70000, 4000, {}},  // 4000 records since the new connection; cut at the end
    };
    const QStringList paths = files();
    ASSERT_EQ(paths.size(), 4);
    const int input = s.trigger.source;
    const RecordedFields all(OutputStreamerStructure(), true, {});
    const QString input_name = all.dataset_name(input);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const RecordingRead file(paths[i]);
        EXPECT_EQ(file.text_attribute(QStringLiteral("/"), "mode"), QStringLiteral("event"));
        EXPECT_EQ(file.number_attribute(QStringLiteral("/"), "trigger_sample"), expected[i].before);
        const std::vector<std::int32_t> stamps = file.field(TIMESTAMP);
        const std::vector<std::int32_t> pulse = file.field(input_name);
        const auto at = static_cast<size_t>(expected[i].before);
        ASSERT_GT(stamps.size(), at);
        EXPECT_EQ(stamps[at], expected[i].trigger);
        EXPECT_EQ(pulse[at], 1);
        EXPECT_EQ(pulse[at - 1], 0);
        const size_t length = i < 3 ? at + 14000 : 80000 - 70000 + at;
        EXPECT_EQ(stamps.size(), length);
        std::vector<qint64> triggers;
        for (const RecordingEvent& event : file.events())
            if (event.kind == RecordingEventKind::TRIGGER) triggers.push_back(event.sample);
        EXPECT_EQ(triggers, expected[i].trigger_events);
        EXPECT_EQ(GeneratorCheck::mismatches(file, period), 0);
    }
}

// Records that waited STALE_MS are made durable before their second is whole; the part chunk is
// written again, whole, once the second is full. A copy of the file taken at each flush (read
// from the disk, not through the writer's HDF5) holds every record made durable so far.
TEST_F(RecordingFixture, PartSecondIsDurableAndRewrittenWhole) {
    const RecordingSettings s = settings();
    ASSERT_TRUE(QDir().mkpath(s.folder));
    const OutputStreamerStructure layout;
    RecordingFiles recording(s, layout);
    recording.open(QDateTime::currentDateTime(), std::nullopt);
    const std::vector<QByteArray> blocks = GeneratorCheck::blocks(0, 12);
    auto write = [&](int first, int count, qint64 now_ms) {
        for (int b = first; b < first + count; ++b)
            recording.write(
                reinterpret_cast<const qint32*>(blocks[static_cast<size_t>(b)].constData()), BLOCK,
                now_ms);
    };
    int copies = 0;
    auto check_copy = [&](qint64 durable) {
        const QString copy = _dir.filePath(QStringLiteral("copy_%1.h5").arg(++copies));
        ASSERT_TRUE(QFile::copy(recording.last_file(), copy));
        const RecordingRead file(copy, true);
        ASSERT_TRUE(file.is_open());
        for (const QString& name : file.members(QStringLiteral("/fields")))
            ASSERT_EQ(file.field_length(name), durable) << name.toStdString();
        EXPECT_EQ(GeneratorCheck::mismatches(file), 0);
    };
    write(0, 3, 0);
    recording.tick(RecordingFile::STALE_MS - 1);
    EXPECT_EQ(recording.durable_records(), 0);
    recording.tick(RecordingFile::STALE_MS);
    ASSERT_EQ(recording.durable_records(), 3 * BLOCK);
    check_copy(3 * BLOCK);
    // Past the end of the second: its chunk is whole now, the rest waits in memory.
    write(3, 9, 2 * RecordingFile::STALE_MS);
    ASSERT_EQ(recording.durable_records(), RecordingFile::CHUNK_RECORDS);
    check_copy(RecordingFile::CHUNK_RECORDS);
    recording.close();
    const RecordingRead file(recording.last_file());
    EXPECT_EQ(file.field_length(TIMESTAMP), 12 * BLOCK);
    EXPECT_EQ(file.overview(64, TIMESTAMP), runs_of(file.field(TIMESTAMP), 64));
    EXPECT_EQ(GeneratorCheck::mismatches(file), 0);
}

}  // namespace
