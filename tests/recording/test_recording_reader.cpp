/*
 * Tests RecordingReader against files written by SyntheticRecording::write, which also returns
 * every slot's samples for comparison. Envelopes, the per-column min and max that a viewer draws,
 * are checked column by column against a brute-force scan. The checks cover every overview level,
 * views placed as asked and views moved onto level runs by aligned_view. Other tests pin
 * level_for's thresholds, aligned_view's rules, info, events and raw reads. Further tests cover
 * files left by a killed or abandoned writer or copied mid-write, overviews damaged through the
 * HDF5 C API, concurrent reads, and malformed files refused with bilingual reasons.
 */
#include <gtest/gtest.h>
#include <hdf5.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <thread>

#include "recording_reader.h"
#include "synthetic_recording.h"

namespace {

// Long enough for every overview level to hold a few rows.
constexpr qint64 SAMPLES = 1700000;

// The envelope of every sample, column by column, straight from the header's rule.
std::vector<EnvelopeColumn> brute_force(const std::vector<qint32>& samples, double first,
                                        double last, int columns) {
    std::vector<EnvelopeColumn> result(static_cast<size_t>(columns));
    // Column c covers [first + c·width, first + (c+1)·width), half open. For first 1000.5, last
    // 1100.25 and 2000 columns, width is 0.049875: column 0 holds no sample, and column 10,
    // [1000.99875, 1001.048625), holds only sample 1001.
    const double width = (last - first) / columns;
    for (int c = 0; c < columns; ++c) {
        const double from = first + c * width;
        const double to = first + (c + 1) * width;
        // Starting at the floor, clamped to 0, and skipping k < from keeps a fractional left edge
        // exact. Positions before 0 or past the end add nothing, so those columns stay empty.
        for (qint64 k = std::max<qint64>(0, static_cast<qint64>(std::floor(from)));
             k < static_cast<qint64>(samples.size()) && k < to; ++k) {
            if (k < from) continue;
            EnvelopeColumn& column = result[static_cast<size_t>(c)];
            const qint32 v = samples[static_cast<size_t>(k)];
            // `empty` makes the first sample set both min and max, whatever the struct's defaults.
            if (column.empty || v < column.min) column.min = v;
            if (column.empty || v > column.max) column.max = v;
            column.empty = false;
        }
    }
    return result;
}

// Columns that differ from the brute-force envelope, the first few reported.
int differences(const std::vector<EnvelopeColumn>& got, const std::vector<EnvelopeColumn>& want,
                const std::string& what) {
    int wrong = 0;
    // A column count that differs counts as one difference, and the columns are not compared.
    if (got.size() != want.size()) {
        ADD_FAILURE() << what << ": " << got.size() << " columns, not " << want.size();
        return 1;
    }
    for (size_t c = 0; c < got.size(); ++c) {
        // Two empty columns match whatever their min and max hold.
        const bool same =
            got[c].empty == want[c].empty &&
            (got[c].empty || (got[c].min == want[c].min && got[c].max == want[c].max));
        if (same) continue;
        // Every difference is counted, but only the first three are reported, to keep the failure
        // output short.
        if (++wrong <= 3)
            ADD_FAILURE() << what << " column " << c << ": got " << got[c].min << ".." << got[c].max
                          << (got[c].empty ? " (empty)" : "") << ", want " << want[c].min << ".."
                          << want[c].max << (want[c].empty ? " (empty)" : "");
    }
    return wrong;
}

struct View {
    const char* name;
    double first;
    double last;
    int columns;
};

// Every level is read by one view or another, with edges that fall between samples.
const View VIEWS[] = {
    {"whole, 2000 columns", 0, SAMPLES, 2000},
    {"whole, 3 columns", 0, SAMPLES, 3},
    {"fractional edges, 777 columns", 12345.6, 1587654.3, 777},
    {"one overview run per column, offset", 100.5, 100.5 + 2000 * 9000.25, 2000},
    {"a few runs per column", 7777.7, 7777.7 + 1000 * 1500.3, 1000},
    {"less than a sample per column", 1000.5, 1100.25, 2000},
    {"a few samples per column", 400000.25, 400000.25 + 2000 * 3.7, 2000},
    {"past both ends", -5000.5, SAMPLES + 12345.7, 1000},
    {"ten columns", 33333.3, 33333.3 + 10 * 100000.7, 10},
    {"mostly before the start", -1e6, 30000.5, 40},
};

class RecordingReaderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(_dir.isValid()); }
    QString path(const QString& name) const { return _dir.filePath(name); }

    // The envelope of every slot and view equals the brute-force one.
    static void expect_exact(const RecordingReader& reader,
                             const std::vector<std::vector<qint32>>& samples) {
        // Each slot is checked with each view both as given and after aligned_view, since a viewer
        // asks for the aligned one.
        for (size_t slot = 0; slot < samples.size(); ++slot) {
            for (const View& view : VIEWS) {
                // As asked, and moved onto the runs of an overview level as a viewer sets it.
                const auto aligned =
                    RecordingReader::aligned_view(view.first, view.last, view.columns);
                for (const auto& [first, last] : {std::make_pair(view.first, view.last), aligned}) {
                    const auto got =
                        reader.envelope(static_cast<int>(slot), first, last, view.columns);
                    const auto want = brute_force(samples[slot], first, last, view.columns);
                    EXPECT_EQ(
                        differences(got, want,
                                    std::string(view.name) + " from " + std::to_string(first) +
                                        ", slot " + std::to_string(slot)),
                        0);
                }
            }
        }
    }

    QTemporaryDir _dir;
};

TEST_F(RecordingReaderTest, EnvelopeIsExactAtEveryLevel) {
    std::set<int> levels;
    for (const View& view : VIEWS)
        levels.insert(RecordingReader::level_for((view.last - view.first) / view.columns));
    // This guards the test's coverage: VIEWS must reach level -1, meaning below 128 samples a
    // column, and each of levels 0 to 4.
    EXPECT_EQ(levels, (std::set<int>{-1, 0, 1, 2, 3, 4}));

    const auto samples = SyntheticRecording::write(path("rec.h5"), SAMPLES);
    const RecordingReader reader(path("rec.h5"));
    EXPECT_TRUE(reader.info().closed_cleanly);
    // The writer produced every overview row, so nothing had to be recomputed.
    EXPECT_FALSE(reader.info().overview_recomputed);
    expect_exact(reader, samples);
}

TEST_F(RecordingReaderTest, LevelIsTheCoarsestWithTwoRowsPerColumn) {
    const struct {
        double samples_per_column;
        int level;
    } cases[] = {{0.5, -1}, {127.9, -1}, {128, 0},   {1023.9, 0}, {1024, 1},   {8191, 1},
                 {8192, 2}, {65535, 2},  {65536, 3}, {524287, 3}, {524288, 4}, {1e12, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(RecordingReader::level_for(c.samples_per_column), c.level)
            << c.samples_per_column;
}

// The longest overview run with at least `runs` of them in `width` samples; 0: none.
double run_with(double width, double runs) {
    double found = 0;
    // The loop goes upwards through the run lengths, so the last one to fit is the longest. The
    // 1e-6 tolerance lets a width of exactly runs·run count.
    for (double run : {64.0, 512.0, 4096.0, 32768.0, 262144.0})
        if (width >= runs * run - 1e-6) found = run;
    return found;
}

// An aligned view holds the view asked for, widened by under a run a column (and a run) onto
// the runs of the longest level with at least ALIGNED_RUNS runs a column; aligned again, it stays;
// moved by a pan, it keeps its width and goes to the nearest run edge. Narrow columns are left as
// they are.
TEST_F(RecordingReaderTest, AlignedViewHoldsTheViewOnRuns) {
    std::vector<View> views(std::begin(VIEWS), std::end(VIEWS));
    constexpr int RUNS = RecordingReader::ALIGNED_RUNS;
    // Widening crosses from one level's runs to the next one's.
    views.push_back(
        {"just under the runs of 512 a column", 1000.3, 1000.3 + 1500 * (RUNS * 512 - 0.1), 1500});
    // Exactly on a level's boundary, and just under it, so that widening has to move from 64's
    // runs to 512's.
    views.push_back({"exactly the runs of 64 a column", 640, 640 + 1000 * RUNS * 64.0, 1000});
    views.push_back(
        {"just under the runs of 64 a column", 640, 640 + 1000 * (RUNS * 64 - 0.1), 1000});
    views.push_back({"coarsest runs", 5.5, 5.5 + 3 * 3e6, 3});
    for (const View& view : views) {
        const auto [first, last] =
            RecordingReader::aligned_view(view.first, view.last, view.columns);
        const double width = (view.last - view.first) / view.columns;
        const double aligned_width = (last - first) / view.columns;
        // When no level has ALIGNED_RUNS runs in a column, the view must come back unchanged.
        if (run_with(width, RUNS) == 0) {
            EXPECT_EQ(first, view.first) << view.name;
            EXPECT_EQ(last, view.last) << view.name;
            continue;
        }
        const double run = run_with(aligned_width, RUNS);
        // Widening can move the view onto a coarser level, never a finer one.
        EXPECT_GE(run, run_with(width, RUNS)) << view.name;
        EXPECT_EQ(std::fmod(first, run), 0) << view.name;
        EXPECT_EQ(std::fmod(aligned_width, run), 0) << view.name;
        EXPECT_LE(first, view.first) << view.name;
        EXPECT_GE(last, view.last) << view.name;
        // The widening stays under one run per column plus one run overall.
        EXPECT_LT(aligned_width - width, run + run / view.columns) << view.name;

        // Aligning an aligned view must not move it, or a redraw would drift.
        const auto again = RecordingReader::aligned_view(first, last, view.columns);
        EXPECT_EQ(again.first, first) << view.name;
        EXPECT_EQ(again.second, last) << view.name;

        // The shifts are fractions of the width, including half a column. The width must stay the
        // same, and the start must snap to the nearest run edge, within half a run.
        for (double shift : {0.37, -0.2, 0.5 / view.columns}) {
            const double by = shift * (last - first);
            const auto panned = RecordingReader::aligned_view(first + by, last + by, view.columns);
            EXPECT_DOUBLE_EQ(panned.second - panned.first, last - first) << view.name;
            EXPECT_LE(std::abs(panned.first - (first + by)), run / 2) << view.name;
            EXPECT_EQ(std::fmod(panned.first, run), 0) << view.name;
        }
    }
}

TEST_F(RecordingReaderTest, InfoEventsAndSamplesOfACleanFile) {
    // The events are given out of sample order; the reader hands them back sorted by sample.
    const std::vector<RecordingEvent> events = {
        {70000, RecordingEventKind::MARK, 0},
        {20000, RecordingEventKind::CONNECTION, 0},
        {45000, RecordingEventKind::GAP, 1234},
    };
    const auto samples =
        SyntheticRecording::write(path("rec.h5"), 90000, SyntheticRecording::End::CLOSED, events);
    const RecordingReader reader(path("rec.h5"));
    const RecordingInfo& info = reader.info();
    EXPECT_EQ(info.rate_hz, 20000);
    EXPECT_EQ(info.started, SyntheticRecording::STARTED);
    EXPECT_EQ(info.source, QStringLiteral("127.0.0.1:50602"));
    EXPECT_EQ(info.mode, QStringLiteral("continuous"));
    EXPECT_EQ(info.samples, 90000);
    ASSERT_EQ(info.fields.size(), samples.size());
    // Slot 0 holds the time stamp, so chosen field 1 sits in slot 2. A field that was not recorded
    // has slot -1.
    EXPECT_EQ(reader.slot_of(SyntheticRecording::chosen_fields()[1]), 2);
    EXPECT_EQ(reader.slot_of(1), -1);
    EXPECT_EQ(info.fields[0].dataset, QStringLiteral("Метка_времени"));
    EXPECT_EQ(info.fields[0].name, QStringLiteral("Метка времени"));

    ASSERT_EQ(reader.events().size(), 3u);
    EXPECT_EQ(reader.events()[0].sample, 20000);
    EXPECT_EQ(reader.events()[0].kind, RecordingEventKind::CONNECTION);
    EXPECT_EQ(reader.events()[1].kind, RecordingEventKind::GAP);
    EXPECT_EQ(reader.events()[1].count, 1234);
    EXPECT_EQ(reader.events()[2].kind, RecordingEventKind::MARK);

    // Short reads (through the cache) and long ones (straight from the file), across chunks.
    for (const auto& [first, count] :
         std::vector<std::pair<qint64, qint64>>{{0, 1}, {19990, 20}, {5, 45000}, {89999, 1}}) {
        std::vector<qint32> got(static_cast<size_t>(count));
        reader.read(1, first, count, got.data());
        EXPECT_TRUE(std::equal(got.begin(), got.end(), samples[1].begin() + first)) << first;
    }
    qint32 value = 0;
    // Two samples from 89999 run past the 90000 recorded. Slot 4 is past the last slot.
    EXPECT_THROW(reader.read(1, 89999, 2, &value), RecordingReadError);
    EXPECT_THROW(reader.read(4, 0, 1, &value), RecordingReadError);
}

// A recording whose writer died without closing it (no closed_cleanly, the superblock still
// marked as being written, overview runs of the last chunks missing) opens with every sample, and
// its missing overview rows are computed from the samples. A file given up after a write failure
// is left the same way, and the process that gave it up still ends normally.
TEST_F(RecordingReaderTest, CrashedRecordingOpens) {
    for (const auto end : {SyntheticRecording::End::KILLED, SyntheticRecording::End::ABANDONED}) {
        SCOPED_TRACE(end == SyntheticRecording::End::KILLED ? "killed" : "abandoned");
        // 301234 samples is not a multiple of any run length, so every level ends with a partial
        // run.
        const qint64 samples_written = 300000 + 1234;
        const QString file = path(end == SyntheticRecording::End::KILLED ? "crash.h5" : "gone.h5");
        const auto samples = SyntheticRecording::write(file, samples_written, end);
        // An empty result means the child process that wrote the file did not end with status 0.
        ASSERT_FALSE(samples.empty()) << "the writing process did not end with status 0";
        const RecordingReader reader(file);
        EXPECT_FALSE(reader.info().closed_cleanly);
        // Overview rows missing at the end are filled in without counting as a recompute; only
        // broken datasets set this flag.
        EXPECT_FALSE(reader.info().overview_recomputed);
        EXPECT_EQ(reader.info().samples, samples_written);
        expect_exact(reader, samples);
    }
}

// A file still being written, copied as it stands, opens the same way.
TEST_F(RecordingReaderTest, CopyOfARecordingBeingWrittenOpens) {
    const auto samples = SyntheticRecording::write(
        path("rec.h5"), 61000, SyntheticRecording::End::CLOSED, {},
        [this] { ASSERT_TRUE(QFile::copy(path("rec.h5"), path("copy.h5"))); });
    const RecordingReader copy(path("copy.h5"));
    EXPECT_FALSE(copy.info().closed_cleanly);
    EXPECT_EQ(copy.info().samples, 61000);
    std::vector<qint32> got(61000);
    copy.read(2, 0, 61000, got.data());
    EXPECT_EQ(got, samples[2]);
    // The copy must leave the file being written intact and cleanly closed.
    EXPECT_TRUE(RecordingReader(path("rec.h5")).info().closed_cleanly);
}

// Overview datasets that do not fit their field (wrong shape, too many rows, missing) are
// recomputed from the samples, and the reader says so.
TEST_F(RecordingReaderTest, BrokenOverviewIsRecomputed) {
    const auto samples = SyntheticRecording::write(path("rec.h5"), SAMPLES);
    QString slot1;
    QString slot3;
    {
        // The reader is scoped so the file is closed before it is reopened for writing.
        const RecordingReader before(path("rec.h5"));
        EXPECT_FALSE(before.info().overview_recomputed);
        slot1 = before.info().fields[1].dataset;
        slot3 = before.info().fields[3].dataset;
    }
    {
        hid_t file =
            H5Fopen(QFile::encodeName(path("rec.h5")).constData(), H5F_ACC_RDWR, H5P_DEFAULT);
        ASSERT_GE(file, 0);
        // Each damaged dataset is recreated with the given shape and no data written. A failed
        // ASSERT inside the lambda leaves only the lambda.
        auto replace = [file](const QString& name, hsize_t rows, hsize_t columns) {
            const QByteArray link = name.toUtf8();
            ASSERT_GE(H5Ldelete(file, link.constData(), H5P_DEFAULT), 0);
            const hsize_t dims[2] = {rows, columns};
            const hid_t space = H5Screate_simple(2, dims, nullptr);
            const hid_t dataset = H5Dcreate2(file, link.constData(), H5T_STD_I32LE, space,
                                             H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
            ASSERT_GE(dataset, 0);
            H5Dclose(dataset);
            H5Sclose(space);
        };
        // Level 64 of slot 1 gets three columns. Level 4096 of slot 3 gets five extra rows, and
        // level 32768 of slot 3 is deleted.
        replace(QStringLiteral("overview/64/") + slot1, SAMPLES / 64 + 1, 3);
        replace(QStringLiteral("overview/4096/") + slot3, SAMPLES / 4096 + 5, 2);
        ASSERT_GE(H5Ldelete(file, ("overview/32768/" + slot3).toUtf8().constData(), H5P_DEFAULT),
                  0);
        H5Fclose(file);
    }
    const RecordingReader reader(path("rec.h5"));
    EXPECT_TRUE(reader.info().overview_recomputed);
    expect_exact(reader, samples);
}

// Two threads drawing at once (the GUI thread and a worker) get what one alone gets.
TEST_F(RecordingReaderTest, ThreadsReadAtOnce) {
    const auto samples = SyntheticRecording::write(path("rec.h5"), 400000);
    const RecordingReader reader(path("rec.h5"));
    int wrong[2] = {0, 0};
    auto draw = [&](int thread) {
        for (int round = 0; round < 20; ++round) {
            // The two threads start on different slots and views, and each round changes both, so
            // the reads overlap on the reader's shared state.
            const int slot = (round + thread) % static_cast<int>(samples.size());
            const double first = 1000.3 * round + thread;
            const double last = first + 2000 * (30.5 + 40 * round);
            // Each thread adds only to its own counter, and the two are summed after join.
            wrong[thread] +=
                differences(reader.envelope(slot, first, last, 2000),
                            brute_force(samples[static_cast<size_t>(slot)], first, last, 2000),
                            "thread " + std::to_string(thread));
        }
    };
    std::thread other(draw, 1);
    draw(0);
    other.join();
    EXPECT_EQ(wrong[0] + wrong[1], 0);
}

// Each bad file is refused with its reason in English and Russian.
class BadRecordingTest : public RecordingReaderTest {
protected:
    // An HDF5 file with what `build` puts in it.
    QString hdf5(const QString& name, const std::function<void(hid_t)>& build) const {
        const QString file_path = path(name);
        // H5F_ACC_TRUNC replaces a file left by an earlier case of the same name.
        const hid_t file = H5Fcreate(QFile::encodeName(file_path).constData(), H5F_ACC_TRUNC,
                                     H5P_DEFAULT, H5P_DEFAULT);
        build(file);
        H5Fclose(file);
        return file_path;
    }

    // A scalar 32-bit little-endian integer attribute, written from native int32.
    static void number(hid_t object, const char* name, qint32 value) {
        const hid_t space = H5Screate(H5S_SCALAR);
        const hid_t attribute =
            H5Acreate2(object, name, H5T_STD_I32LE, space, H5P_DEFAULT, H5P_DEFAULT);
        H5Awrite(attribute, H5T_NATIVE_INT32, &value);
        H5Aclose(attribute);
        H5Sclose(space);
    }

    static void text(hid_t object, const char* name, const char* value) {
        // A variable-length C string type; H5Awrite then takes the address of the char pointer.
        const hid_t type = H5Tcopy(H5T_C_S1);
        H5Tset_size(type, H5T_VARIABLE);
        const hid_t space = H5Screate(H5S_SCALAR);
        const hid_t attribute = H5Acreate2(object, name, type, space, H5P_DEFAULT, H5P_DEFAULT);
        H5Awrite(attribute, type, &value);
        H5Aclose(attribute);
        H5Sclose(space);
        H5Tclose(type);
    }

    // /fields/Метка_времени claiming `length` samples, of which none is written.
    static void field(hid_t file, hsize_t length) {
        const hid_t group = H5Gcreate2(file, "fields", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        // An unlimited maximum extent needs a chunked layout, hence the 20000-sample chunks.
        const hsize_t most[1] = {H5S_UNLIMITED};
        const hsize_t chunk[1] = {20000};
        const hid_t space = H5Screate_simple(1, &length, most);
        const hid_t dcpl = H5Pcreate(H5P_DATASET_CREATE);
        H5Pset_chunk(dcpl, 1, chunk);
        const hid_t dataset = H5Dcreate2(group, "Метка_времени", H5T_STD_I32LE, space, H5P_DEFAULT,
                                         dcpl, H5P_DEFAULT);
        H5Dclose(dataset);
        H5Pclose(dcpl);
        H5Sclose(space);
        H5Gclose(group);
    }
};

TEST_F(BadRecordingTest, RefusedWithItsReason) {
    QFile text_file(path("notes.h5"));
    ASSERT_TRUE(text_file.open(QIODevice::WriteOnly));
    text_file.write("not a recording at all\n");
    text_file.close();

    const struct {
        const char* name;
        QString file;
        QString english;
        QString russian;
    } cases[] = {
        {"missing", path("nothing.h5"), QStringLiteral("No such file"),
         QStringLiteral("не удаётся прочитать файл")},
        {"not HDF5", path("notes.h5"), QStringLiteral("is not an HDF5 file"),
         QStringLiteral("не файл HDF5")},
        {"no /fields",
         hdf5(QStringLiteral("empty.h5"),
              [](hid_t file) {
                  number(file, "rate_hz", 20000);
                  text(file, "started", "2024-03-05T09:07:03.412");
              }),
         QStringLiteral("/fields is missing"), QStringLiteral("нет группы /fields")},
        {"no rate_hz",
         hdf5(QStringLiteral("rate.h5"),
              [](hid_t file) {
                  text(file, "started", "2024-03-05T09:07:03.412");
                  field(file, 100);
              }),
         QStringLiteral("rate_hz is missing"), QStringLiteral("нет атрибута rate_hz")},
        {"length beyond the size",
         hdf5(QStringLiteral("long.h5"),
              [](hid_t file) {
                  number(file, "rate_hz", 20000);
                  text(file, "started", "2024-03-05T09:07:03.412");
                  // 2^36 declared samples with none written makes the declared length far beyond
                  // what the file's size can hold.
                  field(file, hsize_t{1} << 36);
              }),
         QStringLiteral("far beyond"), QStringLiteral("намного больше, чем вмещает файл")},
    };
    for (const auto& c : cases) {
        try {
            // Construction must throw; reaching the next line means the file was accepted.
            const RecordingReader reader(c.file);
            ADD_FAILURE() << c.name << ": opened";
        } catch (const RecordingReadError& error) {
            EXPECT_TRUE(error.english().contains(c.english))
                << c.name << ": " << error.english().toStdString();
            EXPECT_TRUE(error.russian().contains(c.russian))
                << c.name << ": " << error.russian().toStdString();
        }
    }
    // A well-formed file of the same kind opens: the refusals are about what each case lacks.
    const RecordingReader good(hdf5(QStringLiteral("good.h5"), [](hid_t file) {
        number(file, "rate_hz", 20000);
        text(file, "started", "2024-03-05T09:07:03.412");
        field(file, 100);
    }));
    EXPECT_EQ(good.info().samples, 100);
    // The file has no overview group at all, so the reader has to compute the overview from the
    // samples.
    EXPECT_TRUE(good.info().overview_recomputed);
}

}  // namespace
