/*
 * The scope tab's saved-data controller. It draws a reference export under the live traces and
 * writes the drawn traces to CSV. Reference traces are created once, one per plot, on the first
 * redraw with a reference loaded; after that they are only refilled or cleared. Ticking, field and
 * multiplier changes in the table, and the channel-count combo, all redraw the reference. That
 * keeps it matched to each channel's binding and multiplier.
 */
#include "saved_data_scope.h"

#include <QCheckBox>
#include <QComboBox>

#include "csv_writer.h"
#include "form_widget.h"
#include "plot_canvas.h"
#include "plot_data.h"
#include "plot_trace.h"
#include "scope_canvas.h"
#include "scope_table.h"
#include "tree_combo_box.h"

SavedDataScope::SavedDataScope(QWidget* form, ScopeCanvas& scope, ScopeTable& table)
    : SavedDataController(form, QString()), _scope(scope), _table(table) {
    // After the tab's own handlers: the reference follows each channel's new state.
    connect(&table, &ScopeTable::ticked, this, [this] { _show_reference(); });
    connect(&table, &ScopeTable::field_chosen, this, [this] { _show_reference(); });
    connect(&table, &ScopeTable::multiplier_chosen, this, [this] { _show_reference(); });
    connect(form_widget<QComboBox>(form, QStringLiteral("combo_box_num_ch")),
            QOverload<int>::of(&QComboBox::activated), this, [this] { _show_reference(); });
}

QVector<double> SavedDataScope::frame_times(int n) {
    QVector<double> x(n);
    // Total time for n samples at SEGMENT_LENGTH samples per TIME_SEGMENT.
    const double duration =
        static_cast<double>(n) / (PlotData::SEGMENT_LENGTH / PlotData::TIME_SEGMENT);
    // Points run evenly from 0 to duration. For n = 5 and duration 10 they are 0, 2.5, 5, 7.5 and
    // 10. A single sample sits at 0, which avoids dividing by zero.
    for (int k = 0; k < n; ++k) x[k] = n > 1 ? k * duration / (n - 1) : 0.0;
    return x;
}

// A channel counts as drawn only when it is bound to a field, its trace is visible and the table
// has its row.
bool SavedDataScope::_drawn(int num) const {
    return _scope.channel_bind(num) != ScopeCanvas::UNBOUND && _scope.trace_visible(num) &&
           num < _table.rows();
}

void SavedDataScope::_show_reference() {
    // Styles are taken from each trace's colour and width at the moment the traces are built.
    if (_reference_traces.empty()) {
        if (!reference()) return;
        for (int num = 0; num < _scope.num_plots; ++num) {
            const PlotTrace& trace = _scope.trace(num);
            _reference_traces.push_back(
                _scope.canvas()->trace({}, {}, reference_style(trace.color(), trace.line_width())));
        }
    }
    const QVector<double> x = reference() ? frame_times(reference()->length) : QVector<double>();
    for (int num = 0; num < _scope.num_plots; ++num) {
        PlotTrace* trace = _reference_traces[static_cast<size_t>(num)];
        // Traces of undrawn channels are emptied but kept, so their indexes keep matching the
        // plots.
        if (!reference() || !_drawn(num)) {
            trace->clear();
            continue;
        }
        // The bound field's index picks the same field's series from the reference.
        const Series& values = reference()->series[static_cast<size_t>(_scope.channel_bind(num))];
        const double coef = _scope.multiply_coef(num);
        QVector<double> y(values.size());
        for (int k = 0; k < values.size(); ++k) y[k] = values[k] * coef;
        trace->set_data(x, std::move(y));
    }
    // The legend uses the first reference trace's colour.
    _set_legend(_scope.canvas(), _reference_traces.front()->color());
    _scope.redraw();
}

QString SavedDataScope::_write_csv(const QString& title) {
    std::vector<CsvWriter::Column> columns;
    for (int num = 0; num < _scope.num_plots; ++num) {
        // Only drawn channels become columns. Each is named by its bound field in the table's
        // layout and holds what the trace shows now.
        if (!_drawn(num)) continue;
        const int field = _scope.channel_bind(num);
        CsvWriter::Column column;
        column.name = _table.layout().fields_map[static_cast<size_t>(field)].first;
        column.values = _scope.trace(num).y_data();
        columns.push_back(std::move(column));
    }
    // When set, extra_columns adds columns after the traces.
    if (extra_columns)
        for (CsvWriter::Column& column : extra_columns()) columns.push_back(std::move(column));
    return CsvWriter::write(title, PlotData::EXPORT_PREFIX, QDateTime::currentDateTime(),
                            _scope.data_x(), columns);
}
