// Four math channels over a 10 s frame (200000 samples at 20 kHz), each an expression of two
// fields with one of the filters, as the scope's worker computes them for every frame:
//   M1 [Позиция REF / Ось 1] - [Позиция / Ось 1]                              —
//   M2 [Позиция / Ось 1] - [Позиция / Ось 2]                                  derivative
//   M3 0.5 * ([Скорость / Ось 1] + [Скорость / Ось 2])                         integral
//   M4 sqrt([Измеренный ток X / Ось 1]^2 + [Измеренный ток Y / Ось 1]^2)       low-pass 100 Hz
// The expressions are parsed once, against the layout's 205 names; the timed part evaluates and
// filters all four on one thread.
//
//   bench_math_channels [--write-frame=FILE] [Google Benchmark options]
//
// --write-frame writes the fields' samples as little-endian int32 (FILE, one field after the
// other in the order of FIELDS) and the four results as float64 (FILE.out) and exits, so that
// bench/math_channels_numpy.py computes the same with NumPy and SciPy, checks, and compares.
#include <benchmark/benchmark.h>

#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "math_expression.h"
#include "math_filter.h"
#include "output_streamer_structure.h"
#include "pass_times.h"
#include "plot_data.h"
#include "write_frame_option.h"

namespace {

constexpr double RATE = PlotData::SEGMENT_LENGTH / PlotData::TIME_SEGMENT;
constexpr size_t SAMPLES = 200000;
constexpr double CUTOFF_HZ = 100;

const char* const FIELDS[] = {"Позиция REF / Ось 1",     "Позиция / Ось 1",
                              "Позиция / Ось 2",         "Скорость / Ось 1",
                              "Скорость / Ось 2",        "Измеренный ток X / Ось 1",
                              "Измеренный ток Y / Ось 1"};

struct Channel {
    const char* expression;
    MathFilter::Kind filter;
};

const Channel CHANNELS[] = {
    {"[Позиция REF / Ось 1] - [Позиция / Ось 1]", MathFilter::Kind::NONE},
    {"[Позиция / Ось 1] - [Позиция / Ось 2]", MathFilter::Kind::DERIVATIVE},
    {"0.5 * ([Скорость / Ось 1] + [Скорость / Ось 2])", MathFilter::Kind::INTEGRAL},
    {"sqrt([Измеренный ток X / Ось 1]^2 + [Измеренный ток Y / Ось 1]^2)",
     MathFilter::Kind::LOW_PASS},
};

// The frame: per field index, its samples (empty for the fields no channel reads).
struct Frame {
    std::vector<std::string> names;
    std::vector<std::vector<int32_t>> series;

    Frame() {
        const OutputStreamerStructure layout;
        for (const auto& entry : layout.fields_map) names.push_back(entry.first.toStdString());
        series.resize(names.size());
        uint32_t noise = 12345;
        for (size_t f = 0; f < std::size(FIELDS); ++f) {
            std::vector<int32_t>& s = series[index_of(FIELDS[f])];
            s.resize(SAMPLES);
            for (size_t k = 0; k < SAMPLES; ++k) {
                const double t = k / RATE;
                noise = noise * 1664525u + 1013904223u;
                const double jitter = static_cast<double>(noise >> 26) - 31.5;
                s[k] = static_cast<int32_t>(std::lround(
                    100000.0 * (f + 1) * std::sin(2 * M_PI * (0.5 + 0.1 * f) * t) + jitter));
            }
        }
    }

    size_t index_of(const std::string& name) const {
        return static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin());
    }
};

const Frame& frame() {
    static const Frame made;
    return made;
}

struct MathChannel {
    MathExpression expression;
    MathFilter filter;
    std::vector<const int32_t*> inputs;
};

std::vector<MathChannel> parse_channels() {
    std::vector<MathChannel> channels;
    for (const Channel& c : CHANNELS) {
        MathExpression expression = MathExpression::parse(c.expression, frame().names);
        if (!expression.valid()) {
            std::fprintf(stderr, "%s: %s\n", c.expression, expression.reason().c_str());
            std::exit(1);
        }
        std::vector<const int32_t*> inputs;
        for (int field : expression.fields())
            inputs.push_back(frame().series[static_cast<size_t>(field)].data());
        channels.push_back({expression, MathFilter(c.filter, RATE, CUTOFF_HZ), inputs});
    }
    return channels;
}

void compute(const std::vector<MathChannel>& channels, std::vector<std::vector<double>>& out) {
    for (size_t m = 0; m < channels.size(); ++m) {
        const MathChannel& c = channels[m];
        c.expression.evaluate(c.inputs, SAMPLES, out[m].data());
        c.filter.apply(out[m].data(), SAMPLES);
    }
}

void BM_math_channels(benchmark::State& state) {
    const std::vector<MathChannel> channels = parse_channels();
    std::vector<std::vector<double>> out(channels.size(), std::vector<double>(SAMPLES));
    PassTimes times;
    for (auto _ : state) {
        times.time([&] {
            compute(channels, out);
            benchmark::DoNotOptimize(out.back().data());
        });
    }
    times.report(state);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(channels.size() * SAMPLES));
}
BENCHMARK(BM_math_channels)->Unit(benchmark::kMillisecond)->Iterations(50)->Repetitions(5);

bool write_file(const std::string& path, const void* data, size_t bytes) {
    FILE* file = std::fopen(path.c_str(), "ab");
    if (!file) return false;
    const bool ok = std::fwrite(data, 1, bytes, file) == bytes;
    return std::fclose(file) == 0 && ok;
}

int write_frame(const std::string& path) {
    std::remove(path.c_str());
    std::remove((path + ".out").c_str());
    for (const char* name : FIELDS) {
        const std::vector<int32_t>& s = frame().series[frame().index_of(name)];
        if (!write_file(path, s.data(), s.size() * sizeof(int32_t))) return 1;
    }
    const std::vector<MathChannel> channels = parse_channels();
    std::vector<std::vector<double>> out(channels.size(), std::vector<double>(SAMPLES));
    compute(channels, out);
    for (const auto& values : out)
        if (!write_file(path + ".out", values.data(), values.size() * sizeof(double))) return 1;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* path = write_frame_option(argc, argv)) return write_frame(path);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
