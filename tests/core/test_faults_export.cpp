// Exports that meet a full disk or a read-only working directory. Tests run as root, where
// permission bits stop nothing, so each fault is made real: a README that lands on /dev/full
// (no space left), a file size limit below the size of a series file (the write fails part
// way), an immutable working directory. Each export must fail with ExportError and exactly one
// error line, and the next export, once the fault is gone, must write a complete folder. A README
// that is a link into another folder must not take the export there.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <functional>

#include "block_builder.h"
#include "export_error.h"
#include "export_writer.h"
#include "log_capture.h"
#include "plot_data.h"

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
    for (const QFileInfo& file : files) EXPECT_EQ(file.size(), file_bytes) << file.fileName().toStdString();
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
