// Headroom of the whole receive path: stand-in streamer -> ScopeClient receive loop -> block
// hand-off -> PlotData::parse_new_block, measured in records absorbed per second and as a
// multiple of the controller's real 20000 records a second.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <memory>
#include <stdexcept>

#include "plot_data.h"
#include "process_thread.h"
#include "record_generator.h"
#include "scope_client.h"

namespace {

const QString LOCALHOST = QStringLiteral("127.0.0.1");
constexpr int START_TIMEOUT_MS = 5000;
// The consumer looks for a block this often when none waits.
constexpr unsigned long POLL_US = 200;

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
        _worker.start();
        _worker.add_task(&OSClient::work, _client);
    }

    ~ReceivePath() {
        _client->abort_receive();
        _worker.stop_thread();
        _worker.wait();
        _standin.terminate();
        if (!_standin.waitForFinished(START_TIMEOUT_MS)) _standin.kill();
    }

    // Waits for the next block and parses it, as the GUI timer and the process worker do.
    bool absorb_block(int timeout_ms = START_TIMEOUT_MS) {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            if (auto block = _client->get_ready_bytes()) {
                _data.parse_new_block(*block);
                return true;
            }
            if (timer.elapsed() > timeout_ms) return false;
            QThread::usleep(POLL_US);
        }
    }

private:
    QProcess _standin;
    PlotData _data;
    std::shared_ptr<ScopeClient> _client;
    ProcessThread _worker;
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
    for (auto _ : state) {
        if (!path.absorb_block()) {
            state.SkipWithError("stream stalled");
            break;
        }
    }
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
