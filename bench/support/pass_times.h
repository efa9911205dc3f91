#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

// The wall and thread CPU time of each pass of a benchmark's loop, reported as their medians:
// on a shared machine a pass that was preempted skews Google Benchmark's mean, not the median.
// The Python baselines read these counters.
class PassTimes {
public:
    explicit PassTimes(std::size_t expected = 0) {
        _us.reserve(expected);
        _cpu_us.reserve(expected);
    }

    // Runs one pass and keeps its times.
    template <typename Pass>
    void time(Pass&& pass) {
        const double cpu_start = thread_cpu_us();
        const auto start = std::chrono::steady_clock::now();
        pass();
        _us.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
        _cpu_us.push_back(thread_cpu_us() - cpu_start);
    }

    // The counters "<prefix>median_us" and "<prefix>cpu_median_us".
    void report(benchmark::State& state, const std::string& prefix = std::string()) const {
        state.counters[prefix + "median_us"] = median(_us);
        state.counters[prefix + "cpu_median_us"] = median(_cpu_us);
    }

    static double median(std::vector<double> values) {
        if (values.empty()) return 0;
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    }

    // CPU time of the calling thread so far, in microseconds.
    static double thread_cpu_us() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return now.tv_sec * 1e6 + now.tv_nsec * 1e-3;
    }

private:
    std::vector<double> _us;
    std::vector<double> _cpu_us;
};
