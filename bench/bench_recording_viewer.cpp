// The recording viewer's reader: opening a recording and drawing 8 fields over all of it at 2000
// pixel columns, one zoom or pan step at every level from the whole recording down to single
// samples, and the process's peak memory. bench/recording_viewer_h5py.py runs it beside an
// h5py + NumPy + matplotlib baseline drawing the same fields.
//
//   bench_recording_viewer --write-recording=<folder> --seconds=N [--fields=all|viewer]
//       records N s of the stand-in's generator with the recorder's writer, as fast as it
//       takes them, into <folder> (all 205 fields, or only the 8 drawn and the time stamp)
//   bench_recording_viewer --recording=<file.h5> [--recording=<another.h5>]
//       benchmarks each file given

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numeric>
#include <thread>
#include <tuple>
#include <vector>

#include "export_writer.h"
#include "option_value.h"
#include "output_streamer_structure.h"
#include "plot_data.h"
#include "record_generator.h"
#include "recording_reader.h"
#include "recording_writer.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int COLUMNS = 2000;

// The fields drawn: what an engineer looks at first on a machine (dataset names).
const QStringList DRAWN = {
    QStringLiteral("Позиция_Ось_1"),
    QStringLiteral("Позиция_Ось_2"),
    QStringLiteral("Скорость_Ось_1"),
    QStringLiteral("Скорость_Ось_2"),
    QStringLiteral("Выход_регулятора_Ось_1"),
    QStringLiteral("Измеренный_ток_X_Ось_1"),
    QStringLiteral("DIN_0_Серво"),
    QStringLiteral("Метка_времени"),
};

std::vector<QString> recordings;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Peak resident memory of the process so far, in MB.
double peak_rss_mb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    return -1;
}

// The drawn fields the recording holds, made up to as many with its other fields (a recording of
// other fields, such as the viewer screenshot's, draws as many traces).
std::vector<int> drawn_slots(const RecordingReader& reader) {
    std::vector<int> drawn;
    const auto& fields = reader.info().fields;
    for (const QString& name : DRAWN)
        for (size_t slot = 0; slot < fields.size(); ++slot)
            if (fields[slot].dataset == name) drawn.push_back(static_cast<int>(slot));
    for (size_t slot = 0; slot < fields.size() && drawn.size() < size_t(DRAWN.size()); ++slot)
        if (std::find(drawn.begin(), drawn.end(), static_cast<int>(slot)) == drawn.end())
            drawn.push_back(static_cast<int>(slot));
    return drawn;
}

// Views as asked (column edges anywhere) or moved onto overview runs, as a viewer sets its axis.
bool aligned = false;

// Draws every drawn slot over [first, last); the columns that hold samples, so nothing is
// optimised away.
qint64 draw(const RecordingReader& reader, const std::vector<int>& drawn, double first,
            double last) {
    if (aligned) std::tie(first, last) = RecordingReader::aligned_view(first, last, COLUMNS);
    qint64 filled = 0;
    for (int slot : drawn)
        for (const EnvelopeColumn& column : reader.envelope(slot, first, last, COLUMNS))
            filled += column.empty ? 0 : 1;
    return filled;
}

void BM_open_and_draw_whole(benchmark::State& state) {
    aligned = state.range(1) != 0;
    const QString path = recordings[static_cast<size_t>(state.range(0))];
    double minutes = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const RecordingReader reader(path);
        const std::vector<int> drawn = drawn_slots(reader);
        benchmark::DoNotOptimize(
            draw(reader, drawn, 0, static_cast<double>(reader.info().samples)));
        state.SetIterationTime(seconds_since(start));
        minutes = reader.info().samples / 20000.0 / 60.0;
        if (drawn.size() != static_cast<size_t>(DRAWN.size()))
            state.SkipWithError("the recording holds too few fields");
    }
    state.counters["minutes"] = minutes;
    state.SetLabel(QFileInfo(path).fileName().toStdString() + (aligned ? " aligned" : ""));
}

// From the whole recording in steps of 2x down to less than a sample per column, a zoom step
// then a pan by a fifth of the view at each level, each step timed (cached chunks reused as a
// viewer would).
void BM_zoom_and_pan_steps(benchmark::State& state) {
    aligned = state.range(1) != 0;
    const QString path = recordings[static_cast<size_t>(state.range(0))];
    const RecordingReader reader(path);
    const std::vector<int> drawn = drawn_slots(reader);
    const double samples = static_cast<double>(reader.info().samples);
    std::vector<double> steps;
    for (auto _ : state) {
        steps.clear();
        double first = 0;
        double last = samples;
        draw(reader, drawn, first, last);
        // Centred a little off the middle, so that the steps do not land on round numbers.
        const double centre = samples * 0.3719;
        while (last - first > COLUMNS / 2.0) {
            const double half = (last - first) / 4;
            first = centre - half;
            last = centre + half;
            auto start = Clock::now();
            benchmark::DoNotOptimize(draw(reader, drawn, first, last));
            steps.push_back(seconds_since(start));
            const double shift = (last - first) / 5;
            first += shift;
            last += shift;
            start = Clock::now();
            benchmark::DoNotOptimize(draw(reader, drawn, first, last));
            steps.push_back(seconds_since(start));
        }
        state.SetIterationTime(std::accumulate(steps.begin(), steps.end(), 0.0));
    }
    state.counters["steps"] = static_cast<double>(steps.size());
    state.counters["step_ms_median"] = 1000 * median(steps);
    state.counters["step_ms_max"] = 1000 * *std::max_element(steps.begin(), steps.end());
    state.counters["peak_rss_mb"] = peak_rss_mb();
    state.SetLabel(QFileInfo(path).fileName().toStdString() + (aligned ? " aligned" : ""));
}

// A jump to a place not looked at before, at every level: the step a viewer takes when the user
// pans a long way or steps to the next event.
void BM_jump_steps(benchmark::State& state) {
    aligned = state.range(1) != 0;
    const QString path = recordings[static_cast<size_t>(state.range(0))];
    const double samples_total = [&] { return RecordingReader(path).info().samples; }();
    std::vector<double> steps;
    for (auto _ : state) {
        steps.clear();
        const RecordingReader reader(path);
        const std::vector<int> drawn = drawn_slots(reader);
        double width = samples_total / 2;
        for (int jump = 1; width > COLUMNS / 2.0; ++jump, width /= 2) {
            const double first = std::fmod(jump * 0.618034 * samples_total, samples_total - width);
            const auto start = Clock::now();
            benchmark::DoNotOptimize(draw(reader, drawn, first, first + width));
            steps.push_back(seconds_since(start));
        }
        state.SetIterationTime(std::accumulate(steps.begin(), steps.end(), 0.0));
    }
    state.counters["steps"] = static_cast<double>(steps.size());
    state.counters["step_ms_median"] = 1000 * median(steps);
    state.counters["step_ms_max"] = 1000 * *std::max_element(steps.begin(), steps.end());
    state.counters["peak_rss_mb"] = peak_rss_mb();
    state.SetLabel(QFileInfo(path).fileName().toStdString() + (aligned ? " aligned" : ""));
}

int write_recording(const QString& folder, int seconds, bool all) {
    RecordingSettings settings;
    settings.folder = folder;
    settings.source = QStringLiteral("127.0.0.1:50602");
    settings.all_fields = all;
    if (!all) {
        const OutputStreamerStructure layout;
        for (const auto& [name, entry] : layout.fields_map) {
            QString dataset = ExportWriter::file_name(name);
            dataset.chop(4);
            if (DRAWN.contains(dataset)) settings.fields.push_back(entry.index);
        }
    }
    settings.min_free_bytes = 0;
    // Blocks wait for the writer here rather than being passed over: the feed below holds back.
    constexpr int AHEAD_BLOCKS = 200;
    settings.queue_blocks = 2 * AHEAD_BLOCKS;
    RecordingWriter writer(settings);
    if (const auto refused = writer.start()) {
        std::fprintf(stderr, "recording refused: %s\n", qPrintable(refused->message));
        return 2;
    }
    RecordGenerator generator;
    const int block_bytes = static_cast<int>(generator.record_bytes()) * PlotData::SEGMENT_LENGTH;
    const qint64 blocks = qint64{seconds} * 10;
    const auto start = Clock::now();
    for (qint64 b = 0; b < blocks && writer.running(); ++b) {
        QByteArray block(block_bytes, Qt::Uninitialized);
        generator.generate(PlotData::SEGMENT_LENGTH, block.data());
        while (b * PlotData::SEGMENT_LENGTH - writer.progress().records >
               qint64{AHEAD_BLOCKS} * PlotData::SEGMENT_LENGTH)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        writer.take_block(block, 1);
        if (b % 6000 == 0)
            std::fprintf(stderr, "%lld s of %d written, %.0f s\n", static_cast<long long>(b / 10),
                         seconds, seconds_since(start));
    }
    writer.stop();
    writer.wait();
    const RecordingProgress progress = writer.progress();
    std::printf("%s: %lld records, %lld gaps, %.1f s\n", qPrintable(progress.last_file),
                static_cast<long long>(progress.records), static_cast<long long>(progress.gaps),
                seconds_since(start));
    return progress.gaps == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args;
    QString write_folder;
    int seconds = 600;
    bool all = true;
    for (int i = 0; i < argc; ++i) {
        if (const char* v = option_value(argv[i], "--write-recording="))
            write_folder = QString::fromLocal8Bit(v);
        else if (const char* v = option_value(argv[i], "--seconds="))
            seconds = std::atoi(v);
        else if (const char* v = option_value(argv[i], "--fields="))
            all = std::strcmp(v, "viewer") != 0;
        else if (const char* v = option_value(argv[i], "--recording="))
            recordings.push_back(QString::fromLocal8Bit(v));
        else
            args.push_back(argv[i]);
    }
    if (!write_folder.isEmpty()) return write_recording(write_folder, seconds, all);
    for (size_t r = 0; r < recordings.size(); ++r)
        for (int64_t align = 0; align < 2; ++align) {
            const auto index = static_cast<int64_t>(r);
            benchmark::RegisterBenchmark("BM_open_and_draw_whole", BM_open_and_draw_whole)
                ->Args({index, align})
                ->Iterations(1)
                ->Repetitions(5)
                ->ReportAggregatesOnly(true)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("BM_zoom_and_pan_steps", BM_zoom_and_pan_steps)
                ->Args({index, align})
                ->Iterations(3)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("BM_jump_steps", BM_jump_steps)
                ->Args({index, align})
                ->Iterations(3)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
