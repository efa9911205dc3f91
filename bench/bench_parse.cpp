// Times PlotData::parse_new_block on one realistic block (2000 records of 104 words), with the
// trajectory capture inactive and active.
//
//   bench_parse [--write-block=FILE] [Google Benchmark options]
//
// --write-block writes the block's 832000 bytes to FILE and exits, so bench/parse_numpy.py can
// time its reference parse on the very same bytes.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <vector>

#include "pass_times.h"
#include "plot_data.h"

namespace {

// Smooth motion on the 8 drive axes and 10 reference axes, a counting time stamp, digital bits
// toggling at distinct rates, as the controller sends them.
QByteArray realistic_block(int raw_fields) {
    const int records = PlotData::SEGMENT_LENGTH;
    QByteArray bytes(records * raw_fields * static_cast<int>(sizeof(qint32)), Qt::Uninitialized);
    auto* words = reinterpret_cast<qint32*>(bytes.data());
    for (int s = 0; s < records; ++s) {
        qint32* record = words + static_cast<ptrdiff_t>(s) * raw_fields;
        const double t = s / 20000.0;
        record[0] = 1000000 + s;
        for (int axis = 0; axis < 8; ++axis) {
            const double w = 2 * M_PI * (0.5 + axis * 0.3);
            const double position = 100000.0 * std::sin(w * t + axis);
            const double velocity = 100000.0 * w * std::cos(w * t + axis);
            qint32* block = record + 1 + 8 * axis;
            block[0] = static_cast<qint32>(position + 3 * std::sin(40 * t));
            block[1] = static_cast<qint32>(velocity);
            block[2] = static_cast<qint32>(std::fmod(position * 4, 65536.0));
            block[3] = static_cast<qint32>(500 * std::sin(w * t * 3));
            block[4] = static_cast<qint32>(800 * std::sin(w * t * 5));
            block[5] = static_cast<qint32>(800 * std::cos(w * t * 5));
            block[6] = static_cast<qint32>(12000 * std::sin(w * t * 5 + 0.3));
            block[7] = static_cast<qint32>(12000 * std::cos(w * t * 5 + 0.3));
        }
        record[65] = static_cast<qint32>(((s / 7) & 1) | (((s / 13) & 0xFF) << 16));
        for (int k = 0; k < 3; ++k) {
            record[66 + k] = static_cast<qint32>(static_cast<quint32>(s * (k + 1)) * 2654435761u);
        }
        record[69] = 1000000 + s;
        for (int axis = 0; axis < 10; ++axis) {
            const double w = 2 * M_PI * (0.5 + axis * 0.3);
            record[70 + 3 * axis] = static_cast<qint32>(100000.0 * std::sin(w * t + axis));
            record[71 + 3 * axis] = static_cast<qint32>(100000.0 * w * std::cos(w * t + axis));
            record[72 + 3 * axis] = static_cast<qint32>(-100000.0 * w * w * std::sin(w * t + axis));
        }
        record[100] = 0x1000 + (s & 3);
        record[101] = s * 3;
        record[102] = 0;
        record[103] = 0;
    }
    return bytes;
}

// Blocks between two restarts of the capture, so an active capture stays at a realistic size
// (at most 10 s) during long runs.
constexpr int CAPTURE_BLOCKS = 100;

void parse(benchmark::State& state, bool capture) {
    PlotData data(0.5, true);
    data.plot_2d.change_2d_x_axis(1);
    data.plot_2d.change_2d_y_axis(2);
    const QByteArray block = realistic_block(data.num_fields_raw);
    if (capture) data.plot_2d.start();
    // Steady state: the frame buffers exist and are recycled, as after the first second of a
    // connection.
    for (int i = 0; i < 3 * data.num_blocks_to_show; ++i) data.parse_new_block(block);
    int blocks = 0;
    // Each block is also timed alone: the median per block (the "block_median_us" counter) is
    // what parse_numpy.py compares, and on a busy machine it leaves out blocks that were
    // preempted, which the mean per iteration does not.
    PassTimes block_times(1 << 16);
    for (auto _ : state) {
        block_times.time([&] { data.parse_new_block(block); });
        if (capture && ++blocks % CAPTURE_BLOCKS == 0) {
            data.plot_2d.stop();
            data.plot_2d.start();
        }
    }
    benchmark::DoNotOptimize(data.data_plot.front().constData());
    state.SetBytesProcessed(state.iterations() * block.size());
    block_times.report(state, "block_");
}

void BM_parse_new_block_capture_inactive(benchmark::State& state) {
    parse(state, false);
}
void BM_parse_new_block_capture_active(benchmark::State& state) {
    parse(state, true);
}

BENCHMARK(BM_parse_new_block_capture_inactive)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_parse_new_block_capture_active)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args;
    const char* prefix = "--write-block=";
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix, std::strlen(prefix)) == 0) {
            PlotData data;
            QFile file(QString::fromLocal8Bit(argv[i] + std::strlen(prefix)));
            const QByteArray block = realistic_block(data.num_fields_raw);
            const bool written =
                file.open(QIODevice::WriteOnly) && file.write(block) == block.size();
            return written ? 0 : 2;
        } else {
            args.push_back(argv[i]);
        }
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
