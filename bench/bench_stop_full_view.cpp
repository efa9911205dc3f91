// Full view of the time plot at Stop after the largest capture the window allows: 1112 blocks,
// 2.224 million samples per series. Measures the time from the Stop press to the rendered time
// plot, and the process's peak resident memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QWidget>
#include <cmath>
#include <memory>
#include <vector>

#include "canvas_2d.h"
#include "navigation_toolbar.h"
#include "plot_canvas.h"
#include "plot_data.h"
#include "plot_trace.h"

namespace {

constexpr int CAPTURED_BLOCKS = 1112;

// Smooth motion: per raw field a sine of its own period and phase, from one table.
QByteArray smooth_block(int raw_fields, int block) {
    static const std::vector<double> sine = [] {
        std::vector<double> table(20000);
        for (size_t i = 0; i < table.size(); ++i) table[i] = std::sin(2 * M_PI * i / table.size());
        return table;
    }();
    QByteArray bytes(PlotData::SEGMENT_LENGTH * raw_fields * 4, Qt::Uninitialized);
    auto* words = reinterpret_cast<qint32*>(bytes.data());
    for (int s = 0; s < PlotData::SEGMENT_LENGTH; ++s) {
        const size_t sample = static_cast<size_t>(block) * PlotData::SEGMENT_LENGTH + s;
        for (int k = 0; k < raw_fields; ++k) {
            const double value = sine[(sample * (1 + k % 5) + k * 997) % sine.size()];
            words[s * raw_fields + k] = static_cast<qint32>((100000.0 + 1000 * k) * value);
        }
    }
    return bytes;
}

double peak_rss_mib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

struct Views {
    PlotData plot_data;
    QWidget window;
    PlotCanvas* canvas = new PlotCanvas(20, 10, 100);
    NavigationToolbar* toolbar = new NavigationToolbar(canvas);
    PlotCanvas* canvas_time = new PlotCanvas(20, 10, 100);
    NavigationToolbar* toolbar_time = new NavigationToolbar(canvas_time);
    std::unique_ptr<Canvas2D> views;

    Views() {
        auto* layout = new QHBoxLayout(&window);
        layout->addWidget(canvas);
        layout->addWidget(canvas_time);
        window.resize(1920, 700);
        window.show();
        plot_data.plot_2d.change_2d_x_axis(1);
        plot_data.plot_2d.change_2d_y_axis(2);
        views = std::make_unique<Canvas2D>(canvas, toolbar, &plot_data.plot_2d, canvas_time,
                                           toolbar_time);
        plot_data.plot_2d.start();
        for (int b = 0; b < CAPTURED_BLOCKS; ++b)
            plot_data.parse_new_block(smooth_block(plot_data.num_fields_raw, b));
    }
};

std::unique_ptr<Views> views_holder;

void BM_StopFullView(benchmark::State& state) {
    if (!views_holder) views_holder = std::make_unique<Views>();
    Views& v = *views_holder;
    for (auto _ : state) {
        state.PauseTiming();
        // As during capture: the last page, thinned, on the time plot.
        v.plot_data.plot_2d.start();
        v.views->update_count = Canvas2D::UPDATE_PERIOD;
        v.views->update();
        QApplication::processEvents();
        const int renders = v.canvas_time->render_count();
        state.ResumeTiming();

        v.views->stop();
        QApplication::processEvents();

        state.PauseTiming();
        if (v.canvas_time->render_count() == renders ||
            v.views->plots_time[0]->size() != CAPTURED_BLOCKS * PlotData::SEGMENT_LENGTH)
            state.SkipWithError("the full view was not rendered");
        state.ResumeTiming();
    }
    state.counters["samples_per_series"] = v.views->plots_time[0]->size();
    state.counters["peak_rss_MiB"] = peak_rss_mib();
}
BENCHMARK(BM_StopFullView)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    views_holder.reset();
    return 0;
}
