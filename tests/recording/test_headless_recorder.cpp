#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "generator_check.h"
#include "headless_setup.h"
#include "record_generator.h"
#include "recorded_fields.h"
#include "recording_read.h"
#include "setup_writer.h"
#include "standin_process.h"

namespace {

using Clock = std::chrono::steady_clock;
const QString TIMESTAMP = QStringLiteral("Метка_времени");
constexpr int BLOCK = 2000;

QString program() {
    return QStringLiteral(OSC_PROGRAM_PATH);
}

struct Finished {
    int exit_code = -1;
    QString error_output;
};

Finished wait_finished(QProcess& process, int timeout_ms) {
    Finished finished;
    if (!process.waitForFinished(timeout_ms)) {
        process.kill();
        process.waitForFinished(5000);
        ADD_FAILURE() << "the program did not end in time";
    }
    finished.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    finished.error_output = QString::fromLocal8Bit(process.readAllStandardError());
    return finished;
}

Finished run(const QString& executable, const QStringList& arguments, int timeout_ms) {
    QProcess process;
    process.start(executable, arguments);
    if (!process.waitForStarted(5000)) return {};
    return wait_finished(process, timeout_ms);
}

// What h5py reads of a file.
QJsonObject h5py_read(const QString& path, bool swmr) {
    QStringList arguments{QStringLiteral(OSC_RECORDING_TEST_DIR "/read_recording.py"), path};
    if (swmr) arguments << QStringLiteral("swmr");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), arguments);
    python.waitForFinished(60000);
    const QByteArray output = python.readAllStandardOutput();
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(output).object();
}

QStringList recordings(const QString& folder) {
    const QDir dir(folder);
    QStringList paths;
    for (const QString& name : dir.entryList({QStringLiteral("*.h5")}, QDir::Files, QDir::Name))
        paths << dir.filePath(name);
    return paths;
}

struct BadLine {
    QStringList arguments;
    const char* reason;
};

// A bad command line ends with exit 2 and its reason, and records nothing.
TEST(HeadlessRecorder, BadCommandLines) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ::Setup setup;
    setup.scope = ::Setup::Scope{};
    setup.scope->channels = 1;
    setup.scope->display_time_s = 0.5;
    setup.scope->trigger.mode = ControlChoices::TRIGGER_MODES.first();
    setup.scope->trigger.condition = ControlChoices::TRIGGER_CONDITIONS.first();
    setup.scope->trigger.reference = ControlChoices::NO_REFERENCE;
    const QString bad_value = dir.filePath(QStringLiteral("bad.json"));
    SetupWriter::write(setup, bad_value);
    QFile bad_file(bad_value);
    ASSERT_TRUE(bad_file.open(QIODevice::ReadWrite));
    const QByteArray bytes = bad_file.readAll().replace("\"channels\": 1", "\"channels\": 9");
    bad_file.resize(0);
    bad_file.write(bytes);
    bad_file.close();
    const QString no_scope = dir.filePath(QStringLiteral("no_scope.json"));
    SetupWriter::write(::Setup(), no_scope);
    const QString folder = dir.filePath(QStringLiteral("rec"));
    const QStringList base{"--record", folder, "--connect", "127.0.0.1:50602"};
    const BadLine lines[] = {
        {{"--record", folder}, "--record needs --connect <ipv4>:<port>."},
        {base + QStringList{"--open", dir.path()}, "it opens no folder or file"},
        {base + QStringList{dir.path()}, "it opens no folder or file"},
        {base + QStringList{"--record-fields", "scope"}, "--record-fields scope needs --setup"},
        {base + QStringList{"--record-mode", "event"}, "--record-mode event needs --setup"},
        {base + QStringList{"--record-mode", "sometimes"}, "expected continuous or event"},
        {base + QStringList{"--record-fields", "some"}, "expected all or scope"},
        {base + QStringList{"--record-minutes", "-1"}, "expected a number of minutes"},
        {base + QStringList{"--record-split-minutes", "x"}, "expected a number of minutes"},
        {{"--record", folder, "--connect", "localhost:50602"}, "expected <ipv4>:<port>"},
        {{"--record", folder, "--connect", "127.0.0.1:65536"}, "expected <ipv4>:<port>"},
        {{"--record"}, "Missing value after '--record'."},
        {base + QStringList{"--bogus"}, "Unknown option 'bogus'."},
        {base + QStringList{"--record-mode", "event", "--setup", dir.filePath("missing.json")},
         "missing.json\": cannot read"},
        {base + QStringList{"--setup", bad_value}, "scope.channels: 9 is outside 1 to 8"},
        {base + QStringList{"--record-fields", "scope", "--setup", no_scope},
         "the set-up has no \"scope\" part"},
    };
    for (const BadLine& line : lines) {
        SCOPED_TRACE(line.arguments.join(' ').toStdString());
        const Finished finished = run(program(), line.arguments, 20000);
        EXPECT_EQ(finished.exit_code, 2);
        EXPECT_TRUE(finished.error_output.contains(QString::fromUtf8(line.reason)))
            << finished.error_output.toStdString();
        EXPECT_FALSE(QDir(folder).exists());
    }
}

// Help needs no controller, no folder and no display.
TEST(HeadlessRecorder, Help) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(environment);
    process.start(program(), {"--record", "--help"});
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitCode(), 0);
    const QString help = QString::fromLocal8Bit(process.readAllStandardOutput());
    for (const char* option : {"--record-fields", "--record-mode", "--record-minutes",
                               "--record-split-minutes", "--setup", "--record-min-free-mb"})
        EXPECT_TRUE(help.contains(QLatin1String(option))) << option;
}

// A folder that cannot be made: exit 3 with the reason.
TEST(HeadlessRecorder, FolderThatCannotBeMade) {
    QTemporaryDir dir;
    QFile in_the_way(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(in_the_way.open(QIODevice::WriteOnly));
    in_the_way.close();
    const Finished finished = run(
        program(), {"--record", in_the_way.fileName() + "/rec", "--connect", "127.0.0.1:9"}, 20000);
    EXPECT_EQ(finished.exit_code, 3);
    EXPECT_TRUE(finished.error_output.contains(QStringLiteral("Recording: cannot make folder")))
        << finished.error_output.toStdString();
}

// Recording at the stream's own pace for over 10 s: a progress line, then SIGINT ends it with
// exit 0 and a clean file that h5py reads, every record as sent.
TEST(HeadlessRecorder, SigintEndsWithACleanFile) {
    StandinProcess standin;
    ASSERT_GT(standin.port(), 0);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("rec"));
    QProcess recorder;
    recorder.start(program(), {"--record", folder, "--connect",
                               QStringLiteral("127.0.0.1:%1").arg(standin.port())});
    ASSERT_TRUE(recorder.waitForStarted(5000));
    QString output;
    static const QRegularExpression LINE(
        QStringLiteral(R"(^recording 00:00:1\d, \d+\.\d MB, \d+\.\d MB/s, events 0, gaps 0$)"),
        QRegularExpression::MultilineOption);
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!LINE.match(output).hasMatch() && Clock::now() < deadline) {
        recorder.waitForReadyRead(500);
        output += QString::fromLocal8Bit(recorder.readAllStandardError());
    }
    EXPECT_TRUE(LINE.match(output).hasMatch()) << output.toStdString();
    ::kill(static_cast<pid_t>(recorder.processId()), SIGINT);
    const Finished finished = wait_finished(recorder, 60000);
    EXPECT_EQ(finished.exit_code, 0) << (output + finished.error_output).toStdString();

    const QStringList paths = recordings(folder);
    ASSERT_EQ(paths.size(), 1);
    const QJsonObject read = h5py_read(paths[0], false);
    EXPECT_EQ(read["closed_cleanly"].toInt(), 1);
    EXPECT_EQ(read["fields"].toInt(), 205);
    EXPECT_EQ(read["shortest"].toInt(), read["longest"].toInt());
    EXPECT_EQ(read["first"].toInt(), 0);
    EXPECT_TRUE(read["contiguous"].toBool());
    EXPECT_GE(read["seconds"].toDouble(), 9.0);
    EXPECT_EQ(GeneratorCheck::mismatches(RecordingRead(paths[0])), 0);
}

// Every connection is cut inside a record after three blocks; the recorder reconnects, the
// incomplete block is not in the file, each new connection's first record is a "connection"
// event, and the time limit ends the recording with exit 0.
TEST(HeadlessRecorder, CutInsideARecordAndReconnection) {
    const int record_bytes = 104 * 4;
    const int cut = 3 * BLOCK * record_bytes + 2 * record_bytes + 168;
    StandinProcess standin(
        {"--cut-at", QString::number(cut), "--continue-counter", "--rate-multiple", "4"});
    ASSERT_GT(standin.port(), 0);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("rec"));
    const Finished finished =
        run(program(),
            {"--record", folder, "--connect", QStringLiteral("127.0.0.1:%1").arg(standin.port()),
             "--record-minutes", "0.07"},
            60000);
    EXPECT_EQ(finished.exit_code, 0) << finished.error_output.toStdString();
    const QStringList paths = recordings(folder);
    ASSERT_EQ(paths.size(), 1);
    const RecordingRead file(paths[0]);
    const std::vector<std::int32_t> stamps = file.field(TIMESTAMP);
    const std::vector<RecordingEvent> events = file.events();
    ASSERT_GE(events.size(), 2u);
    ASSERT_EQ(stamps.size() % (3 * BLOCK), 0u);
    EXPECT_EQ(events.size(), stamps.size() / (3 * BLOCK) - 1);
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].kind, RecordingEventKind::CONNECTION);
        const auto at = static_cast<size_t>(events[i].sample);
        ASSERT_EQ(at, (i + 1) * 3 * BLOCK);
        // Dropped: the two whole records and the cut one after the last whole block, then the
        // stand-in's gap between connections.
        EXPECT_EQ(stamps[at] - stamps[at - 1] - 1, 3 + 1000);
    }
    EXPECT_EQ(GeneratorCheck::mismatches(file), 0);
}

// A set-up whose scope shows three channels: two ticked and bound (one field twice), one ticked
// but unbound; a fourth ticked past the channel count. Its trigger: the time stamp rising
// through `level`, less nothing.
::Setup scope_setup(qint64 level) {
    ::Setup setup;
    ::Setup::Scope scope;
    scope.channels = 4;
    scope.rows[0] = {true, QStringLiteral("Позиция / Ось 1"), 1};
    scope.rows[1] = {false, QStringLiteral("Скорость / Ось 1"), 1};
    scope.rows[2] = {true, QStringLiteral("DOUT 3"), 1};
    scope.rows[3] = {true, QStringLiteral("Позиция / Ось 1"), 1};
    scope.rows[4] = {true, QStringLiteral("Скорость / Ось 2"), 1};
    scope.display_time_s = 0.5;
    scope.trigger = {ControlChoices::TRIGGER_MODES.first(),
                     QStringLiteral("Метка времени"),
                     QStringLiteral("Фронт"),
                     ControlChoices::NO_REFERENCE,
                     level,
                     20};
    setup.scope = scope;
    setup.recorder = ::Setup::Recorder{};
    setup.recorder->before_s = 0.05;
    setup.recorder->after_s = 0.1;
    return setup;
}

// Records from a stand-in of its own, with `setup` as --setup and `arguments` besides, for
// `minutes`, into `dir`; the files made, after an exit 0.
QStringList record_with_setup(const QTemporaryDir& dir, const ::Setup& setup,
                              const QStringList& arguments, double minutes) {
    StandinProcess standin;
    EXPECT_GT(standin.port(), 0);
    const QString file = dir.filePath(QStringLiteral("setup.json"));
    SetupWriter::write(setup, file);
    const QString folder = dir.filePath(QStringLiteral("rec"));
    const Finished finished =
        run(program(),
            QStringList{"--record", folder, "--connect",
                        QStringLiteral("127.0.0.1:%1").arg(standin.port()), "--setup", file,
                        "--record-minutes", QString::number(minutes)} +
                arguments,
            60000);
    EXPECT_EQ(finished.exit_code, 0) << finished.error_output.toStdString();
    return recordings(folder);
}

TEST(HeadlessSetup, TakesTheTickedChannelsTheTriggerAndTheSecondsAroundIt) {
    ::Setup setup = scope_setup(-5);
    setup.scope->trigger.condition = QStringLiteral("Выход за ±уровень");
    setup.scope->trigger.reference = QStringLiteral("Позиция REF / Ось 2");
    const OutputStreamerStructure layout;
    const HeadlessSetup taken = HeadlessSetup::from(setup);
    EXPECT_EQ(taken.scope_fields, (std::vector<int>{layout.parse_field_name("Позиция / Ось 1"),
                                                    layout.parse_field_name("DOUT 3")}));
    EXPECT_EQ(taken.trigger.source, layout.parse_field_name("Метка времени"));
    EXPECT_EQ(taken.trigger.reference, layout.parse_field_name("Позиция REF / Ось 2"));
    EXPECT_EQ(taken.trigger.condition, TriggerCondition::Outside);
    EXPECT_EQ(taken.trigger.level, -5);
    EXPECT_EQ(taken.before_s, 0.05);
    EXPECT_EQ(taken.after_s, 0.1);
    setup.scope->trigger.field.reset();
    setup.scope->trigger.reference = ControlChoices::NO_REFERENCE;
    EXPECT_EQ(HeadlessSetup::from(setup).trigger.source, -1);
    EXPECT_EQ(HeadlessSetup::from(setup).trigger.reference, -1);
}

// --record-fields scope records the time stamp and the set-up's ticked, bound channels below its
// channel count, each field once, every sample as sent.
TEST(HeadlessRecorder, ScopeFieldsComeFromTheSetup) {
    QTemporaryDir dir;
    const QStringList paths =
        record_with_setup(dir, scope_setup(0), {"--record-fields", "scope"}, 0.02);
    ASSERT_EQ(paths.size(), 1);
    const RecordingRead file(paths[0]);
    const OutputStreamerStructure layout;
    const RecordedFields expected(
        layout, false,
        {layout.parse_field_name("Позиция / Ось 1"), layout.parse_field_name("DOUT 3")});
    QStringList names;
    for (int slot = 0; slot < expected.count(); ++slot) names << expected.dataset_name(slot);
    QStringList members = file.members(QStringLiteral("/fields"));
    names.sort();
    members.sort();
    EXPECT_EQ(members, names);
    EXPECT_EQ(names.size(), 3);
    EXPECT_GT(file.field_length(TIMESTAMP), 0);
    EXPECT_EQ(GeneratorCheck::mismatches(file), 0);
}

// --record-mode event takes the set-up's trigger and its recorder part's seconds: the time stamp
// rising through 30000 makes one file whose trigger record, 0.05 s in, holds that stamp.
TEST(HeadlessRecorder, EventModeTakesTheSetupsTrigger) {
    QTemporaryDir dir;
    constexpr qint64 LEVEL = 30000;
    const QStringList paths =
        record_with_setup(dir, scope_setup(LEVEL), {"--record-mode", "event"}, 0.06);
    ASSERT_EQ(paths.size(), 1);
    const RecordingRead file(paths[0]);
    EXPECT_EQ(file.text_attribute(QStringLiteral("/"), "mode"), QStringLiteral("event"));
    EXPECT_EQ(file.number_attribute(QStringLiteral("/"), "trigger_sample"), 1000);
    const std::vector<std::int32_t> stamps = file.field(TIMESTAMP);
    ASSERT_EQ(stamps.size(), 3000u);
    EXPECT_EQ(stamps[1000], LEVEL);
    EXPECT_EQ(file.members(QStringLiteral("/fields")).size(), 205);
    EXPECT_EQ(GeneratorCheck::mismatches(file), 0);
}

// A stand-in of our own that keeps the time at which each record was sent.
class PacedServer {
public:
    PacedServer() {
        _listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(_listen, 1);
        socklen_t size = sizeof address;
        ::getsockname(_listen, reinterpret_cast<sockaddr*>(&address), &size);
        _port = ntohs(address.sin_port);
        _thread = std::thread([this] { _serve(); });
    }
    ~PacedServer() {
        _stop = true;
        ::shutdown(_listen, SHUT_RDWR);
        _thread.join();
        ::close(_listen);
    }
    int port() const { return _port; }
    // Records sent by `time`.
    std::uint64_t sent_by(Clock::time_point time) const {
        std::lock_guard<std::mutex> lock(_mutex);
        std::uint64_t sent = 0;
        for (const auto& [when, count] : _log)
            if (when <= time) sent = count;
        return sent;
    }
    bool sending() const { return _sent > 0; }

private:
    void _serve() {
        const int fd = ::accept4(_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        RecordGenerator generator;
        std::vector<char> bytes;
        const auto start = Clock::now();
        const int slice = 200;  // 10 ms of records
        while (!_stop) {
            const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
            if (_sent + slice > elapsed * RecordGenerator::RECORDS_PER_SECOND) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            bytes.resize(slice * generator.record_bytes());
            generator.generate(slice, bytes.data());
            if (::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != ssize_t(bytes.size()))
                break;
            _sent += slice;
            std::lock_guard<std::mutex> lock(_mutex);
            _log.emplace_back(Clock::now(), _sent.load());
        }
        ::close(fd);
    }

    int _listen = -1;
    int _port = 0;
    std::atomic<bool> _stop{false};
    std::atomic<std::uint64_t> _sent{0};
    mutable std::mutex _mutex;
    std::vector<std::pair<Clock::time_point, std::uint64_t>> _log;
    std::thread _thread;
};

// SIGKILL in the middle of a recording: the file opens in h5py as a single-writer reader and
// holds every record sent up to 2 s before the kill, each as sent.
TEST(HeadlessRecorder, SigkillLeavesEveryRecordButTheLastTwoSeconds) {
    PacedServer server;
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("rec"));
    QProcess recorder;
    recorder.start(program(), {"--record", folder, "--connect",
                               QStringLiteral("127.0.0.1:%1").arg(server.port())});
    ASSERT_TRUE(recorder.waitForStarted(5000));
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!server.sending() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(server.sending());
    // Not on a second's edge: the kill may fall anywhere in a chunk.
    std::this_thread::sleep_for(std::chrono::milliseconds(5370));
    const auto killed = Clock::now();
    ::kill(static_cast<pid_t>(recorder.processId()), SIGKILL);
    recorder.waitForFinished(10000);
#if defined(__SANITIZE_THREAD__)
    // Records up to 2 s before the kill are promised only while the writer keeps up with the
    // stream, which ThreadSanitizer's slowdown does not let it do on a busy machine: there, the
    // file need only hold its first flushed second, every record as sent.
    const std::uint64_t promised = RecordGenerator::RECORDS_PER_SECOND;
#else
    const std::uint64_t promised = server.sent_by(killed - std::chrono::seconds(2));
#endif
    ASSERT_GT(promised, 0u);

    const QStringList paths = recordings(folder);
    ASSERT_EQ(paths.size(), 1);
    const QJsonObject read = h5py_read(paths[0], true);
    EXPECT_EQ(read["closed_cleanly"].toInt(), 0);
    EXPECT_EQ(read["first"].toInt(), 0);
    EXPECT_TRUE(read["contiguous"].toBool());
    EXPECT_GE(static_cast<std::uint64_t>(read["shortest"].toInt()), promised);
    const RecordingRead file(paths[0], true);
    EXPECT_GE(static_cast<std::uint64_t>(file.field_length(TIMESTAMP)), promised);
    // A kill inside a second's writes may leave some fields a chunk longer than others: a reader
    // takes every field up to the shortest.
    EXPECT_EQ(GeneratorCheck::mismatches(file, 0, read["shortest"].toInt()), 0);
}

// Whether a small tmpfs can be mounted in a mount namespace of its own here.
bool can_mount_tmpfs(const QString& at) {
    return run(QStringLiteral("unshare"),
               {"-m", "sh", "-c", "mount -t tmpfs -o size=1m tmpfs \"$0\" && umount \"$0\"", at},
               10000)
               .exit_code == 0;
}

// A write error (a small tmpfs filling up, or where none can be mounted, the file-size limit):
// exit 3 with the reason, and the file readable up to the failure.
TEST(HeadlessRecorder, WriteErrorExits3) {
    StandinProcess standin({"--rate-multiple", "4"});
    ASSERT_GT(standin.port(), 0);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("rec"));
    const QString kept = dir.filePath(QStringLiteral("kept"));
    ASSERT_TRUE(QDir().mkpath(folder) && QDir().mkpath(kept));
    const QString target = QStringLiteral("127.0.0.1:%1").arg(standin.port());
    const bool tmpfs = can_mount_tmpfs(folder);
    // The script keeps a copy of the file: a tmpfs of its own namespace goes with it.
    const QString script = tmpfs ? QStringLiteral(
                                       "mount -t tmpfs -o size=30m tmpfs \"$0\" || exit 97; "
                                       "\"$1\" --record \"$0\" --connect \"$2\" "
                                       "--record-min-free-mb 0; rc=$?; cp \"$0\"/*.h5 \"$3\"/; "
                                       "exit $rc")
                                 : QStringLiteral(
                                       "ulimit -f 30000; \"$1\" --record \"$0\" --connect \"$2\" "
                                       "--record-min-free-mb 0; rc=$?; cp \"$0\"/*.h5 \"$3\"/; "
                                       "exit $rc");
    QStringList arguments{"-c", script, folder, program(), target, kept};
    if (tmpfs) arguments = QStringList{"-m", "bash"} + arguments;
    const Finished finished =
        run(tmpfs ? QStringLiteral("unshare") : QStringLiteral("bash"), arguments, 120000);
    EXPECT_EQ(finished.exit_code, 3) << finished.error_output.toStdString();
    const QString reason =
        tmpfs ? QStringLiteral("No space left on device") : QStringLiteral("File too large");
    EXPECT_TRUE(finished.error_output.contains(QStringLiteral("Recording: ")) &&
                finished.error_output.contains(reason))
        << finished.error_output.toStdString();
    // What the last flush made durable, as the program reports it at its end.
    const auto durable = QRegularExpression(QStringLiteral(R"(, (\d+) records of it on disk$)"),
                                            QRegularExpression::MultilineOption)
                             .match(finished.error_output);
    ASSERT_TRUE(durable.hasMatch());
    const std::int64_t records = durable.captured(1).toLongLong();
    EXPECT_GE(records, 20000);
    const QStringList paths = recordings(kept);
    ASSERT_EQ(paths.size(), 1);
    const RecordingRead file(paths[0], true);
    ASSERT_TRUE(file.is_open());
    EXPECT_GE(file.field_length(TIMESTAMP), records);
    EXPECT_EQ(GeneratorCheck::mismatches(file, 0, records), 0);
}

}  // namespace
