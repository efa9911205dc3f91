// The cursor readout and the cursor drag.
//
// readout: the scope's readout for 8 channels of a 10 s frame (8 x 200000 samples at 20 kHz),
// cursors 8 s apart, step figures of channel 1: statistics, step figures and the table, as a
// new frame or a cursor move costs. cursor_readout_numpy.py computes the same figures of the
// same frame with NumPy (--write-frame hands it the frame and these figures) and prints the
// ratio, in one run with this program.
//
// drag: a left drag of cursor A across a 2000 x 1000 time view of 2.2 million points (8 traces
// of 275000), each move repainted: only the overlay layer is drawn again. full_repaint draws the
// same view completely, empty_repaint an empty plot of that size.
#include <benchmark/benchmark.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QTableWidget>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "cursor_readout.h"
#include "gui_benchmark_main.h"
#include "pass_times.h"
#include "plot_canvas.h"
#include "sample_times.h"
#include "span_statistics.h"
#include "step_figures.h"
#include "write_frame_option.h"

namespace {

constexpr int CHANNELS = 8;
constexpr double RATE = 20000;
constexpr int FRAME_SAMPLES = 200000;
constexpr double CURSOR_A = 1.0;  // the step's start
constexpr double CURSOR_B = 9.0;
constexpr int STEP_CHANNEL = 1;
constexpr int VIEW_TRACES = 8;
constexpr int VIEW_POINTS = 275000;

// Channel k: a damped step at 1 s of height 1000 (k + 1) counts, a ripple and a little
// deterministic noise; shown in units of 0.01 (k + 1).
ReadoutFrame make_frame() {
    ReadoutFrame frame;
    frame.times.resize(FRAME_SAMPLES);
    for (int i = 0; i < FRAME_SAMPLES; ++i) frame.times[i] = i / RATE;
    uint32_t noise = 12345;
    for (int k = 0; k < CHANNELS; ++k) {
        Series values(FRAME_SAMPLES);
        const double zeta = 0.2 + 0.05 * k;
        const double wn = 2 * M_PI * (1 + k);
        const double wd = wn * std::sqrt(1 - zeta * zeta);
        for (int i = 0; i < FRAME_SAMPLES; ++i) {
            const double t = i / RATE - CURSOR_A;
            const double step = t < 0 ? 0
                                      : 1 - std::exp(-zeta * wn * t) / std::sqrt(1 - zeta * zeta) *
                                                std::sin(wd * t + std::acos(zeta));
            noise = noise * 1664525u + 1013904223u;
            const double jitter = static_cast<double>(noise >> 28) - 7.5;
            values[i] = static_cast<qint32>(
                std::lround(1000.0 * (k + 1) * step + 2 * std::sin(2 * M_PI * 50 * t) + jitter));
        }
        frame.channels.push_back(
            {QString::number(k + 1), frame.times, values, 0.01 * (k + 1), k + 1, {}, {}});
    }
    return frame;
}

// The scope's readout widgets, the cursors at CURSOR_A and CURSOR_B and the step channel chosen.
struct ScopeReadout {
    PlotCanvas canvas{20, 10, 100};
    QCheckBox check_box;
    QDoubleSpinBox spin_a, spin_b;
    QLabel label_times, step_figures;
    QTableWidget table;
    QComboBox step_channel;
    ReadoutFrame frame = make_frame();
    std::unique_ptr<CursorReadout> readout;

    ScopeReadout() {
        canvas.trace({0, 10}, {0, 0});
        canvas.rescale();
        for (QDoubleSpinBox* spin : {&spin_a, &spin_b}) {
            spin->setDecimals(6);
            spin->setRange(-1e6, 1e6);
        }
        CursorReadout::Widgets w{&check_box, &spin_a, &spin_b,       &label_times,
                                 &table,     nullptr, &step_channel, &step_figures};
        readout = std::make_unique<CursorReadout>(
            &canvas, w, [this] { return frame; }, CHANNELS);
        check_box.setChecked(true);
        spin_a.setValue(CURSOR_A);
        spin_b.setValue(CURSOR_B);
        step_channel.setCurrentIndex(STEP_CHANNEL);
    }
};

void BM_readout(benchmark::State& state) {
    ScopeReadout scope;
    PassTimes times;
    for (auto _ : state) times.time([&] { scope.readout->refresh(); });
    if (scope.table.rowCount() != CHANNELS || scope.step_figures.text().isEmpty())
        state.SkipWithError("the readout is not filled");
    times.report(state);
    state.SetItemsProcessed(state.iterations() * CHANNELS * FRAME_SAMPLES);
}
BENCHMARK(BM_readout)->Unit(benchmark::kMicrosecond)->Iterations(200)->Repetitions(5);

// A shown 2000 x 1000 time view of VIEW_TRACES x VIEW_POINTS points, or an empty one.
struct TimeView {
    PlotCanvas canvas{20, 10, 100};
    std::unique_ptr<CursorLines> lines;

    explicit TimeView(bool with_data) {
        canvas.resize(2000, 1000);
        canvas.set_grid(Qt::gray, LineStyle::Dashed, 0.5);
        if (with_data) {
            for (int k = 0; k < VIEW_TRACES; ++k) {
                QVector<double> x(VIEW_POINTS), y(VIEW_POINTS);
                for (int i = 0; i < VIEW_POINTS; ++i) {
                    x[i] = i / RATE * 8;
                    y[i] = 1000 * (k + 1) * std::sin(2 * M_PI * 0.05 * (k + 1) * x[i]) +
                           200 * (k + 1) * std::sin(2 * M_PI * (50 + k) * x[i]);
                }
                canvas.trace(std::move(x), std::move(y));
            }
            canvas.rescale();
        }
        lines = std::make_unique<CursorLines>(&canvas);
        QObject::connect(lines.get(), &CursorLines::dragged,
                         [this](CursorLines::Cursor c, double x) { lines->set_position(c, x); });
        lines->set_visible(true);
        lines->place_in_view();
        canvas.show();
        canvas.repaint_now();
        QCoreApplication::processEvents();
    }

    void settle() {
        // The queued repaint, then the widget's paint it asks for.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};

void send(QWidget* widget, QEvent::Type type, const QPointF& pos, Qt::MouseButton button,
          Qt::MouseButtons buttons) {
    QMouseEvent event(type, pos, widget->mapToGlobal(pos.toPoint()), button, buttons,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

void BM_drag(benchmark::State& state) {
    TimeView view(true);
    QWidget* w = &view.canvas;
    const double y = view.canvas.axes_rect().center().y();
    const double from = view.lines->pixel_x(CursorLines::A);
    send(w, QEvent::MouseButtonPress, QPointF(from, y), Qt::LeftButton, Qt::LeftButton);
    const int renders = view.canvas.render_count();
    PassTimes times;
    int step = 0;
    for (auto _ : state) {
        times.time([&] {
            const double x = from + 200 * std::sin(0.05 * ++step);
            send(w, QEvent::MouseMove, QPointF(x, y), Qt::NoButton, Qt::LeftButton);
            view.settle();
        });
    }
    send(w, QEvent::MouseButtonRelease, QPointF(from, y), Qt::LeftButton, Qt::NoButton);
    if (view.canvas.render_count() != renders) state.SkipWithError("a drag redrew the points");
    times.report(state);
}
BENCHMARK(BM_drag)->Unit(benchmark::kMicrosecond)->Iterations(100)->Repetitions(3);

void repaint(benchmark::State& state, bool with_data) {
    TimeView view(with_data);
    PassTimes times;
    for (auto _ : state) {
        times.time([&] {
            view.canvas.repaint_now();
            view.settle();
        });
    }
    times.report(state);
}
void BM_full_repaint(benchmark::State& state) {
    repaint(state, true);
}
void BM_empty_repaint(benchmark::State& state) {
    repaint(state, false);
}
BENCHMARK(BM_full_repaint)->Unit(benchmark::kMicrosecond)->Iterations(5)->Repetitions(3);
BENCHMARK(BM_empty_repaint)->Unit(benchmark::kMicrosecond)->Iterations(50)->Repetitions(3);

// The frame as raw little-endian int32, channel after channel, and the program's own figures as
// JSON beside it (FILE.json), for the NumPy side to check before it times anything.
int write_frame(const std::string& path) {
    const ReadoutFrame frame = make_frame();
    QFile raw(QString::fromStdString(path));
    if (!raw.open(QIODevice::WriteOnly)) return 1;
    for (const auto& channel : frame.channels)
        raw.write(reinterpret_cast<const char*>(channel.values.constData()),
                  channel.values.size() * sizeof(qint32));
    raw.close();

    const double* times = frame.times.constData();
    const size_t a = SampleTimes::nearest(times, FRAME_SAMPLES, CURSOR_A);
    const size_t b = SampleTimes::nearest(times, FRAME_SAMPLES, CURSOR_B);
    std::string json =
        "{\"rate\": " + std::to_string(RATE) + ", \"samples\": " + std::to_string(FRAME_SAMPLES) +
        ", \"index_a\": " + std::to_string(a) + ", \"index_b\": " + std::to_string(b) +
        ", \"step_channel\": " + std::to_string(STEP_CHANNEL) + ", \"channels\": [";
    char buffer[512];
    for (int k = 0; k < CHANNELS; ++k) {
        const auto& channel = frame.channels[static_cast<size_t>(k)];
        const auto s =
            SpanStatistics::of(channel.values.constData(), FRAME_SAMPLES, a, b, channel.scale);
        std::snprintf(buffer, sizeof buffer,
                      "%s{\"scale\": %.17g, \"stats\": [%.17g, %.17g, %.17g, %.17g, %.17g, %.17g, "
                      "%.17g, %.17g]}",
                      k ? ", " : "", channel.scale, s->at_a, s->at_b, s->difference, s->min, s->max,
                      s->range, s->mean, s->rms);
        json += buffer;
    }
    const auto& step = frame.channels[STEP_CHANNEL - 1];
    const StepFigures f =
        StepFigures::of(step.values.constData(), times, FRAME_SAMPLES, a, b, step.scale);
    json += "], \"step\": [";
    const std::optional<double> figures[] = {f.rise_time, f.overshoot, f.peak_time,
                                             f.settling_time};
    for (size_t i = 0; i < 4; ++i) {
        if (figures[i])
            std::snprintf(buffer, sizeof buffer, "%s%.17g", i ? ", " : "", *figures[i]);
        else
            std::snprintf(buffer, sizeof buffer, "%snull", i ? ", " : "");
        json += buffer;
    }
    json += "]}\n";
    QFile out(QString::fromStdString(path + ".json"));
    if (!out.open(QIODevice::WriteOnly)) return 1;
    out.write(json.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* path = write_frame_option(argc, argv)) return write_frame(path);
    return run_gui_benchmarks(argc, argv);
}
