// Times the frequency response of one input and one output: Welch spectra of both and their
// cross spectrum (WelchEstimator), then H1, coherence and unwrapped phase (FrequencyResponse),
// on 2 x 2.2 million samples of the stand-in's excited axis with 8192-sample Hann segments.
//
//   bench_frequency_response [--write-data=FILE] [--write-result=FILE] [Google Benchmark options]
//
// --write-data writes u then y as little-endian int32 and exits; --write-result writes the
// frequencies, p_uu, p_yy, real and imaginary p_uy as float64 arrays and exits, so that
// bench/frequency_response_scipy.py can compare SciPy's numbers and time on the same data.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "axis_exciter.h"
#include "frequency_response.h"
#include "welch_estimator.h"

namespace {
constexpr size_t SAMPLES = 2200000;
constexpr int SEGMENT = 8192;
constexpr double SAMPLE_RATE = 20000;

struct Signals {
    std::vector<int32_t> u, y;
};

const Signals& signals() {
    static const Signals s = [] {
        Signals made;
        made.u.resize(SAMPLES);
        made.y.resize(SAMPLES);
        AxisExciter exciter(SAMPLE_RATE);
        for (size_t k = 0; k < SAMPLES; ++k) exciter.step(made.u[k], made.y[k]);
        return made;
    }();
    return s;
}

void BM_FrequencyResponse(benchmark::State& state) {
    const Signals& s = signals();
    const WelchEstimator welch(SEGMENT, SpectralWindow::Hann, SAMPLE_RATE);
    for (auto _ : state) {
        const FrequencyResponse h =
            FrequencyResponse::from(welch.estimate(s.u.data(), s.y.data(), SAMPLES));
        benchmark::DoNotOptimize(h.magnitude_db.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(SAMPLES) * 2);
}
BENCHMARK(BM_FrequencyResponse)->Unit(benchmark::kMillisecond)->UseRealTime();

bool write_file(const std::string& path, const std::vector<const void*>& parts,
                const std::vector<size_t>& sizes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = true;
    for (size_t k = 0; k < parts.size(); ++k)
        ok = ok && std::fwrite(parts[k], 1, sizes[k], file) == sizes[k];
    return std::fclose(file) == 0 && ok;
}

// Handles --write-data / --write-result; -1 when neither is given.
int write_requested(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const Signals& s = signals();
        if (arg.rfind("--write-data=", 0) == 0) {
            const size_t bytes = SAMPLES * sizeof(int32_t);
            return write_file(arg.substr(13), {s.u.data(), s.y.data()}, {bytes, bytes}) ? 0 : 1;
        }
        if (arg.rfind("--write-result=", 0) == 0) {
            const WelchEstimator welch(SEGMENT, SpectralWindow::Hann, SAMPLE_RATE);
            const CrossSpectra c = welch.estimate(s.u.data(), s.y.data(), SAMPLES);
            std::vector<double> re, im;
            for (const auto& v : c.p_uy) {
                re.push_back(v.real());
                im.push_back(v.imag());
            }
            const size_t bytes = c.frequency.size() * sizeof(double);
            return write_file(
                       arg.substr(15),
                       {c.frequency.data(), c.p_uu.data(), c.p_yy.data(), re.data(), im.data()},
                       {bytes, bytes, bytes, bytes, bytes})
                       ? 0
                       : 1;
        }
    }
    return -1;
}
}  // namespace

int main(int argc, char** argv) {
    const int written = write_requested(argc, argv);
    if (written >= 0) return written;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
