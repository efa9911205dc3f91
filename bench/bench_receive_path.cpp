// Headroom of the whole receive path: stand-in streamer -> ScopeClient receive loop -> block
// hand-off -> PlotData::parse_new_block, measured in records absorbed per second and as a
// multiple of the controller's real 20000 records a second.

#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <atomic>
#include <memory>
#include <stdexcept>

#include "plot_data.h"
#include "process_thread.h"
#include "record_generator.h"
#include "scope_client.h"

namespace {
const QString LOCALHOST = QStringLiteral("127.0.0.1");
constexpr int START_TIMEOUT_MS = 5000;
// The window's timer tick: it looks for a ready block this often.
constexpr unsigned long TICK_US = 1000;

// The stand-in streamer process, the client with its receive loop on a worker, and a frame
// buffer to parse into: everything between the socket and the frames.
class ReceivePath {
public:
    explicit ReceivePath(const QStringList& standin_arguments) {
        _standin.setStandardErrorFile(QProcess::nullDevice());
        _standin.start(QStringLiteral(OSC_STANDIN_PATH),
                       QStringList{"--port", "0"} + standin_arguments);
        if (!_standin.waitForStarted(START_TIMEOUT_MS))
            throw std::runtime_error("stand-in did not start");
        while (!_standin.canReadLine() && _standin.waitForReadyRead(START_TIMEOUT_MS)) {
        }
        const auto match = QRegularExpression(R"(127\.0\.0\.1:(\d+))")
                               .match(QString::fromLatin1(_standin.readLine()));
        if (!match.hasMatch()) throw std::runtime_error("stand-in did not listen");
        const int port = match.captured(1).toInt();

        _client = std::make_shared<ScopeClient>(LOCALHOST, _data.num_fields_raw,
                                                PlotData::SEGMENT_LENGTH, port);
        _client->connect_to_server(LOCALHOST, port);
        _client_worker.start();
        _client_worker.add_task(&OSClient::work, _client);
        _process_worker.start();
    }

    ~ReceivePath() {
        _client->abort_receive();
        _client_worker.stop_thread();
        _client_worker.wait();
        _process_worker.stop_thread();
        _process_worker.wait();
        _standin.terminate();
        if (!_standin.waitForFinished(START_TIMEOUT_MS)) _standin.kill();
    }

    // Waits for the next block and queues its parse on the process worker, as the window's
    // timer tick does.
    bool absorb_block(int timeout_ms = START_TIMEOUT_MS) {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            if (auto block = _client->get_ready_bytes()) {
                ++_taken;
                _process_worker.add_task([this, block = *block] {
                    _data.parse_new_block(block);
                    ++_parsed;
                });
                return true;
            }
            if (timer.elapsed() > timeout_ms) return false;
            QThread::usleep(TICK_US);
        }
    }

    long parse_backlog() const { return _taken - _parsed; }

    // CPU seconds used so far by the whole path: this process (receive loop, hand-off, parse)
    // and the stand-in (generating and sending).
    double cpu_seconds() const {
        timespec own{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &own);
        double total = own.tv_sec + own.tv_nsec * 1e-9;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(_standin.processId()));
        if (stat.open(QIODevice::ReadOnly)) {
            // Fields after the command name; utime and stime are the 14th and 15th of the line.
            const QByteArray line = stat.readAll();
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 12)
                total += (fields[11].toDouble() + fields[12].toDouble()) / sysconf(_SC_CLK_TCK);
        }
        return total;
    }

    // Waits until every block taken so far is parsed.
    bool wait_parsed(int timeout_ms = START_TIMEOUT_MS) {
        QElapsedTimer timer;
        timer.start();
        while (_parsed < _taken) {
            if (timer.elapsed() > timeout_ms) return false;
            QThread::usleep(TICK_US);
        }
        return true;
    }

private:
    QProcess _standin;
    PlotData _data;
    std::shared_ptr<ScopeClient> _client;
    ProcessThread _client_worker, _process_worker;
    long _taken = 0;
    std::atomic<long> _parsed{0};
};

void set_rate_counters(benchmark::State& state, double records) {
    state.counters["records_per_s"] = benchmark::Counter(records, benchmark::Counter::kIsRate);
    state.counters["x_real_time"] = benchmark::Counter(
        records / RecordGenerator::RECORDS_PER_SECOND, benchmark::Counter::kIsRate);
}

// The stand-in sends as fast as the socket takes: the rate of absorbed blocks is the headroom
// of the slowest stage.
void BM_ReceivePathFast(benchmark::State& state) {
    ReceivePath path({"--fast"});
    if (!path.absorb_block()) state.SkipWithError("no first block");
    const double cpu_before = path.cpu_seconds();
    for (auto _ : state) {
        if (!path.absorb_block()) {
            state.SkipWithError("stream stalled");
            break;
        }
    }
    // Blocks taken but not yet parsed when the timing ended: a growing number would mean the
    // parse, not the hand-off, bounds the rate.
    state.counters["parse_backlog"] = double(path.parse_backlog());
    // On a machine shared with other work the wall-clock rate says more about the neighbours;
    // the CPU the path spends per block of 0.1 s gives the multiple it sustains per core.
    const double cpu_per_block = (path.cpu_seconds() - cpu_before) / double(state.iterations());
    state.counters["cpu_ms_per_block"] = cpu_per_block * 1e3;
    state.counters["x_real_time_per_core"] = PlotData::TIME_SEGMENT / cpu_per_block;
    set_rate_counters(state, double(state.iterations()) * PlotData::SEGMENT_LENGTH);
}
BENCHMARK(BM_ReceivePathFast)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The stand-in paced at a multiple of real time (the argument). The path keeps up when blocks
// are absorbed as fast as they are sent: lag_ms, the time taken beyond the stream's own
// duration, stays small instead of growing with the run.
void BM_ReceivePathPaced(benchmark::State& state) {
    const int multiple = static_cast<int>(state.range(0));
    const int warm_up_blocks = 10;
    const int blocks = 200;
    for (auto _ : state) {
        ReceivePath path({"--rate-multiple", QString::number(multiple)});
        for (int b = 0; b < warm_up_blocks; ++b) {
            if (!path.absorb_block()) {
                state.SkipWithError("no first blocks");
                return;
            }
        }
        QElapsedTimer timer;
        timer.start();
        for (int b = 0; b < blocks; ++b) {
            if (!path.absorb_block()) {
                state.SkipWithError("stream stalled");
                return;
            }
        }
        if (!path.wait_parsed()) {
            state.SkipWithError("parse stalled");
            return;
        }
        const double elapsed_s = timer.nsecsElapsed() * 1e-9;
        state.SetIterationTime(elapsed_s);
        state.counters["lag_ms"] = (elapsed_s - blocks * PlotData::TIME_SEGMENT / multiple) * 1e3;
    }
    set_rate_counters(state, double(blocks) * PlotData::SEGMENT_LENGTH);
}
BENCHMARK(BM_ReceivePathPaced)
    ->Arg(20)
    ->Arg(40)
    ->Arg(80)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime();

// The stand-in's own generator, to tell whether the fast figure is bounded by the sender.
void BM_GenerateRecords(benchmark::State& state) {
    RecordGenerator generator;
    std::vector<char> block(generator.record_bytes() * PlotData::SEGMENT_LENGTH);
    for (auto _ : state) {
        generator.generate(PlotData::SEGMENT_LENGTH, block.data());
        benchmark::DoNotOptimize(block.data());
    }
    set_rate_counters(state, double(state.iterations()) * PlotData::SEGMENT_LENGTH);
}
BENCHMARK(BM_GenerateRecords)->Unit(benchmark::kMillisecond);

// Parsing alone, the last stage of the path.
void BM_ParseNewBlock(benchmark::State& state) {
    PlotData data;
    RecordGenerator generator;
    QByteArray block(static_cast<int>(generator.record_bytes()) * PlotData::SEGMENT_LENGTH,
                     Qt::Uninitialized);
    generator.generate(PlotData::SEGMENT_LENGTH, block.data());
    for (auto _ : state) data.parse_new_block(block);
    set_rate_counters(state, double(state.iterations()) * PlotData::SEGMENT_LENGTH);
}
BENCHMARK(BM_ParseNewBlock)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
