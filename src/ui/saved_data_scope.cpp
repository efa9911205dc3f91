#include "saved_data_scope.h"

#include <QCheckBox>
#include <QComboBox>

#include "csv_writer.h"
#include "oscilloscope.h"
#include "plot_canvas.h"
#include "plot_data.h"
#include "plot_trace.h"
#include "scope_canvas.h"
#include "scope_table.h"
#include "tree_combo_box.h"

SavedDataScope::SavedDataScope(Oscilloscope& window) : SavedDataController(window, QString()) {
    // After the window's own handlers: the reference follows each channel's new state.
    ScopeTable& table = *window.grid_layout;
    for (int num = 0; num < Oscilloscope::CHANNELS_NUMBER; ++num) {
        connect(table.check_box_ch[num], &QCheckBox::stateChanged, this,
                [this] { _show_reference(); });
        connect(table.source_choice_ch[num], QOverload<int>::of(&QComboBox::activated), this,
                [this] { _show_reference(); });
        connect(table.multiply_ch[num], QOverload<int>::of(&QComboBox::activated), this,
                [this] { _show_reference(); });
    }
    connect(window.combo_box_num_ch, QOverload<int>::of(&QComboBox::activated), this,
            [this] { _show_reference(); });
}

QVector<double> SavedDataScope::frame_times(int n) {
    QVector<double> x(n);
    const double duration =
        static_cast<double>(n) / (PlotData::SEGMENT_LENGTH / PlotData::TIME_SEGMENT);
    for (int k = 0; k < n; ++k) x[k] = n > 1 ? k * duration / (n - 1) : 0.0;
    return x;
}

void SavedDataScope::show_opened(const ExportReader::Opened& opened) {
    Oscilloscope& window = _window;
    ScopeCanvas& scope = *window.canvas;
    window.check_box_auto_redraw->setChecked(false);

    // The display time whose frame has the opened length; a length the list lacks is added.
    const int blocks = opened.length / PlotData::SEGMENT_LENGTH;
    QComboBox* times = window.combo_box_time_to_show;
    int index = -1;
    for (int i = 0; i < times->count() && index < 0; ++i)
        if (PlotData::blocks_for_time(times->itemText(i).toDouble()) == blocks) index = i;
    if (index < 0) {
        const double seconds = blocks * PlotData::TIME_SEGMENT;
        index = 0;
        while (index < times->count() && times->itemText(index).toDouble() < seconds) ++index;
        times->insertItem(index, QString::number(seconds));
    }
    times->setCurrentIndex(index);
    window.change_time();

    scope.data.show_frame(opened.series);
    for (int num = 0; num < scope.num_plots; ++num) {
        const int field = scope.channel_bind[num];
        if (field == ScopeCanvas::UNBOUND || !scope.trace_visible(num)) continue;
        scope.update_data(num, opened.series[static_cast<size_t>(field)], false);
    }
    scope.redraw();
}

void SavedDataScope::_show_reference() {
    ScopeCanvas& scope = *_window.canvas;
    if (reference_traces.empty()) {
        if (!reference()) return;
        for (PlotTrace* trace : scope.plots)
            reference_traces.push_back(
                scope.canvas->trace({}, {}, reference_style(trace->color(), trace->line_width())));
    }
    const QVector<double> x = reference() ? frame_times(reference()->length) : QVector<double>();
    for (int num = 0; num < scope.num_plots; ++num) {
        PlotTrace* trace = reference_traces[static_cast<size_t>(num)];
        const int field = scope.channel_bind[num];
        if (!reference() || field == ScopeCanvas::UNBOUND || !scope.trace_visible(num) ||
            num >= _window.grid_layout->current_rows) {
            trace->clear();
            continue;
        }
        const Series& values = reference()->series[static_cast<size_t>(field)];
        const double coef = scope.multiply_coef[num];
        QVector<double> y(values.size());
        for (int k = 0; k < values.size(); ++k) y[k] = values[k] * coef;
        trace->set_data(x, std::move(y));
    }
    _set_legend(scope.canvas.get(), reference_traces.front()->color());
    scope.redraw();
}

QString SavedDataScope::_write_csv(const QString& title) {
    ScopeCanvas& scope = *_window.canvas;
    std::vector<CsvWriter::Column> columns;
    for (int num = 0; num < scope.num_plots; ++num) {
        const int field = scope.channel_bind[num];
        if (field == ScopeCanvas::UNBOUND || !scope.trace_visible(num) ||
            num >= _window.grid_layout->current_rows)
            continue;
        CsvWriter::Column column;
        column.name = scope.data.os_structure.fields_map[static_cast<size_t>(field)].first;
        column.values = scope.plots[static_cast<size_t>(num)]->y_data();
        columns.push_back(std::move(column));
    }
    return CsvWriter::write(title, QStringLiteral("data_"), QDateTime::currentDateTime(),
                            scope.data_x, columns);
}
