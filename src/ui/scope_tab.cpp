/*
 * Builds the scope tab from the form's widgets: the ScopeCanvas plot, the ScopeTable of channel
 * rows, the trigger controls, saved data, computed (math) channels and the cursor readout. It
 * connects the table and combo boxes to canvas calls. The order of construction matters: the
 * canvas and table exist before the handlers that use them. _saved_data is built before
 * _build_math assigns its extra_columns, and _math before _build_cursors captures it. refresh
 * draws only while the scope tab is current. When computed channels are on, it waits until they
 * are computed, so the frame and the computed channels are drawn together.
 */
#include "scope_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "acquisition_session.h"
#include "csv_writer.h"
#include "cursor_readout.h"
#include "export_error.h"
#include "form_widget.h"
#include "label_report.h"
#include "math_channels.h"
#include "navigation_toolbar.h"
#include "plot_canvas.h"
#include "plot_data.h"
#include "saved_data_scope.h"
#include "scope_canvas.h"
#include "scope_colors.h"
#include "scope_table.h"
#include "scope_trigger.h"
#include "thread_order.h"
#include "tree_combo_box.h"

ScopeTab::ScopeTab(QWidget* form, AcquisitionSession& session, int channels)
    : _widget_plot(form_widget<QWidget>(form, QStringLiteral("widget_plot"))),
      _combo_box_num_ch(form_widget<QComboBox>(form, QStringLiteral("combo_box_num_ch"))),
      _combo_box_time_to_show(
          form_widget<QComboBox>(form, QStringLiteral("combo_box_time_to_show"))),
      _check_box_auto_redraw(form_widget<QCheckBox>(form, QStringLiteral("check_box_auto_redraw"))),
      _button_save_data(form_widget<QPushButton>(form, QStringLiteral("button_save_data"))),
      _label_save_data(form_widget<QLabel>(form, QStringLiteral("label_save_data"))),
      _tab_widget(form_widget<QTabWidget>(form, QStringLiteral("tab_widget"))),
      _tab_scope(form_widget<QWidget>(form, QStringLiteral("tab_scope"))),
      _session(session),
      _canvas(std::make_unique<ScopeCanvas>(session, channels, 1)) {
    // The plot widget takes the layout, with the toolbar above and the plot filling the rest.
    auto* plot_layout = new QVBoxLayout();
    plot_layout->setContentsMargins(0, 0, 0, 0);
    _canvas->place_in(*plot_layout);
    _widget_plot->setLayout(plot_layout);

    _table = std::make_unique<ScopeTable>(
        form_widget<QGridLayout>(form, QStringLiteral("grid_layout")), channels);
    connect(_table.get(), &ScopeTable::ticked, this, [this](int num) { change_view(num); });
    connect(_table.get(), &ScopeTable::field_chosen, this,
            [this](int num) { register_channel(num); });
    connect(_table.get(), &ScopeTable::multiplier_chosen, this,
            [this](int num) { change_multiply_coef(num); });
    // Makes each trace match its row's tick before any frame is drawn.
    for (int num = 0; num < channels; ++num) change_view(num);
    connect(_combo_box_num_ch, QOverload<int>::of(&QComboBox::activated), this,
            [this] { change_number(); });
    connect(_combo_box_time_to_show, QOverload<int>::of(&QComboBox::activated), this,
            [this] { change_time(); });
    // Applies the combo's initial display time; _trigger is still null here, so change_time does
    // not consult it.
    change_time();
    connect(_check_box_auto_redraw, &QCheckBox::stateChanged, this,
            [this] { change_auto_redraw(); });
    change_auto_redraw();
    connect(_button_save_data, &QPushButton::clicked, this, [this] { save_to_file(); });

    // The trigger is given change_time so it can apply the display time again itself.
    _trigger = std::make_unique<ScopeTrigger>(form, session, [this] { change_time(); });
    _saved_data = std::make_unique<SavedDataScope>(form, *_canvas, *_table);
    _build_math(form);
    _build_cursors(form);
}

ScopeTab::~ScopeTab() = default;

void ScopeTab::_build_cursors(QWidget* form) {
    CursorReadout::Widgets w = CursorReadout::form_widgets(form, QString());
    w.step_channel = form_widget<QComboBox>(form, QStringLiteral("combo_box_step_channel"));
    w.step_figures = form_widget<QLabel>(form, QStringLiteral("label_step_figures"));

    ScopeCanvas& scope = *_canvas;
    ScopeTable& table = *_table;
    MathChannels& math = *_math;
    // Captures references to parts the tab owns, and builds a new frame on each call. It lists the
    // ticked, bound rows with their full-resolution samples and multiplier, numbered i + 1. It
    // then lists each computed row that is on and has values, over the scope's times, numbered
    // NUMBER_BASE + row + 1.
    auto source = [&scope, &table, &math] {
        ReadoutFrame frame;
        frame.times = scope.data_x();
        for (int i = 0; i < scope.num_plots; ++i) {
            // The check against table.rows() excludes channels beyond the rows change_number left.
            const bool on =
                i < table.rows() && table.is_on(i) && scope.channel_bind(i) != ScopeCanvas::UNBOUND;
            if (!on) continue;
            const auto& [times, values] = scope.shown_samples(i);
            frame.channels.push_back({CursorReadout::row_heading(i + 1, table.field_text(i)),
                                      times,
                                      values,
                                      scope.multiply_coef(i),
                                      i + 1,
                                      QColor(ScopeColors::PLOT_COLORS.at(i)),
                                      {}});
        }
        for (int row = 0; row < MathChannels::ROWS; ++row) {
            if (!math.is_on(row) || math.values(row).isEmpty()) continue;
            frame.channels.push_back({math.heading(row),
                                      scope.data_x(),
                                      {},
                                      1,
                                      MathChannels::NUMBER_BASE + row + 1,
                                      QColor(MathChannels::COLORS.at(row)),
                                      math.values(row)});
        }
        return frame;
    };
    _cursors = std::make_unique<CursorReadout>(scope.canvas(), w, source, scope.num_plots);
    // The step channel can also be set to a computed row, with the same number the readout frame
    // gives it.
    for (int row = 0; row < MathChannels::ROWS; ++row)
        w.step_channel->addItem(QStringLiteral("M%1").arg(row + 1),
                                MathChannels::NUMBER_BASE + row + 1);

    // After the tab's own handlers: the readout sees the channel as it now is.
    const auto refresh = [this] { _cursors->refresh(); };
    connect(&table, &ScopeTable::ticked, this, refresh);
    connect(&table, &ScopeTable::field_chosen, this, refresh);
    connect(&table, &ScopeTable::multiplier_chosen, this, refresh);
    connect(_combo_box_num_ch, QOverload<int>::of(&QComboBox::activated), this, refresh);
    connect(_math.get(), &MathChannels::changed, this, refresh);
}

void ScopeTab::_build_math(QWidget* form) {
    _math = std::make_unique<MathChannels>(form, *_canvas, _table->layout(), _session);
    MathChannels& math = *_math;
    // Columns follow row order and include only rows that are on and have values. The lambda
    // refers to _math and relies on it staying alive.
    _saved_data->extra_columns = [&math] {
        std::vector<CsvWriter::Column> columns;
        for (int row = 0; row < MathChannels::ROWS; ++row) {
            if (!math.is_on(row) || math.values(row).isEmpty()) continue;
            CsvWriter::Column column;
            column.name = math.heading(row);
            column.values = math.values(row);
            columns.push_back(std::move(column));
        }
        return columns;
    };
}

void ScopeTab::refresh_task() {
    queue_call(this, [this] { refresh(); });
}

void ScopeTab::refresh() {
    // While another tab is current, no frame is taken and nothing is drawn.
    if (_tab_widget->currentWidget() != _tab_scope) return;
    // Without computed channels, the frame is taken and drawn at once.
    if (!_math->any_on()) {
        _canvas->update_canvas();
        _cursors->refresh();
        return;
    }
    // The computed channels' input fields come back in frame->extra.
    std::optional<ScopeCanvas::TakenFrame> frame = _canvas->take_frame(_math->fields());
    if (!frame) return;
    // The computed channels are computed on their worker; the frame is drawn with them, once.
    std::vector<Series> extra = std::move(frame->extra);
    // The taken frame moves into the callback and is drawn only when the computation completes.
    _math->compute(std::move(extra), [this, drawn = std::move(*frame)] {
        _canvas->draw_frame(drawn);
        _cursors->refresh();
    });
}

std::vector<int> ScopeTab::ticked_fields() const {
    std::vector<int> fields;
    // Both bounds apply. A field shown by several rows is listed once: rows 0 and 2 both bound to
    // field 5 give [5].
    for (int i = 0; i < _table->rows() && i < _canvas->num_plots; ++i) {
        const int field = _canvas->channel_bind(i);
        if (!_table->is_on(i) || field == ScopeCanvas::UNBOUND) continue;
        if (std::find(fields.begin(), fields.end(), field) == fields.end()) fields.push_back(field);
    }
    return fields;
}

TriggerSettings ScopeTab::trigger_settings() const {
    return _trigger->form_settings();
}

void ScopeTab::change_view(int num) {
    if (_table->is_on(num))
        _canvas->show_plot(num);
    else
        _canvas->hide_plot(num);
}

void ScopeTab::register_channel(int num) {
    const std::optional<QString> field = _table->field(num);
    // A row with no field chosen changes nothing.
    if (!field) return;
    _canvas->register_plot(num, *field, _table->is_on(num));
}

void ScopeTab::change_multiply_coef(int num) {
    _canvas->register_multiply_coef(num, _table->multiplier(num));
}

void ScopeTab::change_number() {
    const int n = _combo_box_num_ch->currentText().toInt();
    // The table is resized before the canvas unbinds the channels beyond n.
    _table->update_with_rows(n);
    _canvas->change_ch_num(n);
}

void ScopeTab::change_time() {
    // The trigger can hold back display-time changes; during construction _trigger is null and the
    // change goes through.
    if (_trigger && _trigger->hold_time_change()) return;
    _canvas->change_time_to_show(_combo_box_time_to_show->currentText().toDouble());
}

void ScopeTab::change_auto_redraw() {
    _canvas->set_auto_redraw(_check_box_auto_redraw->isChecked());
}

void ScopeTab::save_to_file() {
    try {
        // save_frame reports failure by throwing ExportError.
        const QString path = _session.save_frame();
        LabelReport::show_saved(_label_save_data, path);
    } catch (const ExportError& error) {
        // The export has logged its English error line already.
        LabelReport::show_save_error(_label_save_data, error);
    }
}

void ScopeTab::_select_time_for(int blocks) {
    QComboBox* times = _combo_box_time_to_show;
    // Picks the first item whose time maps to the given block count. Otherwise it inserts the
    // matching seconds in sorted position: with items 0.1, 0.5 and 1, a value of 0.3 goes in at
    // index 1.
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
}

void ScopeTab::show_opened(const ExportReader::Opened& opened) {
    ScopeCanvas& scope = *_canvas;
    // Auto redraw is turned off so that live frames do not replace the opened one.
    _check_box_auto_redraw->setChecked(false);
    // Integer division: any samples beyond whole segments do not count towards the block count.
    _select_time_for(opened.length / PlotData::SEGMENT_LENGTH);
    // The axis is rebuilt for the opened length first, because update_data drops series whose
    // length differs.
    change_time();

    _session.show_frame(opened.series);
    for (int num = 0; num < scope.num_plots; ++num) {
        const int field = scope.channel_bind(num);
        if (field == ScopeCanvas::UNBOUND || !scope.trace_visible(num)) continue;
        // Opened series are indexed by field, the same index a channel is bound to.
        scope.update_data(num, opened.series[static_cast<size_t>(field)], false);
    }
    scope.redraw();
    _cursors->refresh();
    // The computed channels are computed over the shown frame, and the plot and readout are
    // updated again when they are ready.
    _math->compute_shown([this] {
        _canvas->redraw();
        _cursors->refresh();
    });
}
