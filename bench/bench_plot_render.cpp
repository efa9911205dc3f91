// Full renderings of a 2000 x 1000 pixel plot (20 x 10 inches at 100 dpi) offscreen:
// 8 traces of 10000 points (the scope), 8 traces of 2.2 million points as time series and as
// X-Y paths (the largest capture the trajectory views show at once). The data are the same
// closed-form series that plot_render_matplotlib.py draws with matplotlib.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cmath>

#include "gui_benchmark_main.h"
#include "plot_canvas.h"
#include "plot_trace.h"

namespace {
constexpr int TRACES = 8;
constexpr int SCOPE_POINTS = 10000;
constexpr int CAPTURE_POINTS = 2200000;
constexpr double SAMPLE_RATE = 20000;

void scope_series(int k, QVector<double>& x, QVector<double>& y) {
    x.resize(SCOPE_POINTS);
    y.resize(SCOPE_POINTS);
    for (int i = 0; i < SCOPE_POINTS; ++i) {
        const double t = i * 0.5 / (SCOPE_POINTS - 1);
        x[i] = t;
        y[i] = (k + 1) * std::sin(2 * M_PI * 4 * (k + 1) * t) + 0.1 * std::sin(2 * M_PI * 300 * t);
    }
}

void capture_time_series(int k, QVector<double>& x, QVector<double>& y) {
    x.resize(CAPTURE_POINTS);
    y.resize(CAPTURE_POINTS);
    for (int i = 0; i < CAPTURE_POINTS; ++i) {
        const double t = i / SAMPLE_RATE;
        x[i] = t;
        y[i] = 1000 * (k + 1) * std::sin(2 * M_PI * 0.05 * (k + 1) * t) +
               200 * (k + 1) * std::sin(2 * M_PI * (50 + k) * t);
    }
}

void capture_path(int k, QVector<double>& x, QVector<double>& y) {
    x.resize(CAPTURE_POINTS);
    y.resize(CAPTURE_POINTS);
    for (int i = 0; i < CAPTURE_POINTS; ++i) {
        const double t = i / SAMPLE_RATE;
        x[i] =
            1000 * (k + 1) * std::cos(2 * M_PI * 0.02 * t + k) + 5 * std::sin(2 * M_PI * 170 * t);
        y[i] = 1000 * (k + 1) * std::sin(2 * M_PI * 0.03 * t) + 5 * std::cos(2 * M_PI * 130 * t);
    }
}

// Draws the data on a 2000 x 1000 widget shown on the offscreen screen. A widget pass is what
// the user gets: the plot draws into its own paint buffers, reused from pass to pass (as
// matplotlib's canvas reuses its renderer), and the window's backing store takes them on. Each
// widget pass changes what the user's action changes: the scope's refresh sets every trace's
// data anew (new y values, as the scope scales each frame's samples), fits the axes and asks
// for a repaint; a pass over a capture pans its view a little, so axes, grid and traces are all
// drawn again (a pan keeps the axes' scale, so a long X-Y path keeps its reduction and is
// accumulated into an image anew). A pixmap pass draws into a new image each time, as saving a
// picture does, on a canvas not drawn before. A stroked pass is a widget pass with long X-Y
// paths reduced on every repaint and stroked by Qt, as they were first drawn; a reused pass one
// with the reduction kept and stroked by Qt.
enum class Target { Widget, Pixmap, Stroked, Reused };

void render(benchmark::State& state, void (*make)(int, QVector<double>&, QVector<double>&),
            Target target) {
    PlotCanvas canvas(20, 10, 100);
    canvas.resize(2000, 1000);
    if (target == Target::Stroked) canvas.set_path_rendering(PathRendering::Stroked);
    if (target == Target::Reused) canvas.set_path_rendering(PathRendering::Reused);
    canvas.set_grid(Qt::gray, LineStyle::Dashed, 0.5);
    for (int k = 0; k < TRACES; ++k) {
        QVector<double> x, y;
        make(k, x, y);
        canvas.trace(std::move(x), std::move(y));
    }
    canvas.rescale();
    if (target != Target::Pixmap) {
        canvas.show();
        canvas.repaint_now();
        QCoreApplication::processEvents();
    }
    const bool scope = make == scope_series;
    const std::vector<PlotTrace*> traces = canvas.traces();
    const auto [lower, upper] = canvas.x_range();
    int pass = 0;
    for (auto _ : state) {
        if (target != Target::Pixmap && scope) {
            for (PlotTrace* trace : traces) {
                const QVector<double>& y = trace->y_data();
                trace->set_data(trace->x_data(), QVector<double>(y.begin(), y.end()));
            }
            canvas.rescale();
            canvas.set_x_range(traces.front()->x_data().first(), traces.front()->x_data().last());
            canvas.request_repaint();
            QCoreApplication::processEvents();
        } else if (target != Target::Pixmap) {
            const double shift = (++pass % 2 ? 1e-3 : -1e-3) * (upper - lower);
            canvas.set_x_range(lower + shift, upper + shift);
            canvas.repaint_now();
            QCoreApplication::processEvents();
        } else {
            const QPixmap pixmap = canvas.render_pixmap();
            benchmark::DoNotOptimize(pixmap.cacheKey());
        }
    }
    state.counters["points"] = double(canvas.traces().front()->size()) * TRACES;
}
}  // namespace

BENCHMARK_CAPTURE(render, 8x10000, scope_series, Target::Widget)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(9);
BENCHMARK_CAPTURE(render, 8x2200000_time, capture_time_series, Target::Widget)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);
BENCHMARK_CAPTURE(render, 8x2200000_xy, capture_path, Target::Widget)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);
BENCHMARK_CAPTURE(render, 8x2200000_xy_stroked, capture_path, Target::Stroked)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK_CAPTURE(render, 8x2200000_xy_reused, capture_path, Target::Reused)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK_CAPTURE(render, 8x2200000_xy_pixmap, capture_path, Target::Pixmap)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);
BENCHMARK_CAPTURE(render, 8x10000_pixmap, scope_series, Target::Pixmap)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(9);
BENCHMARK_CAPTURE(render, 8x2200000_time_pixmap, capture_time_series, Target::Pixmap)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);

int main(int argc, char** argv) {
    return run_gui_benchmarks(argc, argv);
}
