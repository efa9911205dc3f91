// The trigger's cost beside the block parse it rides on, all in one run on the same block:
//   BM_parse_trigger_off        parse_new_block, trigger off (the free-running scope)
//   BM_trigger_scan             the condition search alone, over one field minus another
//   BM_parse_trigger_waiting    parse_new_block, trigger armed, no trigger found (parse + scan)
//   BM_parse_trigger_capturing  parse_new_block, every record inside a triggered frame (parse +
//                               scan + assembly)
// Ratios: scan / off, and (capturing - waiting) / off for the assembly per block.
//
//   bench_trigger [Google Benchmark options]
//   bench_trigger --rss=on|off   feeds 30 s of stream at 10 s display time and prints the peak
//                                resident set in MiB (one process per figure)

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdio>
#include <cstring>
#include <vector>

#include "plot_data.h"
#include "record_generator.h"
#include "trigger_search.h"

namespace {

// Blocks of the stand-in's stream: smooth axes, toggling bits, a counting time stamp.
std::vector<QByteArray> stream_blocks(int count) {
    RecordGenerator generator;
    std::vector<QByteArray> blocks;
    for (int b = 0; b < count; ++b) {
        QByteArray bytes(static_cast<int>(PlotData::SEGMENT_LENGTH * generator.record_bytes()),
                         Qt::Uninitialized);
        generator.generate(PlotData::SEGMENT_LENGTH, bytes.data());
        blocks.push_back(bytes);
    }
    return blocks;
}

// Watches actual minus reference position of axis 1 (a following-error trigger) at a level it
// never leaves, or a bit that toggles every 10 records with no pre-trigger history, so that
// frames follow one another and every record is copied into one triggered frame.
TriggerSettings trigger_settings(const PlotData& data, bool fires) {
    TriggerSettings s;
    s.mode = TriggerMode::Normal;
    if (fires) {
        s.source = data.parse_field_name(QStringLiteral("PSO"));
        s.condition = TriggerCondition::Either;
        s.level = 1;
        s.position = 0;
    } else {
        s.source = data.parse_field_name(QStringLiteral("Позиция / Ось 1"));
        s.reference = data.parse_field_name(QStringLiteral("Позиция REF / Ось 1"));
        s.condition = TriggerCondition::Outside;
        s.level = 1000000;
    }
    return s;
}

void run_parse(benchmark::State& state, std::optional<bool> trigger_fires) {
    const auto blocks = stream_blocks(4);
    PlotData data(0.5);
    if (trigger_fires) data.set_trigger(trigger_settings(data, *trigger_fires));
    std::size_t next = 0;
    for (auto _ : state) {
        data.parse_new_block(blocks[next], 1);
        next = (next + 1) % blocks.size();
        data.set_data_ready(false);
    }
}

void BM_parse_trigger_off(benchmark::State& state) {
    run_parse(state, std::nullopt);
}
void BM_parse_trigger_waiting(benchmark::State& state) {
    run_parse(state, false);
}
void BM_parse_trigger_capturing(benchmark::State& state) {
    run_parse(state, true);
}

void BM_trigger_scan(benchmark::State& state) {
    const int L = PlotData::SEGMENT_LENGTH;
    RecordGenerator generator;
    std::vector<char> bytes;
    generator.append(static_cast<std::size_t>(L), bytes);
    const int words = generator.record_words();
    const int source = generator.raw_index(QStringLiteral("position_1"));
    const int reference = generator.raw_index(QStringLiteral("position_ref_1"));
    std::vector<std::int32_t> a(L), b(L);
    for (int s = 0; s < L; ++s) {
        std::memcpy(&a[s], bytes.data() + 4 * (std::size_t(s) * words + source), 4);
        std::memcpy(&b[s], bytes.data() + 4 * (std::size_t(s) * words + reference), 4);
    }
    for (auto _ : state) {
        auto found =
            TriggerSearch::find(TriggerCondition::Outside, 1000000, a.data(), b.data(), 0, L, a[0]);
        benchmark::DoNotOptimize(found);
    }
}

BENCHMARK(BM_parse_trigger_off)->MinTime(2.0);
BENCHMARK(BM_trigger_scan)->MinTime(2.0);
BENCHMARK(BM_parse_trigger_waiting)->MinTime(2.0);
BENCHMARK(BM_parse_trigger_capturing)->MinTime(2.0);

long peak_rss_kib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

int measure_rss(bool trigger_on) {
    const auto blocks = stream_blocks(8);
    PlotData data(10.0);
    if (trigger_on) data.set_trigger(trigger_settings(data, true));
    // 30 s of stream. A reader takes every published frame and lets it go once drawn, as the
    // scope's refresh does (it keeps the drawn points, not the series).
    std::int64_t checksum = 0;
    for (int b = 0; b < 300; ++b) {
        data.parse_new_block(blocks[static_cast<std::size_t>(b) % blocks.size()], 1);
        if (data.get_data_ready()) {
            data.lock();
            const std::vector<Series> taken = data.data_plot;
            data.set_data_ready(false);
            data.unlock();
            for (const Series& series : taken) checksum += series.isEmpty() ? 0 : series.last();
        }
    }
    benchmark::DoNotOptimize(checksum);
    std::printf("peak RSS, 10 s display time, trigger %s: %.1f MiB\n", trigger_on ? "on" : "off",
                peak_rss_kib() / 1024.0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rss=on") == 0) return measure_rss(true);
        if (std::strcmp(argv[i], "--rss=off") == 0) return measure_rss(false);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
