// The scope refresh of a 10 s frame (200000 samples) with four channels bound, with the four
// computed channels off and on (each an expression of two fields, one with each filter). The
// refresh takes the frame, has the rows that are on computed on their worker, and draws the
// frame once they are back; feeding the frame is not timed. Wall time to the drawn frame and the
// CPU time of the whole process (every thread). Run:
// QT_QPA_PLATFORM=offscreen build/bench/bench_scope_refresh_math
#include <benchmark/benchmark.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <memory>

#include "acquisition_session.h"
#include "gui_benchmark_main.h"
#include "math_channels.h"
#include "oscilloscope.h"
#include "plot_data.h"
#include "scope_canvas.h"
#include "scope_tab.h"
#include "scope_table.h"
#include "tree_combo_box.h"

namespace {

constexpr double FRAME_SECONDS = 10;
const char* const FIELDS[] = {"Позиция REF / Ось 1", "Позиция / Ось 1", "Скорость / Ось 1",
                              "Скорость / Ось 2"};
const char* const EXPRESSIONS[] = {
    "[Позиция REF / Ось 1] - [Позиция / Ось 1]",
    "0.5 * ([Скорость / Ось 1] + [Скорость / Ось 2])",
    "[Позиция / Ось 1] * 2 - [Скорость / Ось 1]",
    "abs([Скорость / Ось 1]) - [Скорость / Ось 2]",
};

std::unique_ptr<Oscilloscope> window;
int next_block = 0;

void feed_frame(AcquisitionSession& session) {
    QByteArray block(PlotData::SEGMENT_LENGTH * session.num_fields_raw() * int(sizeof(qint32)),
                     Qt::Uninitialized);
    auto* words = reinterpret_cast<qint32*>(block.data());
    for (int b = 0; b < session.blocks_to_show(); ++b, ++next_block) {
        for (int k = 0; k < block.size() / int(sizeof(qint32)); ++k)
            words[k] = (next_block * 7919 + k * 104729) % 100000;
        session.parse_new_block(block);
    }
}

void set_up(bool math_on) {
    if (!window) {
        window = std::make_unique<Oscilloscope>(OSC_FORM_DIR);
        ScopeTab& tab = window->scope_tab();
        tab.canvas().change_time_to_show(FRAME_SECONDS);
        for (int ch = 0; ch < 4; ++ch) {
            tab.table().set_on(ch, true);
            tab.canvas().register_plot(ch, QString::fromUtf8(FIELDS[ch]), true);
        }
        for (int row = 0; row < MathChannels::ROWS; ++row) {
            tab.math().line_edit(row)->setText(QString::fromUtf8(EXPRESSIONS[row]));
            auto* filter = window->findChild<QComboBox*>(
                QStringLiteral("combo_box_math_filter_%1").arg(row + 1));
            filter->setCurrentIndex(row);
        }
    }
    for (int row = 0; row < MathChannels::ROWS; ++row)
        window->scope_tab().math().check_box(row)->setChecked(math_on);
}

void BM_ScopeRefresh(benchmark::State& state) {
    const bool math_on = state.range(0) != 0;
    set_up(math_on);
    ScopeTab& tab = window->scope_tab();
    ScopeCanvas& canvas = tab.canvas();
    for (auto _ : state) {
        state.PauseTiming();
        feed_frame(window->session());
        state.ResumeTiming();
        tab.refresh();
        while (tab.math().busy() > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (canvas.data_x().size() !=
        int(FRAME_SECONDS / PlotData::TIME_SEGMENT) * PlotData::SEGMENT_LENGTH)
        state.SkipWithError("the frame is not 10 s long");
    for (int row = 0; row < MathChannels::ROWS; ++row)
        if (window->scope_tab().math().is_on(row) != math_on ||
            (math_on && window->scope_tab().math().values(row).size() != canvas.data_x().size()))
            state.SkipWithError("a computed channel is not as asked");
    state.SetLabel(math_on ? "math on" : "math off");
}
BENCHMARK(BM_ScopeRefresh)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    return run_gui_benchmarks(argc, argv, [] { window.reset(); });
}
