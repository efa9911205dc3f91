/*
 * Builds and runs the scope's computed channels: each of ROWS rows gets its widgets on two grid
 * lines and a trace of its own on the scope canvas. Editing a row goes through apply, which parses
 * the expression against the structure's field names, keeps a MathChannel and, when the row is on,
 * queues a job for the shown frame. Jobs carry the row's generation at queue time and run on a
 * private ProcessThread. Results return through queue_call, and a result whose generation has
 * since changed is dropped. compute and compute_shown do the same for every row that is on, _busy
 * counts batches still in flight, and every row's error is joined in one label.
 */
#include "math_channels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "acquisition_session.h"
#include "form_widget.h"
#include "math_filter.h"
#include "output_streamer_structure.h"
#include "plot_canvas.h"
#include "plot_trace.h"
#include "process_thread.h"
#include "scope_canvas.h"
#include "scope_table.h"
#include "thread_order.h"
#include "tree_combo_box.h"

namespace {
// COLUMNS is the count of the others, used so the expression spans from EDIT_COL to the last
// column.
enum Column { CHECK_COL, SWATCH_COL, EDIT_COL, FILTER_COL, CUTOFF_COL, MULTIPLY_COL, COLUMNS };
constexpr int SWATCH_WIDTH = 24;
constexpr int EDIT_MIN_WIDTH = 200;
// The field picker only inserts names: its popup opens as wide as the names need.
constexpr int PICKER_MIN_WIDTH = 80;

// Rows are numbered from 1 in object names: name_of("check_box_math", 0) gives "check_box_math_1".
QString name_of(const char* what, int row) {
    return QStringLiteral("%1_%2").arg(QLatin1String(what)).arg(row + 1);
}
}  // namespace

MathChannels::MathChannels(QWidget* form, ScopeCanvas& scope,
                           const OutputStreamerStructure& structure, AcquisitionSession& session)
    : _scope(scope),
      _session(session),
      _label_error(form_widget<QLabel>(form, QStringLiteral("label_math_error"))),
      _worker(std::make_unique<ProcessThread>()) {
    // The field names in the order of fields_map; this list is what apply hands to
    // MathExpression::parse.
    for (const auto& [name, entry] : structure.fields_map) _names.push_back(name.toStdString());
    auto* grid = form_widget<QGridLayout>(form, QStringLiteral("grid_layout_math"));
    // The grid's parent widget owns every row's widgets.
    for (int row = 0; row < ROWS; ++row) _build_row(grid, grid->parentWidget(), row, structure);
    // Every _error is still empty here, so this clears the label's text and style.
    _show_errors();
    _worker->start();
}

MathChannels::~MathChannels() {
    // Tasks of the worker use this, so it is stopped and waited for before any member is
    // destroyed.
    _worker->stop_thread();
    _worker->wait_finished();
}

void MathChannels::_build_row(QGridLayout* grid, QWidget* owner, int row,
                              const OutputStreamerStructure& structure) {
    const size_t r = static_cast<size_t>(row);
    auto* check = new QCheckBox(QStringLiteral("M%1").arg(row + 1), owner);
    check->setObjectName(name_of("check_box_math", row));
    check->setToolTip(QStringLiteral("Показать вычисляемый канал на осциллограмме"));
    auto* swatch = new QLabel(owner);
    // The same COLORS entry colours the trace below, so the swatch matches its trace.
    swatch->setStyleSheet(QStringLiteral("background-color: ") + COLORS[r]);
    swatch->setMinimumWidth(SWATCH_WIDTH);
    swatch->setToolTip(QStringLiteral("Цвет вычисляемого канала"));
    auto* edit = new QLineEdit(owner);
    edit->setObjectName(name_of("line_edit_math", row));
    edit->setMinimumWidth(EDIT_MIN_WIDTH);
    edit->setToolTip(QStringLiteral(
        "Выражение: поля в квадратных скобках, числа, + - * / ^, скобки, abs, sqrt, sin, cos, "
        "min, max, sign. Применяется по Enter, при выходе из поля и при включении канала"));
    auto* picker = new TreeComboBox(structure, owner);
    picker->setObjectName(name_of("combo_box_math_field", row));
    picker->setMinimumWidth(PICKER_MIN_WIDTH);
    picker->setPlaceholderText(PICK_FIELD);
    // With no current item the placeholder shows, and picking any field fires activated.
    picker->setCurrentIndex(-1);
    picker->setToolTip(QStringLiteral("Вставить имя поля в выражение в позиции курсора"));
    auto* filter = new QComboBox(owner);
    filter->setObjectName(name_of("combo_box_math_filter", row));
    for (const char* label : MathFilter::LABELS) filter->addItem(QString::fromUtf8(label));
    filter->setToolTip(QStringLiteral("Фильтр, применяемый к результату выражения"));
    auto* cutoff = new QDoubleSpinBox(owner);
    cutoff->setObjectName(name_of("double_spin_box_math_cutoff", row));
    cutoff->setRange(MathFilter::CUTOFF_MIN_HZ, MathFilter::CUTOFF_MAX_HZ);
    cutoff->setDecimals(0);
    cutoff->setValue(MathFilter::CUTOFF_DEFAULT_HZ);
    cutoff->setSuffix(QStringLiteral(" Гц"));
    // valueChanged then fires on Enter or focus loss, not on each typed digit, so a row is not
    // recomputed for half-typed values.
    cutoff->setKeyboardTracking(false);
    cutoff->setToolTip(QStringLiteral("Частота среза ФНЧ"));
    auto* multiplier = new QComboBox(owner);
    multiplier->setObjectName(name_of("combo_box_math_multiplier", row));
    for (double value : ScopeTable::MULTIPLY_LIST) multiplier->addItem(QString::number(value));
    multiplier->setCurrentText(QString::number(ScopeTable::DEFAULT_MULTIPLIER));
    multiplier->setToolTip(QStringLiteral("Множитель результата"));

    // Two lines a row, the expression above its controls, so that the side panel stays as
    // narrow as the channel table and the plot keeps its width on a laptop screen.
    const int line = 2 * row;
    grid->addWidget(check, line, CHECK_COL);
    grid->addWidget(swatch, line, SWATCH_COL);
    // The expression spans the row's remaining columns: from EDIT_COL 2 to COLUMNS 6 is 4 columns.
    grid->addWidget(edit, line, EDIT_COL, 1, COLUMNS - EDIT_COL);
    grid->addWidget(picker, line + 1, EDIT_COL);
    grid->addWidget(filter, line + 1, FILTER_COL);
    grid->addWidget(cutoff, line + 1, CUTOFF_COL);
    grid->addWidget(multiplier, line + 1, MULTIPLY_COL);
    // Only the expression column takes spare width.
    grid->setColumnStretch(EDIT_COL, 1);
    _check[r] = check;
    _edit[r] = edit;
    _picker[r] = picker;
    _filter[r] = filter;
    _cutoff[r] = cutoff;
    _multiplier[r] = multiplier;
    // The trace stays empty until the row is computed.
    _trace[r] = _scope.canvas()->trace();
    _trace[r]->set_color(QColor(QString::fromLatin1(COLORS[r])));
    _trace[r]->clear();

    connect(check, &QCheckBox::toggled, this, [this, row] { _switch(row); });
    connect(edit, &QLineEdit::editingFinished, this, [this, row] {
        // Leaving an empty expression of a row that is off clears its error rather than parsing
        // the empty text.
        if (!is_on(row) && _edit[static_cast<size_t>(row)]->text().trimmed().isEmpty()) {
            _error[static_cast<size_t>(row)].clear();
            _show_errors();
            return;
        }
        apply(row);
    });
    connect(picker, QOverload<int>::of(&QComboBox::activated), this,
            [this, row] { _insert_field(row); });
    // Filter, cutoff and multiplier changes recompute only a row that is on; a row that is off
    // takes them up when it is next applied.
    const auto recompute = [this, row] {
        if (is_on(row)) apply(row);
    };
    connect(filter, QOverload<int>::of(&QComboBox::activated), this, recompute);
    connect(cutoff, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, recompute);
    connect(multiplier, QOverload<int>::of(&QComboBox::activated), this, recompute);
}

void MathChannels::_insert_field(int row) {
    TreeComboBox* picker = _picker[static_cast<size_t>(row)];
    const QString text = picker->currentText();
    // An empty choice or a heading of the tree inserts nothing.
    if (!text.isEmpty() && !TreeComboBox::is_heading(text)) {
        QLineEdit* edit = _edit[static_cast<size_t>(row)];
        // Inserts at the cursor: a field named N becomes "[N]".
        edit->insert(QLatin1Char('[') + text + QLatin1Char(']'));
        edit->setFocus();
    }
    // The reset is blocked so that setting index -1 fires no handler; the root index goes back to
    // the top of the tree.
    const QSignalBlocker blocker(picker);
    picker->setRootModelIndex(QModelIndex());
    picker->setCurrentIndex(-1);
}

bool MathChannels::is_on(int row) const {
    return _check[static_cast<size_t>(row)]->isChecked();
}

QString MathChannels::heading(int row) const {
    return QStringLiteral("M%1: %2").arg(row + 1).arg(_edit[static_cast<size_t>(row)]->text());
}

// Ticking goes to apply, which emits the signals. Unticking bumps the generation so any result in
// flight is dropped, and empties the values so _draw clears the trace.
void MathChannels::_switch(int row) {
    if (is_on(row)) {
        apply(row);
        return;
    }
    const size_t r = static_cast<size_t>(row);
    ++_generation[r];
    _values[r].clear();
    _draw(row);
    emit rows_switched();
    emit changed();
}

bool MathChannels::any_on() const {
    for (int row = 0; row < ROWS; ++row)
        if (is_on(row)) return true;
    return false;
}

// A row that is off gives nullopt even when it holds a parsed channel, so fields() and _jobs skip
// it.
std::optional<MathChannel> MathChannels::channel(int row) const {
    return is_on(row) ? _channel[static_cast<size_t>(row)] : std::nullopt;
}

void MathChannels::apply(int row) {
    const size_t r = static_cast<size_t>(row);
    // Bumped first, so every job queued earlier for this row is dropped on return, whether or not
    // the new text parses.
    ++_generation[r];
    const MathExpression expression = MathExpression::parse(_edit[r]->text().toStdString(), _names);
    if (!expression.valid()) {
        _channel[r].reset();
        _error[r] =
            QStringLiteral("M%1: %2").arg(row + 1).arg(QString::fromStdString(expression.reason()));
        _show_errors();
        // Unticking comes back through _switch, which takes the trace away.
        if (is_on(row)) _check[r]->setChecked(false);
        return;
    }
    // The filter kind is the combo's index, the order of MathFilter::LABELS that filled it.
    _channel[r] = MathChannel(
        expression,
        MathFilter(MathFilter::Kind(_filter[r]->currentIndex()), SAMPLE_RATE, _cutoff[r]->value()),
        _multiplier[r]->currentText().toDouble());
    _error[r].clear();
    _show_errors();
    // A row that is off keeps its parsed channel but queues nothing; channel() hides it until
    // ticked.
    if (!is_on(row)) return;
    emit rows_switched();
    const std::vector<int>& fields = expression.fields();
    std::vector<Series> shown;
    // shown[k] holds the samples of fields[k], the pairing _jobs expects.
    for (int field : fields) shown.push_back(_session.published_series(field));
    // count is the time axis length; each input must have exactly this many samples to be used.
    _queue(_jobs({row}, fields, shown), _scope.data_x().size(), [this] {
        _scope.redraw();
        emit changed();
    });
}

// Sorted and deduplicated: rows reading {3, 1} and {1, 5} give {1, 3, 5}.
std::vector<int> MathChannels::fields() const {
    std::vector<int> all;
    for (int row = 0; row < ROWS; ++row) {
        const std::optional<MathChannel> own = channel(row);
        if (!own) continue;
        all.insert(all.end(), own->expression().fields().begin(), own->expression().fields().end());
    }
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}

std::vector<MathChannels::Job> MathChannels::_jobs(const std::vector<int>& rows,
                                                   const std::vector<int>& fields,
                                                   const std::vector<Series>& series) const {
    std::vector<Job> jobs;
    for (int row : rows) {
        const std::optional<MathChannel> own = channel(row);
        if (!own) continue;
        // The generation is taken now, so the result can be matched against the row when it
        // returns.
        Job job{row, _generation[static_cast<size_t>(row)], *own, {}};
        for (int field : own->expression().fields()) {
            // lower_bound finds the field's index in the sorted fields, which is its index in
            // series.
            const auto at = std::lower_bound(fields.begin(), fields.end(), field) - fields.begin();
            // A field with no series behind it empties the whole batch, so no row is computed;
            // done still runs.
            if (static_cast<size_t>(at) >= series.size()) return {};
            job.inputs.push_back(series[static_cast<size_t>(at)]);
        }
        jobs.push_back(std::move(job));
    }
    return jobs;
}

// Every row is offered; _jobs skips those that are off.
void MathChannels::compute(std::vector<Series> series, std::function<void()> done) {
    std::vector<int> rows;
    for (int row = 0; row < ROWS; ++row) rows.push_back(row);
    _queue(_jobs(rows, fields(), series), _scope.data_x().size(), std::move(done));
}

void MathChannels::compute_shown(std::function<void()> done) {
    std::vector<Series> series;
    for (int field : fields()) series.push_back(_session.published_series(field));
    compute(std::move(series), std::move(done));
}

void MathChannels::_queue(std::vector<Job> jobs, int count, std::function<void()> done) {
    // Raised on the GUI thread and lowered in the delivered callback, so busy() counts batches not
    // yet drawn.
    ++_busy;
    // Runs on the worker and touches only the moved jobs and count, never the widgets.
    _worker->add_task([this, jobs = std::move(jobs), count, done = std::move(done)]() mutable {
        std::vector<std::pair<int, int>> rows;
        std::vector<QVector<double>> results;
        for (const Job& job : jobs) {
            QVector<double> values;
            std::vector<const int32_t*> inputs;
            // A frame of another length than the time axis is not the one shown: nothing to draw.
            for (const Series& input : job.inputs)
                if (input.size() == count) inputs.push_back(input.constData());
            // If any input had another length, values stays empty and _draw clears the row's
            // trace.
            if (inputs.size() == job.inputs.size()) {
                values.resize(count);
                job.channel.compute(inputs, static_cast<size_t>(count), values.data());
            }
            // Each job yields a result, empty or not, so rows and results stay paired by index.
            rows.emplace_back(job.row, job.generation);
            results.push_back(std::move(values));
        }
        queue_call(this, [this, rows = std::move(rows), results = std::move(results),
                          done = std::move(done)] {
            --_busy;
            for (size_t k = 0; k < rows.size(); ++k) {
                const auto [row, generation] = rows[k];
                const size_t r = static_cast<size_t>(row);
                // A row changed since it was queued keeps its newer state; its stale result is
                // dropped.
                if (generation != _generation[r]) continue;
                _values[r] = results[k];
                _draw(row);
            }
            // Runs after the batch is handled, even when nothing was drawn.
            if (done) done();
        });
    });
}

void MathChannels::_draw(int row) {
    const size_t r = static_cast<size_t>(row);
    // Computed for another display time: not the frame shown.
    if (_values[r].size() != _scope.data_x().size()) _values[r].clear();
    if (_values[r].isEmpty()) {
        _trace[r]->clear();
        return;
    }
    _trace[r]->set_data(_scope.data_x(), _values[r]);
}

void MathChannels::_show_errors() {
    QString text;
    // The non-empty errors are joined in row order, one per line.
    for (const QString& error : _error)
        if (!error.isEmpty()) text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + error;
    _label_error->setText(text);
    _label_error->setStyleSheet(text.isEmpty() ? QString() : ERROR_STYLE);
}
