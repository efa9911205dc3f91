// Load of the running oscilloscope: the stand-in streamer sends at real time (20000 records/s),
// 8 channels are bound, and the window refreshes its scope as it does for a user. Reports the
// process's CPU use (per cent of one core) and how long an event posted to the GUI thread waits
// before it runs (median and 99th percentile), which is what a user feels as responsiveness.
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/bench_gui_load   (or under xvfb-run)
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "form_widget.h"
#include "gui_benchmark_main.h"
#include "oscilloscope.h"
#include "plot_canvas.h"
#include "scope_canvas.h"
#include "scope_tab.h"
#include "scope_table.h"
#include "tree_combo_box.h"

namespace {

// Stream and probe run this long before measuring starts, and no waits are recorded during it.
constexpr int WARM_UP_MS = 2000;
constexpr int MEASURE_MS = 15000;
// A probe is posted about every 10 ms, so a 15 s measurement gathers at most about 1500 waits; the
// sleep plus posting time makes the count somewhat lower.
constexpr int PROBE_PERIOD_MS = 10;

// One field per bound channel: the setup loop reads FIELDS[ch] for every ch below
// Oscilloscope::CHANNELS_NUMBER.
const char* const FIELDS[] = {
    "Позиция / Ось 1",
    "Скорость / Ось 1",
    "Электрический угол / Ось 1",
    "Измеренный ток X / Ось 1",
    "Измеренный ток Y / Ось 1",
    "Заданное напряжение X / Ось 1",
    "Позиция / Ось 2",
    "DOUT 0",
};

// User plus system time of the whole process, probe thread included; only the difference between
// two calls is used.
double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

// Takes a copy so sorting leaves the caller's vector alone, and picks index floor(p * n), clamped
// to the last element. For 1500 waits, p = 0.99 gives index 1485 and p = 0.5 gives index 750; an
// empty vector gives 0.
double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(p * values.size()))];
}

// Posts a time-stamped call to the GUI thread every PROBE_PERIOD_MS and records its wait.
class LatencyProbe : public QThread {
public:
    // Both the posting time and the run time are read from this one clock, so their difference
    // across threads is the queue wait.
    explicit LatencyProbe(QObject* receiver) : _receiver(receiver) { _clock.start(); }

    // Runs on the probe thread. The queued call lands in the receiver's event queue, so the
    // measured wait covers whatever the GUI thread was busy with when it was posted. _stop is
    // checked once per period, so stop() returns within about one sleep.
    void run() override {
        while (!_stop) {
            const qint64 posted = _clock.nsecsElapsed();
            QMetaObject::invokeMethod(
                _receiver,
                [this, posted] {
                    // The mutex guards _recording and _waits, which set_recording and waits() also
                    // touch; a probe that runs while recording is off is dropped.
                    const double wait_ms = (_clock.nsecsElapsed() - posted) / 1e6;
                    std::lock_guard<std::mutex> lock(_mutex);
                    if (_recording) _waits.push_back(wait_ms);
                },
                Qt::QueuedConnection);
            msleep(PROBE_PERIOD_MS);
        }
    }

    void set_recording(bool on) {
        std::lock_guard<std::mutex> lock(_mutex);
        _recording = on;
    }
    std::vector<double> waits() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _waits;
    }
    void stop() {
        _stop = true;
        wait();
    }

private:
    QObject* _receiver;
    QElapsedTimer _clock;
    std::atomic<bool> _stop{false};
    std::mutex _mutex;
    bool _recording = false;
    std::vector<double> _waits;
};

void BM_GuiUnderLiveStream(benchmark::State& state) {
    // The argument is in tenths: 5 becomes 0.5 and 1 becomes 0.1, written into the combo box as
    // "0.5" and "0.1".
    const double display_time = state.range(0) / 10.0;
    QProcess standin;
    standin.start(QStringLiteral(OSC_STANDIN_PATH), {"--port", "0"});
    if (!standin.waitForStarted(5000) || !standin.waitForReadyRead(5000)) {
        state.SkipWithError("the stand-in streamer did not start");
        return;
    }
    const auto match =
        QRegularExpression(R"(127\.0\.0\.1:(\d+))").match(QString::fromUtf8(standin.readLine()));

    Oscilloscope window(QStringLiteral(OSC_FORM_DIR));
    window.resize(1440, 860);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        state.SkipWithError("the window was not shown");
        return;
    }
    ScopeTab& tab = window.scope_tab();
    // Each setting is written into the form's combo box and then applied by calling the tab's
    // matching handler.
    form_widget<QComboBox>(&window, "combo_box_num_ch")
        ->setCurrentText(QString::number(Oscilloscope::CHANNELS_NUMBER));
    tab.change_number();
    form_widget<QComboBox>(&window, "combo_box_time_to_show")
        ->setCurrentText(QString::number(display_time));
    tab.change_time();
    ScopeTable& table = tab.table();
    for (int ch = 0; ch < Oscilloscope::CHANNELS_NUMBER; ++ch) {
        table.set_on(ch, true);
        table.choose_field(ch, QString::fromUtf8(FIELDS[ch]));
    }
    form_widget<QSpinBox>(&window, "box_port_data")->setValue(match.captured(1).toInt());
    window.connect_client();
    if (!window.client()) {
        state.SkipWithError("the window did not connect");
        return;
    }

    // The probe starts before the warm-up, so its queue is already in steady flow when recording
    // begins.
    LatencyProbe probe(&window);
    probe.start();
    QTest::qWait(WARM_UP_MS);
    double cpu = 0;
    double wall = 0;
    int renders = 0;
    // With Iterations(1) the loop body runs once. qWait keeps processing events, so streaming and
    // scope refreshes go on during the measurement.
    for (auto _ : state) {
        probe.set_recording(true);
        const int renders_start = tab.canvas().canvas()->render_count();
        const double cpu_start = cpu_seconds();
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(MEASURE_MS);
        cpu = cpu_seconds() - cpu_start;
        wall = clock.elapsed() / 1000.0;
        renders = tab.canvas().canvas()->render_count() - renders_start;
        probe.set_recording(false);
    }
    probe.stop();
    window.close();
    standin.kill();
    standin.waitForFinished(5000);

    const std::vector<double> waits = probe.waits();
    // 100 means one core fully busy; for example, 3 s of CPU over 15 s of wall time gives 20.
    state.counters["cpu_percent_of_core"] = 100.0 * cpu / wall;
    state.counters["event_wait_median_ms"] = percentile(waits, 0.5);
    state.counters["event_wait_p99_ms"] = percentile(waits, 0.99);
    state.counters["event_wait_max_ms"] =
        waits.empty() ? 0 : *std::max_element(waits.begin(), waits.end());
    state.counters["scope_renders_per_s"] = renders / wall;
    state.counters["probes"] = static_cast<double>(waits.size());
}

// Display time in tenths of a second: 0.5 s (a redraw every 5 blocks) and 0.1 s (every block).
BENCHMARK(BM_GuiUnderLiveStream)
    ->Arg(5)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return run_gui_benchmarks(argc, argv);
}
