// The recorder's writer: CPU at the stream's own pace with all fields (median of each second's
// process CPU over the stream given), and the writer alone fed from the generator in memory as
// fast as it takes blocks. bench/recorder_h5py.py runs it beside the h5py baseline.
//
//   bench_recorder --write-stream=<file> --seconds=N   writes N s of the generator's stream
//   bench_recorder --stream=<file> [--folder=<dir>]    benchmarks (real time from that stream)

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "option_value.h"
#include "plot_data.h"
#include "record_generator.h"
#include "recording_file.h"
#include "recording_writer.h"

namespace {

// Set from --stream= and --folder= in main before any benchmark runs: the real-time benchmark
// reads its stream from stream_path and makes its temporary folders under real_time_folder.
QString stream_path;
QString real_time_folder = QStringLiteral("/tmp");
// At ten blocks a second (one every 100 ms), this is 300 blocks held in memory at once.
constexpr int IN_MEMORY_SECONDS = 30;

using Clock = std::chrono::steady_clock;

// Sums user and system time for the whole process, so the writer's thread is counted together with
// the thread feeding it.
double process_cpu_s() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Takes its argument by value, so sorting leaves the caller's vector as it was. With an even count
// it returns the upper middle value (4 values give index 2), and an empty vector gives 0.
double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One block is SEGMENT_LENGTH records of the generator's record size. A fresh generator is made on
// each call just to read that size.
int block_bytes() {
    return static_cast<int>(RecordGenerator().record_bytes()) * PlotData::SEGMENT_LENGTH;
}

RecordingSettings settings_in(const QString& folder) {
    RecordingSettings settings;
    settings.folder = folder;
    settings.source = QStringLiteral("127.0.0.1:50602");
    return settings;
}

// Counts only the plain files directly in the folder, not subfolders, and uses that as the
// recording's size on disk.
qint64 folder_bytes(const QString& folder) {
    qint64 bytes = 0;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) bytes += file.size();
    return bytes;
}

void BM_writer_real_time_all_fields(benchmark::State& state) {
    QFile stream(stream_path);
    if (!stream.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no --stream=<file> (see bench/recorder_h5py.py)");
        return;
    }
    // Only whole blocks are fed; a partial block at the end of the file is left out.
    const qint64 blocks = stream.size() / block_bytes();
    // The file is mapped once, and every iteration feeds from the same mapping.
    const uchar* bytes = stream.map(0, stream.size());
    for (auto _ : state) {
        QTemporaryDir dir(real_time_folder + QStringLiteral("/bench_recorder_XXXXXX"));
        RecordingWriter writer(settings_in(dir.path()));
        writer.start();
        std::vector<double> cpu_percent;
        const auto start = Clock::now();
        auto second = start;
        double cpu = process_cpu_s();
        for (qint64 b = 0; b < blocks; ++b) {
            // Block b is due at start + 100 ms × b, which is the stream's own pace. If take_block
            // has fallen behind, sleep_until returns at once and the feed catches up without
            // pausing.
            std::this_thread::sleep_until(start + std::chrono::milliseconds(100 * b));
            // The mapped stream is handed over without a copy, as the client's blocks are.
            writer.take_block(
                QByteArray::fromRawData(reinterpret_cast<const char*>(bytes) + b * block_bytes(),
                                        block_bytes()),
                1);
            // About once a wall-clock second, stores the CPU used as a percent of that second. For
            // example, 0.12 s of CPU over 1.02 s gives 11.8. A last partial second is never
            // sampled.
            if (Clock::now() - second >= std::chrono::seconds(1)) {
                const double now_cpu = process_cpu_s();
                const double wall = std::chrono::duration<double>(Clock::now() - second).count();
                cpu_percent.push_back(100.0 * (now_cpu - cpu) / wall);
                cpu = now_cpu;
                second = Clock::now();
            }
        }
        writer.stop();
        writer.wait();
        const RecordingProgress progress = writer.progress();
        // The duration comes from the records the writer reports, not from the blocks fed.
        const double seconds = static_cast<double>(progress.records) / RecordingFile::RATE_HZ;
        const double bytes_per_hour =
            static_cast<double>(folder_bytes(dir.path())) / seconds * 3600;
        // The raw size per hour is 205 fields of 4 bytes at RATE_HZ, so size_of_raw below 1 means
        // the files are smaller than the raw samples.
        const double raw_per_hour = 205.0 * 4 * RecordingFile::RATE_HZ * 3600;
        state.counters["cpu_percent_median"] = median(cpu_percent);
        state.counters["stream_s"] = seconds;
        state.counters["gb_per_hour"] = bytes_per_hour / 1e9;
        state.counters["size_of_raw"] = bytes_per_hour / raw_per_hour;
        state.counters["gaps"] = progress.gaps;
    }
}

void BM_writer_in_memory_to_shm(benchmark::State& state) {
    RecordGenerator generator;
    std::vector<QByteArray> blocks;
    const int count = IN_MEMORY_SECONDS * 10;
    for (int b = 0; b < count; ++b) {
        QByteArray block(block_bytes(), Qt::Uninitialized);
        generator.generate(PlotData::SEGMENT_LENGTH, block.data());
        blocks.push_back(block);
    }
    for (auto _ : state) {
        QTemporaryDir dir(QStringLiteral("/dev/shm/bench_recorder_XXXXXX"));
        RecordingSettings settings = settings_in(dir.path());
        // Everything handed over at once waits in the queue: nothing may be passed over.
        settings.queue_blocks = count;
        settings.min_free_bytes = 0;
        RecordingWriter writer(settings);
        writer.start();
        const auto start = Clock::now();
        const double cpu_start = process_cpu_s();
        // Timing runs through stop() and wait(), so the wall time covers the writer thread
        // finishing and not only the hand-over.
        for (const QByteArray& block : blocks) writer.take_block(block, 1);
        writer.stop();
        writer.wait();
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        // Nearly all of it the writer's (handing the blocks over costs next to nothing): on a
        // loaded machine the wall time says how much of the cores it got, this what it needs.
        const double cpu = process_cpu_s() - cpu_start;
        state.SetIterationTime(wall);
        const RecordingProgress progress = writer.progress();
        // Seconds of stream written per wall second: 30 s written in 2 s gives 15.
        state.counters["real_time_factor"] = IN_MEMORY_SECONDS / wall;
        state.counters["cpu_s"] = cpu;
        state.counters["stream_s"] = IN_MEMORY_SECONDS;
        state.counters["gaps"] = progress.gaps;
        // Zero when the writer counted every record handed over, that is 300 blocks ×
        // SEGMENT_LENGTH records.
        state.counters["records_missing"] =
            static_cast<double>(qint64{count} * PlotData::SEGMENT_LENGTH - progress.records);
    }
}

// Each iteration is a whole stream, so one iteration is run. The in-memory benchmark reports the
// wall time it measured itself.
BENCHMARK(BM_writer_real_time_all_fields)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_writer_in_memory_to_shm)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Writes seconds × 10 generated blocks back to back, the layout that
// BM_writer_real_time_all_fields reads. Returns 2 if the file will not open or a write comes up
// short, and 0 otherwise.
int write_stream(const QString& path, int seconds) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return 2;
    RecordGenerator generator;
    QByteArray block(block_bytes(), Qt::Uninitialized);
    for (int b = 0; b < seconds * 10; ++b) {
        generator.generate(PlotData::SEGMENT_LENGTH, block.data());
        if (file.write(block) != block.size()) return 2;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args;
    QString write_path;
    int seconds = 60;
    // Takes out this program's own options and passes every other argument to Google Benchmark,
    // argv[0] included, since i starts at 0.
    for (int i = 0; i < argc; ++i) {
        if (const char* v = option_value(argv[i], "--write-stream="))
            write_path = QString::fromLocal8Bit(v);
        else if (const char* v = option_value(argv[i], "--seconds="))
            seconds = std::atoi(v);
        else if (const char* v = option_value(argv[i], "--stream="))
            stream_path = QString::fromLocal8Bit(v);
        else if (const char* v = option_value(argv[i], "--folder="))
            real_time_folder = QString::fromLocal8Bit(v);
        else
            args.push_back(argv[i]);
    }
    // Given --write-stream=, the program only writes the stream and runs no benchmark.
    if (!write_path.isEmpty()) return write_stream(write_path, seconds);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
