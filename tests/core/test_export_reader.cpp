/*
 * Checks that ExportReader reads back what the program's exports wrote: scope folders from
 * PlotData, trajectory folders from Plot2D, and CSV files from CsvWriter. Each save returns a path
 * relative to the working directory, so the fixture makes a fresh temporary folder current and
 * local() turns that path into an absolute one. A read either returns an Opened value, holding the
 * kind, the length, the axes and the series, or throws OpenError. On a throw the reason is logged
 * as exactly one error line and the folder's files are left unchanged.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QTemporaryDir>
#include <QTextStream>
#include <cmath>
#include <functional>

#include "block_builder.h"
#include "csv_writer.h"
#include "export_error.h"
#include "export_reader.h"
#include "log_capture.h"
#include "open_error.h"
#include "plot_data.h"

namespace {

// The reasons expected below give L as 2000 samples, for example "has 2000 samples" for a file of
// L samples.
constexpr int L = PlotData::SEGMENT_LENGTH;

// Each test works in a fresh temporary working directory.
class ExportReaderTest : public ::testing::Test {
protected:
    // Saves write under the current directory, so it must point into the temporary folder before
    // any save runs.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
    }
    // Restores the old directory so later tests do not run inside a folder QTemporaryDir is about
    // to delete.
    void TearDown() override { QDir::setCurrent(previous); }

    // Returned paths start with '/', so they are appended with no separator: "/data_saved/x.csv"
    // becomes "<tmp>/data_saved/x.csv".
    QString local(const QString& returned) const { return dir.path() + returned; }

    QTemporaryDir dir;
    QString previous;
};

void write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // An ASSERT here only leaves this helper; the calling test keeps running.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QByteArray samples_bytes(int samples) {
    // Each sample is 4 bytes, all set to 0x01: 2000 samples give 8000 bytes.
    return QByteArray(samples * static_cast<int>(sizeof(qint32)), '\x01');
}

}  // namespace

TEST_F(ExportReaderTest, ScopeExportReadsBackEverySample) {
    PlotData data(0.3, true);
    for (int b = 0; b < 4; ++b) data.parse_new_block(make_test_block(data.num_fields_raw, b));
    const QString folder = local(data.save_current_data_to_file());

    const ExportReader::Opened opened = ExportReader::read(folder);
    EXPECT_EQ(opened.kind, ExportReader::Kind::Scope);
    // Four blocks parsed with 0.3 give a file length of three segments, 6000 samples.
    EXPECT_EQ(opened.length, 3 * L);
    ASSERT_EQ(opened.series.size(), static_cast<size_t>(data.num_fields));
    for (int f = 0; f < data.num_fields; ++f)
        ASSERT_EQ(opened.series[static_cast<size_t>(f)], data.data_plot[static_cast<size_t>(f)])
            << "field " << f;
}

TEST_F(ExportReaderTest, TrajectoryExportReadsBackBothAxesInOrder) {
    struct Case {
        int x;
        int y;
    };
    // The second pair is written with X above Y: the reader takes the lower number as X.
    for (const Case& c : {Case{1, 2}, Case{9, 3}, Case{4, 4}}) {
        PlotData data;
        data.plot_2d.change_2d_x_axis(c.x);
        data.plot_2d.change_2d_y_axis(c.y);
        data.plot_2d.start();
        for (int b = 0; b < 3; ++b) data.parse_new_block(make_test_block(data.num_fields_raw, b));
        const QString folder = local(data.plot_2d.save_current_data_to_file());

        // The second case writes axis 9 as X and axis 3 as Y, yet the reader reports X=3 and Y=9.
        const ExportReader::Opened opened = ExportReader::read(folder);
        EXPECT_EQ(opened.kind, ExportReader::Kind::Trajectory);
        EXPECT_EQ(opened.axis_x, std::min(c.x, c.y));
        EXPECT_EQ(opened.axis_y, std::max(c.x, c.y));
        EXPECT_EQ(opened.length, 3 * L);
        ASSERT_EQ(opened.series.size(), 8u);
        const bool swapped = c.x > c.y;
        for (int s = 0; s < Plot2D::NUMBER_OF_SERIES; ++s) {
            // X = Y leaves only Y's four files, which stand for both axes.
            int source = s;
            // When swapped, the reader's first half is the written Y half. With four series per
            // axis and eight in all, s=1 is taken from data_2d[(1+4)%8]=data_2d[5].
            if (swapped) source = (s + Plot2D::SERIES_PER_AXIS) % Plot2D::NUMBER_OF_SERIES;
            // Both halves map onto Y's half: s=1 and s=5 both give source 4+1=5.
            if (c.x == c.y) source = Plot2D::SERIES_PER_AXIS + s % Plot2D::SERIES_PER_AXIS;
            EXPECT_EQ(opened.series[static_cast<size_t>(s)],
                      data.plot_2d.data_2d[static_cast<size_t>(source)])
                << c.x << "," << c.y << " series " << s;
        }
    }
}

TEST_F(ExportReaderTest, BrokenFoldersGiveAReasonAndAreLeftAsTheyAre) {
    const QStringList scope = ExportReader::scope_file_names();
    const QStringList axis_1 = ExportReader::axis_file_names(1);
    const QStringList axis_2 = ExportReader::axis_file_names(2);
    const QStringList axis_3 = ExportReader::axis_file_names(3);
    struct Case {
        const char* what;
        std::function<void(const QDir&)> make;
        QString reason;
    };
    auto write_all = [](const QDir& d, const QStringList& names, int samples) {
        for (const QString& n : names) write_file(d.filePath(n), samples_bytes(samples));
    };
    // Each reason is matched as a substring, so a case may give only the tail of the message.
    const Case cases[] = {
        {"empty folder", [](const QDir&) {},
         "not an export: 205 of 205 files missing: Метка_времени.dat"},
        {"scope export without two files",
         [&](const QDir& d) {
             // Leaves out indexes 100 and 151: mid(0,100) covers 0..99, mid(101,50) covers
             // 101..150, and mid(152) covers the rest.
             write_all(d, scope.mid(0, 100) + scope.mid(101, 50) + scope.mid(152), L);
         },
         QString("2 of 205 files missing: %1, %2").arg(scope[100], scope[151])},
        {"axis with three of its four files",
         [&](const QDir& d) { write_all(d, axis_1.mid(0, 3), L); },
         "1 of 4 files missing: Скорость_REF_Ось_1.dat"},
        {"three axes", [&](const QDir& d) { write_all(d, axis_1 + axis_2 + axis_3, L); },
         "193 of 205 files missing"},
        {"second axis incomplete", [&](const QDir& d) { write_all(d, axis_1 + axis_2.mid(1), L); },
         "1 of 4 files missing: Позиция_Ось_2.dat"},
        {"unequal lengths",
         [&](const QDir& d) {
             write_all(d, axis_1, L);
             // Overwrites the third axis file with one sample fewer. The reason names the first
             // file (2000) and this one (1999).
             write_file(d.filePath(axis_1[2]), samples_bytes(L - 1));
         },
         "files of unequal length: Позиция_Ось_1.dat has 2000 samples, Скорость_Ось_1.dat has "
         "1999"},
        {"length not whole words",
         [&](const QDir& d) {
             write_all(d, axis_1, L);
             // 8000 bytes plus 2 gives 8002, which is not divisible by 4.
             write_file(d.filePath(axis_1[1]), samples_bytes(L) + "xy");
         },
         "has 8002 bytes, not a multiple of 4"},
        {"empty export", [&](const QDir& d) { write_all(d, scope, 0); }, "is empty"},
        {"scope frame not whole blocks", [&](const QDir& d) { write_all(d, scope, L + 1); },
         "2001 samples per file are not a whole number of blocks"},
        {"unreadable file",
         [&](const QDir& d) {
             write_all(d, axis_1, L);
             // Owner write only, with no read bit, so opening the file for reading fails for a
             // normal user.
             QFile(d.filePath(axis_1[3])).setPermissions(QFileDevice::WriteOwner);
         },
         "cannot read file"},
    };
    const bool root = ::geteuid() == 0;
    int n = 0;
    for (const Case& c : cases) {
        // Root ignores permission bits, so for root the unreadable case would open and is skipped.
        if (root && QString(c.what) == "unreadable file") continue;  // root reads every file
        // Each case gets its own folder, case_1, case_2 and so on, so no case sees another's
        // files.
        const QString path = dir.filePath(QStringLiteral("case_%1").arg(++n));
        ASSERT_TRUE(QDir().mkpath(path));
        const QDir folder(path);
        c.make(folder);
        // The listing taken before the read lets the test prove the reader neither adds, removes
        // nor renames files.
        const QStringList before = folder.entryList(QDir::Files);
        LogCapture capture;
        try {
            ExportReader::read(path);
            ADD_FAILURE() << c.what << ": opened";
        } catch (const OpenError& error) {
            EXPECT_TRUE(QString(error.what()).contains(c.reason))
                << c.what << ": " << error.what();
            // The log must hold exactly one error line, equal to the exception's text.
            ASSERT_EQ(capture.error_lines().size(), 1) << c.what;
            EXPECT_EQ(capture.error_lines().front(), QString(error.what())) << c.what;
        }
        EXPECT_EQ(folder.entryList(QDir::Files), before) << c.what;
    }
    // A folder that does not exist is refused the same way.
    EXPECT_THROW(ExportReader::read(dir.filePath("no_such_folder")), OpenError);
}

TEST_F(ExportReaderTest, ExtraFilesAreIgnored) {
    PlotData data;
    data.plot_2d.change_2d_x_axis(2);
    data.plot_2d.change_2d_y_axis(5);
    data.plot_2d.start();
    data.parse_new_block(make_test_block(data.num_fields_raw, 0));
    const QString folder = local(data.plot_2d.save_current_data_to_file());
    // Names outside the export's file set are skipped, even when their size is not a multiple of 4
    // bytes.
    write_file(QDir(folder).filePath("notes.txt"), "three bytes");
    write_file(QDir(folder).filePath("PSO.csv"), "x");
    const ExportReader::Opened opened = ExportReader::read(folder);
    EXPECT_EQ(opened.axis_x, 2);
    EXPECT_EQ(opened.axis_y, 5);
    // Series 4 is the first series of the Y axis.
    EXPECT_EQ(opened.series[4], data.plot_2d.data_2d[4]);
}

TEST_F(ExportReaderTest, CsvReadsBackEveryNumber) {
    QVector<double> time{0.0, 0.1 / 3, 1e-9, 111.19995};
    CsvWriter::Column scaled{
        QStringLiteral("Позиция / Ось 1"), {1.5, -2.25e-5, 123456789.123, -0.1}, {}, false};
    CsvWriter::Column raw{
        QStringLiteral("Ток, A \"q\""), {}, Series{2147483647, -2147483647 - 1, 0, -7}, true};
    const QDateTime when(QDate(2024, 3, 5), QTime(9, 7, 3));
    const QString returned =
        CsvWriter::write("Zemrik Oscilloscope 2.0.9", "data_", when, time, {scaled, raw});
    // The name is built from day, month, year, hour, minute and second, with no zero padding.
    EXPECT_EQ(returned, "/data_saved/data_5_3_2024_9_7_3.csv");
    // The same second again: a file of its own.
    EXPECT_EQ(CsvWriter::write("t", "data_", when, time, {scaled}),
              "/data_saved/data_5_3_2024_9_7_3_2.csv");

    QFile file(local(returned));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&file);
    in.setCodec("UTF-8");
    EXPECT_EQ(
        in.readLine(),
        "# Zemrik Oscilloscope 2.0.9; exported 2024-03-05T09:07:03; records=4; rate_hz=20000; "
        "time_s=displayed x, unevenly spaced");
    // A name holding a comma is quoted, with each inner quote doubled.
    EXPECT_EQ(in.readLine(), "time_s,Позиция / Ось 1,\"Ток, A \"\"q\"\"\"");
    for (int k = 0; k < time.size(); ++k) {
        // Splitting on commas is enough here only because no data cell holds a comma.
        const QStringList cells = in.readLine().split(',');
        ASSERT_EQ(cells.size(), 3) << k;
        // The tolerance is relative (1e-8 of the value), so a time of 0.0 must read back exactly.
        EXPECT_NEAR(cells[0].toDouble(), time[k], std::abs(time[k]) * 1e-8) << k;
        EXPECT_NEAR(cells[1].toDouble(), scaled.values[k], std::abs(scaled.values[k]) * 1e-8) << k;
        EXPECT_EQ(cells[2].toLongLong(), raw.raw[k]) << k;
    }
    EXPECT_TRUE(in.atEnd());
}

// The comment line says what the time column is: the displayed x, and its step when even (a
// 10 s frame's x steps by 10 / 199999 s, not the 50 us of the stream).
TEST(CsvWriter, CommentSaysWhatTheTimeColumnIs) {
    auto even = [](int n, double span) {
        QVector<double> x(n);
        // Evenly spaced from 0 to span. With n=200000 and span 10, the step is 10/199999 =
        // 5.000025e-05; with n=10000 and span 0.5, it is 0.5/9999 = 5.00050005e-05.
        for (int k = 0; k < n; ++k) x[k] = k * span / (n - 1);
        return x;
    };
    struct Case {
        QVector<double> time;
        int records;
        QString note;
    };
    const Case cases[] = {
        {even(200000, 10.0), 200000, "time_s=displayed x, 5.000025e-05 s apart"},
        {even(10000, 0.5), 10000, "time_s=displayed x, 5.00050005e-05 s apart"},
        {{0.0, 0.5, 2.0}, 3, "time_s=displayed x, unevenly spaced"},
        // Only the rows written count.
        {{0.0, 0.5, 2.0}, 2, "time_s=displayed x, 0.5 s apart"},
        {{1.0}, 1, "time_s=displayed x"},
    };
    // With records=2 only 0.0 and 0.5 are compared, so the step is even at 0.5. A single record
    // has no step to state.
    for (const Case& c : cases) EXPECT_EQ(CsvWriter::time_note(c.time, c.records), c.note);
}

TEST_F(ExportReaderTest, CsvFailureIsLoggedAndThrown) {
    // A file where the base folder should be.
    write_file(dir.filePath("data_saved"), "x");
    LogCapture capture;
    // A regular file named data_saved stops the writer from making its folder, so write throws
    // ExportError and logs one line.
    EXPECT_THROW(CsvWriter::write("t", "data_", QDateTime::currentDateTime(), {0.0}, {}),
                 ExportError);
    ASSERT_EQ(capture.error_lines().size(), 1);
    EXPECT_TRUE(
        capture.error_lines().front().startsWith("CSV export failed: cannot create folder"));
}
