// Full view of the time plot at Stop after the largest capture the window allows: 1112 blocks,
// 2.224 million samples per series. Measures the time from the Stop press to the rendered time
// plot, and the process's peak resident memory. Given --dump_time_view=PATH, it writes what the
// time plot then shows (its size and its traces) to PATH, for stop_full_view_matplotlib.py to
// draw the same data with matplotlib. In the same run, opening a 2-D export of that
// capture: from the call to the rendered views, the files read from the page cache. Then, with
// every point of that capture on the trajectory plot (point step 1): the time of one step of a pan
// drag there (a mouse move and the repaint it asks for), against a full repaint of the same plot
// in each PathRendering.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "acquisition_session.h"
#include "canvas_2d.h"
#include "form_widget.h"
#include "gui_benchmark_main.h"
#include "navigation_toolbar.h"
#include "oscilloscope.h"
#include "plot_canvas.h"
#include "plot_data.h"
#include "plot_trace.h"
#include "trajectory_tab.h"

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

// The real window, its trajectory tab showing the time view, and the largest capture.
struct Window {
    Oscilloscope window{OSC_FORM_DIR};

    Window() {
        window.resize(1440, 860);
        window.show();
        form_widget<QTabWidget>(&window, "tab_widget")
            ->setCurrentWidget(form_widget<QWidget>(&window, "tab_2d"));
        form_widget<QRadioButton>(&window, "radio_button_time_2d")->click();
        window.trajectory_tab().start_2d();
        AcquisitionSession& session = window.session();
        for (int b = 0; b < CAPTURED_BLOCKS; ++b)
            session.parse_new_block(smooth_block(session.num_fields_raw(), b));
    }

    // As during capture: the last page, thinned, on the time plot. Returns the time plot's
    // renderings so far.
    int show_last_page() {
        TrajectoryTab& tab = window.trajectory_tab();
        Canvas2D& views = tab.views();
        tab.start_2d();
        views.refresh_on_next_update();
        tab.refresh_task();
        QApplication::processEvents();
        return views.canvas_time()->render_count();
    }
};

std::unique_ptr<Window> window_holder;

void BM_StopFullView(benchmark::State& state) {
    if (!window_holder) window_holder = std::make_unique<Window>();
    Oscilloscope& window = window_holder->window;
    Canvas2D& views = window.trajectory_tab().views();
    QPushButton* stop = form_widget<QPushButton>(&window, "button_stop_2d");
    for (auto _ : state) {
        state.PauseTiming();
        const int renders = window_holder->show_last_page();
        state.ResumeTiming();

        stop->click();
        QApplication::processEvents();

        state.PauseTiming();
        if (views.canvas_time()->render_count() == renders ||
            views.time_trace(0).size() != CAPTURED_BLOCKS * PlotData::SEGMENT_LENGTH)
            state.SkipWithError("the full view was not rendered");
        state.ResumeTiming();
    }
    state.counters["samples_per_series"] = views.time_trace(0).size();
    state.counters["peak_rss_MiB"] = peak_rss_mib();
}
BENCHMARK(BM_StopFullView)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);

// The capture exported once into a scratch working directory; the folder opened again and again.
struct Exported {
    QTemporaryDir dir;
    QString folder;

    explicit Exported(Oscilloscope& window) {
        const QString previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        folder = dir.path() + window.session().save_capture();
        QDir::setCurrent(previous);
    }
};

std::unique_ptr<Exported> exported_holder;

void BM_Open2DExport(benchmark::State& state) {
    if (!window_holder) window_holder = std::make_unique<Window>();
    Oscilloscope& window = window_holder->window;
    if (!exported_holder) exported_holder = std::make_unique<Exported>(window);
    Canvas2D& views = window.trajectory_tab().views();
    for (auto _ : state) {
        state.PauseTiming();
        const int renders = window_holder->show_last_page();
        state.ResumeTiming();

        const bool opened = window.open_data(exported_holder->folder);
        QApplication::processEvents();

        state.PauseTiming();
        if (!opened || views.canvas_time()->render_count() == renders ||
            views.time_trace(0).size() != CAPTURED_BLOCKS * PlotData::SEGMENT_LENGTH)
            state.SkipWithError("the opened export was not rendered");
        state.ResumeTiming();
    }
    state.counters["samples_per_series"] = views.time_trace(0).size();
    state.counters["peak_rss_MiB"] = peak_rss_mib();
}
BENCHMARK(BM_Open2DExport)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);
// The trajectory plot after Stop, every point of the capture on it.
Canvas2D& stopped_trajectory_plot() {
    if (!window_holder) window_holder = std::make_unique<Window>();
    Oscilloscope& window = window_holder->window;
    Canvas2D& views = window.trajectory_tab().views();
    if (views.path().size() != CAPTURED_BLOCKS * PlotData::SEGMENT_LENGTH) {
        window.trajectory_tab().start_2d();
        form_widget<QPushButton>(&window, "button_stop_2d")->click();
        views.change_point_frequency(1);
        form_widget<QRadioButton>(&window, "radio_button_traj_2d")->click();
        QApplication::processEvents();
    }
    return views;
}

void send_mouse(QWidget* widget, QEvent::Type type, const QPoint& pos) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void BM_PanDragXY(benchmark::State& state) {
    Canvas2D& views = stopped_trajectory_plot();
    if (views.path().size() != CAPTURED_BLOCKS * PlotData::SEGMENT_LENGTH) {
        state.SkipWithError("the trajectory plot does not hold the whole capture");
        return;
    }
    PlotCanvas& plot = *views.canvas();
    views.toolbar()->pan();
    const QPoint centre = plot.axes_rect().center().toPoint();
    send_mouse(&plot, QEvent::MouseButtonPress, centre);
    int step = 0;
    for (auto _ : state) {
        // Back and forth around the press, a few pixels a step, as a hand drags.
        ++step;
        const QPoint pos = centre + QPoint(3 * (step % 20 - 10), 2 * (step % 14 - 7));
        const int renders = plot.render_count();
        send_mouse(&plot, QEvent::MouseMove, pos);
        QApplication::processEvents();
        if (plot.render_count() == renders) state.SkipWithError("the drag did not repaint");
    }
    send_mouse(&plot, QEvent::MouseButtonRelease, centre);
    views.toolbar()->pan();
    views.toolbar()->home();
    QApplication::processEvents();
}
BENCHMARK(BM_PanDragXY)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5);

void BM_ZoomStepXY(benchmark::State& state) {
    // A zoom step changes the axes' scale: the path is reduced anew and drawn.
    PlotCanvas& plot = *stopped_trajectory_plot().canvas();
    const PlotView home = plot.view();
    int step = 0;
    for (auto _ : state) {
        const double scale = ++step % 2 ? 0.9 : 1.0;
        const double cx = (home.x_lower + home.x_upper) / 2;
        const double cy = (home.y_lower + home.y_upper) / 2;
        const double hx = (home.x_upper - home.x_lower) / 2 * scale;
        const double hy = (home.y_upper - home.y_lower) / 2 * scale;
        plot.set_view(PlotView{cx - hx, cx + hx, cy - hy, cy + hy});
        plot.repaint_now();
        QApplication::processEvents();
    }
    plot.set_view(home);
}
BENCHMARK(BM_ZoomStepXY)->Unit(benchmark::kMillisecond)->Iterations(6)->Repetitions(5);

void BM_FullRepaintXY(benchmark::State& state, PathRendering rendering) {
    PlotCanvas& plot = *stopped_trajectory_plot().canvas();
    plot.set_path_rendering(rendering);
    for (auto _ : state) {
        plot.repaint_now();
        QApplication::processEvents();
    }
    plot.set_path_rendering(PathRendering::Accumulated);
}
BENCHMARK_CAPTURE(BM_FullRepaintXY, reused, PathRendering::Reused)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5);
BENCHMARK_CAPTURE(BM_FullRepaintXY, accumulated, PathRendering::Accumulated)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5);
BENCHMARK_CAPTURE(BM_FullRepaintXY, stroked, PathRendering::Stroked)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);

// The time plot as the last Stop left it: traces, width, height (int32), dpi (float64), samples
// (int32), then the samples' times and each shown trace's values (float64, little-endian as the
// machine's). Empty when the window was never made.
bool dump_time_view(const QString& path) {
    if (!window_holder) return false;
    Canvas2D& views = window_holder->window.trajectory_tab().views();
    std::vector<const PlotTrace*> shown;
    for (int i = 0; i < Canvas2D::NUMBER_OF_TIME_PLOTS; ++i)
        if (views.time_trace(i).is_visible_trace()) shown.push_back(&views.time_trace(i));
    if (shown.empty()) return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const PlotCanvas& plot = *views.canvas_time();
    const int32_t head[3] = {int32_t(shown.size()), plot.width(), plot.height()};
    const double dpi = plot.dpi();
    const int32_t samples = shown.front()->size();
    file.write(reinterpret_cast<const char*>(head), sizeof head);
    file.write(reinterpret_cast<const char*>(&dpi), sizeof dpi);
    file.write(reinterpret_cast<const char*>(&samples), sizeof samples);
    const auto write = [&file, samples](const QVector<double>& values) {
        file.write(reinterpret_cast<const char*>(values.constData()),
                   qint64(std::min<int>(samples, values.size())) * qint64(sizeof(double)));
    };
    write(shown.front()->x_data());
    for (const PlotTrace* trace : shown) write(trace->y_data());
    return file.error() == QFile::NoError;
}

}  // namespace

int main(int argc, char** argv) {
    // Our own option, taken out before Google Benchmark reads the rest.
    const char* const DUMP = "--dump_time_view=";
    QString dump_path;
    int kept = 0;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], DUMP, std::strlen(DUMP)) == 0)
            dump_path = QString::fromLocal8Bit(argv[i] + std::strlen(DUMP));
        else
            argv[kept++] = argv[i];
    }
    return run_gui_benchmarks(kept, argv, [&dump_path] {
        if (!dump_path.isEmpty() && !dump_time_view(dump_path))
            qWarning("the time view could not be written to %s", qPrintable(dump_path));
        exported_holder.reset();
        window_holder.reset();
    });
}
