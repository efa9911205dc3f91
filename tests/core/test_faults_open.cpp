// Export folders that would hang, exhaust or fool the reader: FIFOs, devices and sockets under an
// export's file names, sparse files far longer than the program can show, too little memory, and
// a folder whose name is not valid UTF-8. Each is refused with its reason, or opens, and never
// blocks: the reader runs on a worker here and a reader still waiting after the deadline fails
// the test (its FIFOs are then opened for writing, which releases it).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>

#include "block_builder.h"
#include "capture_limits.h"
#include "export_reader.h"
#include "log_capture.h"
#include "open_error.h"
#include "plot_data.h"

namespace {

constexpr int L = PlotData::SEGMENT_LENGTH;
constexpr int DEADLINE_MS = 20000;

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// Files of `samples` zero samples, sparse: no disk space and no time to make.
void write_sparse(const QDir& dir, const QStringList& names, qint64 samples) {
    for (const QString& name : names) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        ASSERT_TRUE(file.resize(samples * 4)) << name.toStdString();
    }
}

// A Unix socket bound at `path`; the descriptor is closed by the caller.
int bind_socket(const QByteArray& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= static_cast<int>(sizeof(address.sun_path))) return -1;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

class OpenFaults : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(_dir.isValid()); }
    void TearDown() override {
        for (int fd : _sockets) ::close(fd);
    }

    QDir folder(const QString& name) {
        EXPECT_TRUE(QDir(_dir.path()).mkpath(name));
        return QDir(_dir.filePath(name));
    }

    // Reads on a worker with a deadline; a reader blocked on a FIFO is released afterwards.
    ExportReader::Outcome read_within(const QDir& folder, qint64* elapsed_ms = nullptr) {
        QElapsedTimer timer;
        timer.start();
        const QByteArray path = native(folder.path());
        auto future =
            std::async(std::launch::async, [path] { return ExportReader::try_read(path); });
        if (future.wait_for(std::chrono::milliseconds(DEADLINE_MS)) != std::future_status::ready) {
            ADD_FAILURE() << "the reader was still waiting after " << DEADLINE_MS << " ms";
            for (const QString& fifo : _fifos) {
                const int fd = ::open(native(fifo).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) ::close(fd);
            }
        }
        ExportReader::Outcome outcome = future.get();
        if (elapsed_ms != nullptr) *elapsed_ms = timer.elapsed();
        return outcome;
    }

    QTemporaryDir _dir;
    QStringList _fifos;
    std::vector<int> _sockets;
};

}  // namespace

// Under an export's file name only a regular file counts (a link to one too); anything else is
// refused by its kind, and under any other name it is ignored, never opened.
TEST_F(OpenFaults, OnlyRegularFilesCountAndNothingElseIsOpened) {
    const QStringList scope = ExportReader::scope_file_names();
    struct Case {
        const char* what;
        // Makes the entry at the path; false when this machine cannot.
        std::function<bool(const QString&)> make;
        QString reason;  // empty: the export opens
        QString russian;
    };
    const Case cases[] = {
        {"FIFO",
         [&](const QString& p) {
             _fifos.append(p);
             return ::mkfifo(native(p).constData(), 0644) == 0;
         },
         "is a FIFO, not a regular file", "— именованный канал (FIFO), а не обычный файл"},
        {"device",
         [](const QString& p) {
             return ::mknod(native(p).constData(), S_IFCHR | 0644, makedev(1, 5)) == 0;
         },
         "is a device, not a regular file", "— устройство, а не обычный файл"},
        {"socket",
         [&](const QString& p) {
             const int fd = bind_socket(native(p));
             if (fd >= 0) _sockets.push_back(fd);
             return fd >= 0;
         },
         "is a socket, not a regular file", "— сокет, а не обычный файл"},
        {"folder", [](const QString& p) { return QDir().mkdir(p); }, "is a folder",
         "— папка, а не обычный файл"},
        {"link to a FIFO",
         [&](const QString& p) {
             const QString target = p + ".fifo";
             _fifos.append(target);
             return ::mkfifo(native(target).constData(), 0644) == 0 && QFile::link(target, p);
         },
         "is a FIFO, not a regular file", "— именованный канал (FIFO), а не обычный файл"},
        {"link to a regular file",
         [](const QString& p) {
             QFile target(p + ".real");
             return target.open(QIODevice::WriteOnly) && target.resize(L * 4) &&
                    QFile::link(p + ".real", p);
         },
         "", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        for (const bool export_name : {true, false}) {
            const QDir dir = folder(QStringLiteral("case_%1").arg(++n));
            write_sparse(dir, export_name ? QStringList(scope.mid(1)) : scope, L);
            const QString name = export_name ? scope[0] : QStringLiteral("notes.dat");
            if (!c.make(dir.filePath(name))) {
                // Only a device node may be out of reach (no CAP_MKNOD); the rest always can.
                if (QString(c.what) != "device")
                    ADD_FAILURE() << c.what << ": cannot make it (" << std::strerror(errno) << ")";
                else
                    std::printf("[ SKIPPED  ] device case: mknod refused: %s\n",
                                std::strerror(errno));
                continue;
            }
            LogCapture log;
            const ExportReader::Outcome outcome = read_within(dir);
            const bool refused = export_name && !c.reason.isEmpty();
            EXPECT_EQ(outcome.opened.has_value(), !refused)
                << c.what << (export_name ? " as an export's file: " : " beside an export: ")
                << outcome.reason.toStdString();
            if (refused) {
                EXPECT_TRUE(outcome.reason.contains(dir.filePath(name) + " " + c.reason))
                    << c.what << ": " << outcome.reason.toStdString();
                EXPECT_EQ(log.error_lines().value(0), outcome.reason) << c.what;
                EXPECT_EQ(outcome.russian, dir.filePath(name) + " " + c.russian) << c.what;
            } else if (outcome.opened) {
                EXPECT_EQ(outcome.opened->length, L) << c.what;
            }
        }
    }
}

// Longer than the program can show: refused by its length before any memory is taken for it
// (sparse files of 2 GB each would otherwise be read whole). The longest that can be shown opens.
TEST_F(OpenFaults, ExportsLongerThanTheProgramShowsAreRefusedByTheirLength) {
    const QStringList scope = ExportReader::scope_file_names();
    const QStringList two_axes =
        ExportReader::axis_file_names(1) + ExportReader::axis_file_names(2);
    const int longest_frame = CaptureLimits::LONGEST_FRAME_SAMPLES;
    const int longest_capture = CaptureLimits::LONGEST_CAPTURE_SAMPLES;
    struct Case {
        QStringList names;
        qint64 samples;
        QString reason;  // empty: opens
    };
    const Case cases[] = {
        {scope, longest_frame, ""},
        {scope, longest_frame + L,
         QString("files of %1 samples are longer than the %2 samples a scope export can have")
             .arg(longest_frame + L)
             .arg(longest_frame)},
        {scope, 10 * 1000 * 1000 / 4, "files of 2500000 samples are longer than the 200000"},
        {ExportReader::axis_file_names(3), longest_capture, ""},
        {two_axes, longest_capture + 1,
         QString("files of %1 samples are longer than the %2 samples a trajectory export")
             .arg(longest_capture + 1)
             .arg(longest_capture)},
        {two_axes, 2147483644 / 4, "files of 536870911 samples are longer than the"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QDir dir = folder(QStringLiteral("size_%1").arg(++n));
        write_sparse(dir, c.names, c.samples);
        LogCapture log;
        qint64 elapsed = 0;
        const ExportReader::Outcome outcome = read_within(dir, &elapsed);
        if (c.reason.isEmpty()) {
            ASSERT_TRUE(outcome.opened.has_value()) << n << ": " << outcome.reason.toStdString();
            EXPECT_EQ(outcome.opened->length, c.samples) << n;
            continue;
        }
        EXPECT_FALSE(outcome.opened.has_value()) << n;
        EXPECT_TRUE(outcome.reason.contains(c.reason)) << n << ": " << outcome.reason.toStdString();
        // Refused from the sizes alone: no file is read.
        EXPECT_LT(elapsed, 2000) << n;
    }
}

// Not enough memory for an export that may be shown is a refused open with its reason, never an
// abort. The address space is limited for the read; sanitizers reserve far more than any limit.
TEST_F(OpenFaults, MemoryRunningOutIsARefusedOpen) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit under an address-space limit";
#else
    const QDir dir = folder("memory");
    write_sparse(dir, ExportReader::scope_file_names(), CaptureLimits::LONGEST_FRAME_SAMPLES);
    // The process as it is now, and 64 MB more: far less than the 164 MB the export needs.
    QFile status("/proc/self/statm");
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    const qint64 pages = status.readAll().split(' ').value(0).toLongLong();
    ASSERT_GT(pages, 0);
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &previous), 0);
    const rlim_t room = static_cast<rlim_t>(pages * ::sysconf(_SC_PAGESIZE)) + (64u << 20);
    const rlimit limited{room, previous.rlim_max};
    if (::setrlimit(RLIMIT_AS, &limited) != 0) GTEST_SKIP() << "cannot limit the address space";
    LogCapture log;
    const ExportReader::Outcome outcome = ExportReader::try_read(native(dir.path()));
    ::setrlimit(RLIMIT_AS, &previous);
    EXPECT_FALSE(outcome.opened.has_value());
    EXPECT_TRUE(outcome.reason.contains("not enough memory to read the export in " + dir.path()))
        << outcome.reason.toStdString();
    EXPECT_EQ(outcome.system_error, ENOMEM);
#endif
}

// A folder whose name is not valid UTF-8 opens by its path's bytes; the same path through a
// QString has lost those bytes, and the reason says so.
TEST_F(OpenFaults, AFolderNamedInBytesThatAreNotUtf8Opens) {
    PlotData data;
    data.plot_2d.change_2d_x_axis(2);
    data.plot_2d.change_2d_y_axis(3);
    data.plot_2d.start();
    data.parse_new_block(make_test_block(data.num_fields_raw, 0));
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(_dir.path()));
    const QString saved = _dir.path() + data.plot_2d.save_current_data_to_file();
    QDir::setCurrent(previous);

    const QByteArray bytes = native(_dir.path()) + "/export_\xff\xfe_\xd0";
    ASSERT_EQ(::rename(native(saved).constData(), bytes.constData()), 0) << std::strerror(errno);
    const ExportReader::Opened opened = ExportReader::read_native(bytes);
    EXPECT_EQ(opened.axis_x, 2);
    EXPECT_EQ(opened.axis_y, 3);
    ASSERT_EQ(opened.series.size(), data.plot_2d.data_2d.size());
    for (size_t s = 0; s < opened.series.size(); ++s)
        EXPECT_EQ(opened.series[s], data.plot_2d.data_2d[s]) << s;

    LogCapture log;
    const ExportReader::Outcome lost = ExportReader::try_read(native(QFile::decodeName(bytes)));
    EXPECT_FALSE(lost.opened.has_value());
    EXPECT_TRUE(lost.reason.contains("the folder's name is not valid UTF-8"))
        << lost.reason.toStdString();

    // QTemporaryDir cannot name this folder either: it is removed by its bytes.
    for (const QString& name : ExportReader::axis_file_names(2) + ExportReader::axis_file_names(3))
        ::unlink((bytes + '/' + native(name)).constData());
    EXPECT_EQ(::rmdir(bytes.constData()), 0) << std::strerror(errno);
}

// Every refusal gives the same facts twice: in English for the log, in Russian for the label.
TEST_F(OpenFaults, EveryReasonHasItsRussianText) {
    const QStringList scope = ExportReader::scope_file_names();
    const QStringList axis = ExportReader::axis_file_names(1);
    struct Case {
        const char* name;
        std::function<void(const QDir&)> make;
        QString english;  // what follows the folder's path, or the whole reason's end
        QString russian;
    };
    const Case cases[] = {
        {"missing", [](const QDir&) {}, " is not an export: 205 of 205 files missing: ",
         " — не выгрузка: нет 205 из 205 файлов: "},
        {"empty", [&](const QDir& d) { write_sparse(d, scope, 0); }, "the export in ",
         "выгрузка в "},
        {"unequal",
         [&](const QDir& d) {
             write_sparse(d, axis.mid(0, 3), L);
             write_sparse(d, axis.mid(3), 2 * L);
         },
         QStringLiteral("has %1 samples, %2 has %3").arg(L).arg(axis[3]).arg(2 * L),
         QStringLiteral("отсчётов, в %1 — %2").arg(axis[3]).arg(2 * L)},
        {"odd bytes",
         [&](const QDir& d) {
             write_sparse(d, scope, L);
             QFile odd(d.filePath(scope[7]));
             ASSERT_TRUE(odd.open(QIODevice::Append));
             odd.write("x");
         },
         QStringLiteral("%1 bytes, not a multiple of 4").arg(L * 4 + 1),
         QStringLiteral("%1 байт, не кратно 4").arg(L * 4 + 1)},
        {"too long",
         [&](const QDir& d) { write_sparse(d, scope, CaptureLimits::LONGEST_FRAME_SAMPLES + L); },
         QStringLiteral("longer than the %1 samples a scope export can have")
             .arg(CaptureLimits::LONGEST_FRAME_SAMPLES),
         QStringLiteral("длиннее %1 отсчётов, которые может иметь выгрузка осциллографа")
             .arg(CaptureLimits::LONGEST_FRAME_SAMPLES)},
    };
    for (const Case& c : cases) {
        const QDir dir = folder(c.name);
        c.make(dir);
        const ExportReader::Outcome outcome = read_within(dir);
        ASSERT_FALSE(outcome.opened) << c.name;
        EXPECT_TRUE(outcome.reason.startsWith("Open failed: ") &&
                    outcome.reason.contains(c.english))
            << c.name << ": " << outcome.reason.toStdString();
        EXPECT_TRUE(outcome.russian.contains(c.russian))
            << c.name << ": " << outcome.russian.toStdString();
        // No English inside the Russian text (file names aside): no Latin word of 3 letters.
        QString words = QString(outcome.russian).remove(dir.path());
        for (const QString& name : scope + axis) words.remove(name);
        EXPECT_FALSE(words.contains(QRegularExpression("[A-Za-z]{3,}")))
            << c.name << ": " << outcome.russian.toStdString();
    }
    // A path that is not a folder.
    const ExportReader::Outcome file = ExportReader::try_read(native(_dir.filePath("none")));
    EXPECT_EQ(file.russian, _dir.filePath("none") + " — не папка");
}
