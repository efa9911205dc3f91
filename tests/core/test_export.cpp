/*
 * Tests the file exports of captured data. It covers how folder and file names are built and the
 * scope export, which writes every field of the stream layout as a file of little-endian 32-bit
 * samples, plus the README it leaves in the working directory. It also covers empty captures,
 * fresh folders when two exports fall in the same second, failures that must throw ExportError and
 * log one error, and the 2D trajectory export. Fixture tests run in a fresh temporary working
 * directory because export paths are relative to it; returned paths start with "/data_saved/", and
 * local() joins them onto that directory.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "block_builder.h"
#include "export_error.h"
#include "export_writer.h"
#include "field_value.h"
#include "log_capture.h"
#include "plot_data.h"

namespace {

// Samples per block; the expected files hold whole blocks of L samples.
constexpr int L = PlotData::SEGMENT_LENGTH;

QByteArray read_file(const QString& path) {
    QFile file(path);
    // A missing file reads as a marker text, so the comparison fails and shows it rather than
    // matching empty content.
    if (!file.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
    return file.readAll();
}

// Lowest byte first, as the export writes them: 1 becomes 01 00 00 00.
QByteArray little_endian_bytes(const std::vector<qint32>& values) {
    QByteArray bytes;
    for (qint32 v : values) {
        const auto u = static_cast<quint32>(v);
        for (int shift = 0; shift < 32; shift += 8)
            bytes.append(static_cast<char>((u >> shift) & 0xFF));
    }
    return bytes;
}

// Runs each test in a fresh temporary working directory.
class ExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        // The error list is static and lives on across tests, so each one starts it empty.
        LogCapture::errors().clear();
    }
    // Restores the old directory before QTemporaryDir removes the one in use.
    void TearDown() override { QDir::setCurrent(previous); }

    // The returned path begins with '/', so plain concatenation joins it correctly.
    QString local(const QString& returned) const { return dir.path() + returned; }

    QTemporaryDir dir;
    QString previous;
};

// Day, month, year, hour, minute and second without zero padding: 5 March 2024 at 09:07:03 gives
// "data_5_3_2024_9_7_3".
TEST(ExportNames, FolderNamesHaveNoLeadingZeros) {
    EXPECT_EQ(ExportWriter::folder_name("data_", QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3))),
              "data_5_3_2024_9_7_3");
    EXPECT_EQ(ExportWriter::folder_name("data_2D_", QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3))),
              "data_2D_5_3_2024_9_7_3");
    EXPECT_EQ(ExportWriter::folder_name("data_", QDateTime(QDate(2024, 1, 1), QTime(0, 0, 0))),
              "data_1_1_2024_0_0_0");
    EXPECT_EQ(ExportWriter::folder_name("data_", QDateTime(QDate(2025, 12, 31), QTime(23, 59, 58))),
              "data_31_12_2025_23_59_58");
}

// Spaces and " / " each become one underscore, Cyrillic letters stay as they are, and ".dat" is
// appended.
TEST(ExportNames, FileNamesFromFriendlyNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"Позиция / Ось 1", "Позиция_Ось_1.dat"},
        {"DIN 0 / Серво", "DIN_0_Серво.dat"},
        {"Метка времени REF", "Метка_времени_REF.dat"},
        {"PSO", "PSO.dat"},
        {"Заданное напряжение Y / Ось 8", "Заданное_напряжение_Y_Ось_8.dat"},
        {"DIN 8 / Модуль 1", "DIN_8_Модуль_1.dat"}};
    for (const auto& [friendly, file] : cases) {
        EXPECT_EQ(ExportWriter::file_name(QString::fromUtf8(friendly)), QString::fromUtf8(file));
    }
    // The 205 distinct file names are one per field, so no two fields of the layout write the same
    // file.
    const OutputStreamerStructure layout;
    QSet<QString> names;
    for (const auto& [name, entry] : layout.fields_map) names.insert(ExportWriter::file_name(name));
    EXPECT_EQ(names.size(), 205);
}

TEST_F(ExportTest, ScopeExportWritesEveryFieldByteForByte) {
    PlotData data(0.2);
    data.parse_new_block(make_test_block(data.num_fields_raw, 0));
    data.parse_new_block(make_test_block(data.num_fields_raw, 1));
    // The third block is still in progress, so the expected files hold only blocks 0 and 1 (b < 2
    // below).
    data.parse_new_block(make_test_block(data.num_fields_raw, 2));  // in progress, not published

    const QString path = data.save_current_data_to_file();
    // Single-digit day and month must have no leading zero, while the year has four digits.
    EXPECT_TRUE(QRegularExpression(
                    "^/data_saved/data_[1-9]\\d?_[1-9]\\d?_\\d{4}_\\d{1,2}_\\d{1,2}_\\d{1,2}/$")
                    .match(path)
                    .hasMatch())
        << path.toStdString();
    EXPECT_EQ(read_file("data_saved_README.txt"),
              QByteArray("Выгруженные данные сохранены в папку data_saved."));

    const QDir folder(local(path));
    EXPECT_EQ(folder.entryList(QDir::Files).size(), 205);
    for (const auto& [name, entry] : data.os_structure.fields_map) {
        std::vector<qint32> expected;
        for (int b = 0; b < 2; ++b) {
            for (int s = 0; s < L; ++s) {
                // Each field file holds its raw word's value, masked by the field's rule, for
                // every record of the two published blocks.
                expected.push_back(field_value(test_word(b, s, entry.real_index), entry.mask));
            }
        }
        ASSERT_EQ(read_file(folder.filePath(ExportWriter::file_name(name))),
                  little_endian_bytes(expected))
            << name.toStdString();
    }
    // A single-bit field still takes 4 bytes per sample: 2 * L * 4 bytes.
    EXPECT_EQ(QFileInfo(folder.filePath("DIN_8_Резерв.dat")).size(), 2 * L * 4);
}

// A longer 500-byte README that was already there must be replaced whole, not kept or appended to.
TEST_F(ExportTest, EmptyFrameGivesEmptyFilesAndReadmeIsRewritten) {
    QFile old_readme("data_saved_README.txt");
    ASSERT_TRUE(old_readme.open(QIODevice::WriteOnly));
    old_readme.write(QByteArray(500, 'x'));
    old_readme.close();

    // No blocks parsed: the export still writes every field's file, each empty.
    PlotData data;
    const QString path = data.save_current_data_to_file();
    const QDir folder(local(path));
    const QFileInfoList files = folder.entryInfoList(QDir::Files);
    EXPECT_EQ(files.size(), 205);
    for (const QFileInfo& file : files) EXPECT_EQ(file.size(), 0) << file.fileName().toStdString();
    EXPECT_EQ(read_file("data_saved_README.txt"),
              QByteArray("Выгруженные данные сохранены в папку data_saved."));
}

// A second export with the same time stamp gets suffix _2, a third _3, and the earlier folders
// keep their own content.
TEST_F(ExportTest, SameSecondGetsAFreshFolderAndLeavesTheEarlierOne) {
    const QDateTime time(QDate(2024, 3, 5), QTime(9, 7, 3));
    const ExportWriter writer("r.txt", "text", "data_");
    // Each writer call gets a producer of one file "a.dat" holding the single sample `value`.
    auto files_of = [](qint32 value) {
        return [value] { return ExportWriter::Files{{"a.dat", Series{value}}}; };
    };
    EXPECT_EQ(writer.write(time, files_of(1)), "/data_saved/data_5_3_2024_9_7_3/");
    EXPECT_EQ(writer.write(time, files_of(2)), "/data_saved/data_5_3_2024_9_7_3_2/");
    EXPECT_EQ(writer.write(time, files_of(3)), "/data_saved/data_5_3_2024_9_7_3_3/");
    EXPECT_EQ(read_file("data_saved/data_5_3_2024_9_7_3/a.dat"), little_endian_bytes({1}));
    EXPECT_EQ(read_file("data_saved/data_5_3_2024_9_7_3_2/a.dat"), little_endian_bytes({2}));
    EXPECT_EQ(read_file("data_saved/data_5_3_2024_9_7_3_3/a.dat"), little_endian_bytes({3}));

    // Through the real export, back to back: two distinct folders.
    PlotData data;
    const QString first = data.save_current_data_to_file();
    const QString second = data.save_current_data_to_file();
    EXPECT_NE(first, second);
    // Three folders from the writer above plus two from the real export make five.
    EXPECT_EQ(QDir("data_saved").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 5);
}

// Each case makes the export impossible even for root.
TEST_F(ExportTest, UnwritableTargetsThrowAndLog) {
    PlotData data;
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* message_part;
    };
    // Each case blocks a different step: "data_saved" already exists as a file, the README name is
    // taken by a folder, or the working directory itself is gone.
    const Case cases[] = {
        {"data_saved is a file",
         [] {
             QFile file("data_saved");
             file.open(QIODevice::WriteOnly);
         },
         "cannot create folder"},
        {"README is a folder", [] { QDir().mkdir("data_saved_README.txt"); },
         "cannot write data_saved_README.txt"},
        {"working directory removed", [] { QDir(QDir::currentPath()).removeRecursively(); },
         "cannot write data_saved_README.txt"},
    };
    for (const Case& c : cases) {
        // Each case runs in its own subdirectory, so one arrangement cannot affect the next.
        QTemporaryDir sub;
        ASSERT_TRUE(QDir::setCurrent(sub.path()));
        c.arrange();
        // The capture starts after the arrangement, so only the export's own logging is counted.
        LogCapture capture;
        LogCapture::errors().clear();
        try {
            const QString path = data.save_current_data_to_file();
            // Reaching this line means the export did not throw.
            ADD_FAILURE() << c.what << ": export returned " << path.toStdString();
        } catch (const ExportError& e) {
            EXPECT_TRUE(QString(e.what()).contains(c.message_part)) << c.what << ": " << e.what();
            // Exactly one error is logged, and its text equals the exception's message.
            ASSERT_EQ(LogCapture::errors().size(), 1) << c.what;
            EXPECT_EQ(LogCapture::errors().front(), QString(e.what()));
        }
    }
}

TEST_F(ExportTest, ReadOnlyWorkingDirectoryThrows) {
    if (geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
    // Owner read and enter only, with no write, so nothing can be created in the directory.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    PlotData data;
    LogCapture capture;
    EXPECT_THROW(data.save_current_data_to_file(), ExportError);
    // Write permission is restored so the temporary directory can be removed afterwards.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(ExportTest, TrajectoryExportWritesEightSeries) {
    PlotData data(0.5);
    Plot2D& capture = data.plot_2d;
    capture.change_2d_x_axis(1);
    capture.change_2d_y_axis(2);

    // Before any capture the export still writes all eight files, each empty.
    const QString empty_path = capture.save_current_data_to_file();
    const QFileInfoList empty = QDir(local(empty_path)).entryInfoList(QDir::Files);
    EXPECT_EQ(empty.size(), 8);
    for (const QFileInfo& file : empty) EXPECT_EQ(file.size(), 0);

    capture.start();
    data.parse_new_block(make_test_block(data.num_fields_raw, 0));
    const QString path = capture.save_current_data_to_file();
    EXPECT_TRUE(path.startsWith("/data_saved/data_2D_")) << path.toStdString();
    EXPECT_EQ(read_file("data_saved_2D_README.txt"),
              QByteArray("Выгруженные данные 2D движения сохранены в папку data_saved."));
    const QDir folder(local(path));
    // Axis n's position is raw word 1 + 8 * (n - 1), i.e. 1 and 9 here, and its speed is the next
    // word. The REF words are written unmasked, just as test_word produced them.
    const std::pair<const char*, int> files[] = {
        {"Позиция_Ось_1.dat", 1},   {"Позиция_REF_Ось_1.dat", 70},
        {"Скорость_Ось_1.dat", 2},  {"Скорость_REF_Ось_1.dat", 71},
        {"Позиция_Ось_2.dat", 9},   {"Позиция_REF_Ось_2.dat", 73},
        {"Скорость_Ось_2.dat", 10}, {"Скорость_REF_Ось_2.dat", 74}};
    EXPECT_EQ(folder.entryList(QDir::Files).size(), 8);
    for (const auto& [name, raw] : files) {
        std::vector<qint32> expected;
        for (int s = 0; s < L; ++s) expected.push_back(test_word(0, s, raw));
        EXPECT_EQ(read_file(folder.filePath(QString::fromUtf8(name))),
                  little_endian_bytes(expected))
            << name;
    }
}

TEST_F(ExportTest, TrajectoryExportOfOneAxisLeavesFourFilesOfY) {
    PlotData data(0.5);
    Plot2D& capture = data.plot_2d;
    capture.change_2d_x_axis(1);
    capture.change_2d_y_axis(3);
    capture.start();
    data.parse_new_block(make_test_block(data.num_fields_raw, 0));
    // Capture stops with axis 1 as X and axis 3 as Y already held.
    capture.stop();
    // X now names axis 3 too, while the kept capture still holds axis 1 as X: the files of
    // axis 3 must end up with the Y series, written last.
    capture.change_2d_x_axis(3);
    const QDir folder(local(capture.save_current_data_to_file()));
    QStringList expected{"Позиция_Ось_3.dat", "Позиция_REF_Ось_3.dat", "Скорость_Ось_3.dat",
                         "Скорость_REF_Ось_3.dat"};
    expected.sort();
    EXPECT_EQ(folder.entryList(QDir::Files, QDir::Name).join(' ').toStdString(),
              expected.join(' ').toStdString());
    // Raw word 17 is axis 3's position (1 + 8 * 2), so the file must hold the Y capture and not
    // X's axis-1 data.
    std::vector<qint32> y_position;
    for (int s = 0; s < L; ++s) y_position.push_back(test_word(0, s, 17));
    EXPECT_EQ(read_file(folder.filePath("Позиция_Ось_3.dat")), little_endian_bytes(y_position));
}

}  // namespace
