// Exports that meet a full disk or a read-only working directory. Tests run as root, where
// permission bits stop nothing, so each fault is made real: a README that lands on /dev/full
// (no space left), a file size limit below the size of a series file (the write fails part
// way), an immutable working directory. Each export must fail with ExportError and exactly one
// error line, and the next export, once the fault is gone, must write a complete folder. A README
// that is a link into another folder must not take the export there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>

#include "block_builder.h"
#include "csv_writer.h"
#include "export_error.h"
#include "export_writer.h"
#include "frequency_csv.h"
#include "log_capture.h"
#include "plot_data.h"
#include "system_reason.h"

namespace {

// A write past the limit fails with EFBIG, the way it fails on a full disk. SIGXFSZ is ignored
// meanwhile so that the write returns the error instead of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &_previous);
        _handler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, _previous.rlim_max};
        _set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &_previous);
        std::signal(SIGXFSZ, _handler);
    }
    bool is_set() const { return _set; }

private:
    rlimit _previous{};
    void (*_handler)(int) = SIG_DFL;
    bool _set = false;
};

// Sets or clears the immutable attribute of a directory: nothing, not even root, can create an
// entry in it. False when the file system or the process cannot do it.
bool set_immutable(const QString& path, bool on) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

struct ExportFault {
    const char* name;
    // Makes the fault in the working directory; returns false when this machine cannot.
    std::function<bool(std::unique_ptr<FileSizeLimit>&)> make;
    std::function<void()> remove;
    const char* message_part;
};
void PrintTo(const ExportFault& fault, std::ostream* out) { *out << fault.name; }

// Each test runs in a fresh temporary working directory.
class InTemporaryDir : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(_dir.isValid());
        _previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(_dir.path()));
    }
    void TearDown() override { QDir::setCurrent(_previous); }

    QTemporaryDir _dir;
    QString _previous;
};

class ExportFaults : public InTemporaryDir, public ::testing::WithParamInterface<ExportFault> {
protected:
    void TearDown() override {
        _limit.reset();
        set_immutable(_dir.path(), false);
        InTemporaryDir::TearDown();
    }

    std::unique_ptr<FileSizeLimit> _limit;
};

using ExportBase = InTemporaryDir;

}  // namespace

TEST_F(ExportBase, ReadmeLinkedIntoAnotherFolderLeavesTheExportInTheWorkingDirectory) {
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    ASSERT_TRUE(QFile::link(elsewhere.filePath("notes.txt"), "data_saved_README.txt"));
    PlotData data(0.1);
    data.parse_new_block(make_test_block(data.num_fields_raw, 0));

    const QString path = data.save_current_data_to_file();
    EXPECT_EQ(QDir(_dir.path() + path).entryList(QDir::Files).size(), data.num_fields);
    EXPECT_FALSE(QFileInfo::exists(elsewhere.filePath("data_saved")));
}

TEST_P(ExportFaults, FailsWithOneErrorLineAndTheNextExportWorks) {
    PlotData data(0.1);
    data.parse_new_block(make_test_block(data.num_fields_raw, 0));
    const qint64 file_bytes = PlotData::SEGMENT_LENGTH * 4;
    if (!GetParam().make(_limit)) GTEST_SKIP() << "this machine cannot make the fault";

    {
        LogCapture log;
        try {
            const QString path = data.save_current_data_to_file();
            ADD_FAILURE() << "export reported success: " << path.toStdString();
        } catch (const ExportError& error) {
            EXPECT_TRUE(QString(error.what()).contains(GetParam().message_part)) << error.what();
            ASSERT_EQ(log.error_lines().size(), 1);
            EXPECT_EQ(log.error_lines().front(), QString(error.what()));
        }
    }

    _limit.reset();
    GetParam().remove();
    const QString path = data.save_current_data_to_file();
    const QDir folder(_dir.path() + path);
    const auto files = folder.entryInfoList(QDir::Files);
    ASSERT_EQ(files.size(), data.num_fields);
    for (const QFileInfo& file : files)
        EXPECT_EQ(file.size(), file_bytes) << file.fileName().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ExportFaults,
    ::testing::Values(
        ExportFault{"readme_on_a_full_disk",
                    [](auto&) { return QFile::link("/dev/full", "data_saved_README.txt"); },
                    [] { QFile::remove("data_saved_README.txt"); },
                    "cannot write data_saved_README.txt"},
        ExportFault{"series_file_beyond_the_space_left",
                    [](auto& limit) {
                        // Room for the README, not for one series file.
                        limit = std::make_unique<FileSizeLimit>(1000);
                        return limit->is_set();
                    },
                    [] {}, "cannot write file"},
        ExportFault{"read_only_working_directory",
                    [](auto&) { return set_immutable(QDir::currentPath(), true); },
                    [] { set_immutable(QDir::currentPath(), false); },
                    "cannot write data_saved_README.txt"}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// A small tmpfs mounted on a fresh folder, made the working directory while it lives: a full
// disk for real. Needs the right to mount (root in most containers).
class SmallDisk {
public:
    explicit SmallDisk(const QString& path) : _path(QFile::encodeName(path)) {
        _mounted = ::mount("tmpfs", _path.constData(), "tmpfs", 0, "size=1m") == 0;
        _error = errno;
        if (_mounted) {
            _previous = QDir::currentPath();
            QDir::setCurrent(path);
        }
    }
    ~SmallDisk() {
        if (!_mounted) return;
        QDir::setCurrent(_previous);
        ::umount2(_path.constData(), MNT_DETACH);
    }
    bool mounted() const { return _mounted; }
    int error() const { return _error; }

private:
    QByteArray _path;
    QString _previous;
    bool _mounted = false;
    int _error = 0;
};

// Every entry of data_saved, hidden ones included.
QStringList saved_entries() {
    return QDir("data_saved")
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

struct Saver {
    const char* name;
    // Makes a large or a small save; returns the path the saver gives.
    std::function<QString(bool large)> save;
};
void PrintTo(const Saver& saver, std::ostream* out) {
    *out << saver.name;
}

class SaveOnAFullDisk : public InTemporaryDir, public ::testing::WithParamInterface<Saver> {};

}  // namespace

// A save that does not fit leaves nothing behind, gives the system's own reason (in English for
// the log, in Russian for the label) and frees the space it took: a small save right after it
// on the same disk succeeds and is the only entry.
TEST_P(SaveOnAFullDisk, LeavesNothingAndGivesTheTrueReason) {
    const QString mount_point = _dir.filePath("disk");
    ASSERT_TRUE(QDir().mkdir(mount_point));
    std::unique_ptr<FileSizeLimit> limit;
    SmallDisk disk(mount_point);
    int expected = ENOSPC;
    if (!disk.mounted()) {
        // Without the right to mount, a file size limit makes the same failure part way.
        std::printf("[ NOTE     ] tmpfs not mounted (%s): file size limit instead\n",
                    std::strerror(disk.error()));
        ASSERT_TRUE(QDir::setCurrent(mount_point));
        limit = std::make_unique<FileSizeLimit>(4096);
        ASSERT_TRUE(limit->is_set());
        expected = EFBIG;
    }
    {
        LogCapture log;
        try {
            const QString path = GetParam().save(true);
            ADD_FAILURE() << "reported saved: " << path.toStdString();
        } catch (const ExportError& error) {
            EXPECT_EQ(error.system_error(), expected) << error.what();
            EXPECT_TRUE(QString(error.what()).contains(": " + SystemReason::english(expected)))
                << error.what();
            EXPECT_EQ(log.error_lines(), QStringList{QString(error.what())});
            // The label's text: the same step, the reason in Russian.
            EXPECT_TRUE(error.russian().startsWith("не удаётся ") &&
                        error.russian().endsWith(": " + SystemReason::russian(expected)))
                << error.russian().toStdString();
        }
    }
    EXPECT_EQ(saved_entries(), QStringList{});

    const QString path = GetParam().save(false);
    EXPECT_EQ(saved_entries(), QStringList{path.section('/', 2, 2)});
}

// Each saver's large save needs more than 1 MB of disk (and files over 4 kB); its small save
// fits (an export of nothing: empty files, as specified).
INSTANTIATE_TEST_SUITE_P(
    Savers, SaveOnAFullDisk,
    ::testing::Values(Saver{"scope_export",
                            [](bool large) {
                                PlotData data(0.1);
                                if (large)
                                    data.parse_new_block(make_test_block(data.num_fields_raw, 0));
                                return data.save_current_data_to_file();
                            }},
                      Saver{"trajectory_export",
                            [](bool large) {
                                PlotData data;
                                data.plot_2d.start();
                                for (int b = 0; large && b < 20; ++b)
                                    data.parse_new_block(make_test_block(data.num_fields_raw, b));
                                return data.plot_2d.save_current_data_to_file();
                            }},
                      Saver{"scope_csv",
                            [](bool large) {
                                QVector<double> time(large ? 100000 : 10);
                                for (int k = 0; k < time.size(); ++k) time[k] = k / 20000.0;
                                return CsvWriter::write("t", "data_", QDateTime::currentDateTime(),
                                                        time, {{"y", time, {}, false}});
                            }},
                      Saver{"frequency_csv",
                            [](bool large) {
                                return FrequencyCsv::write(
                                    QDateTime::currentDateTime(),
                                    QString(large ? 2000000 : 10, QLatin1Char('1')));
                            }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SystemReason, EnglishForTheLogRussianForTheLabel) {
    struct Case {
        int error;
        const char* english;
        const char* russian;
    };
    const Case cases[] = {
        {ENOSPC, "No space left on device", "нет места на диске"},
        {EACCES, "Permission denied", "нет прав доступа"},
        {EROFS, "Read-only file system", "файловая система только для чтения"},
        {EDQUOT, "Disk quota exceeded", "превышена дисковая квота"},
        {EIO, "Input/output error", "ошибка ввода-вывода"},
        {ENOENT, "No such file or directory", "нет такого файла или папки"},
        {ENOTSUP, "Operation not supported", "операция не поддерживается"},
        {EAGAIN, "Resource temporarily unavailable", "время ожидания истекло"},
        // A reason without a Russian text of its own is still Russian, with its number.
        {ENOTUNIQ, "Name not unique on network", "системная ошибка 76"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SystemReason::english(c.error), QString::fromUtf8(c.english)) << c.error;
        EXPECT_EQ(SystemReason::russian(c.error), QString::fromUtf8(c.russian)) << c.error;
    }
    EXPECT_EQ(SystemReason::english(123456), "Unknown error 123456");
}
