// The scope tab's part of a set-up: read from its controls, applied through their handlers.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSignalBlocker>
#include <QSpinBox>
#include <algorithm>

#include "control_choice.h"
#include "cursor_readout.h"
#include "plot_data.h"
#include "scope_canvas.h"
#include "scope_tab.h"
#include "scope_table.h"
#include "scope_trigger.h"

namespace {

Setup::ScopeCursors cursors_of(const CursorReadout& readout) {
    const CursorReadout::Widgets& w = readout.widgets();
    Setup::ScopeCursors cursors;
    cursors.on = w.check_box->isChecked();
    cursors.a_s = w.spin_a->value();
    cursors.b_s = w.spin_b->value();
    const int step = w.step_channel ? w.step_channel->currentData().toInt() : 0;
    if (step > 0) cursors.step_channel = step;
    return cursors;
}

Setup::Trigger trigger_of(const ScopeTrigger& trigger) {
    Setup::Trigger part;
    part.mode = trigger.combo_box_trigger_mode->currentText();
    part.field = ControlChoice::chosen(trigger.combo_box_trigger_source);
    part.condition = trigger.combo_box_trigger_condition->currentText();
    part.reference = ControlChoice::chosen(trigger.combo_box_trigger_reference)
                         .value_or(ControlChoices::NO_REFERENCE);
    part.level = trigger.spin_box_trigger_level->value();
    part.position_percent = trigger.spin_box_trigger_position->value();
    return part;
}

void apply_trigger(ScopeTrigger& trigger, const Setup::Trigger& part) {
    ControlChoice::choose(trigger.combo_box_trigger_source, part.field);
    ControlChoice::choose(trigger.combo_box_trigger_condition, part.condition);
    ControlChoice::choose(trigger.combo_box_trigger_reference,
                          std::optional<QString>(part.reference));
    trigger.spin_box_trigger_level->setValue(static_cast<int>(part.level));
    trigger.spin_box_trigger_position->setValue(part.position_percent);
    // Last: the mode arms the trigger with every other setting in place.
    ControlChoice::choose(trigger.combo_box_trigger_mode, part.mode);
}

}  // namespace

Setup::Scope ScopeTab::setup_part() const {
    Setup::Scope part;
    part.channels = _combo_box_num_ch->currentText().toInt();
    for (int i = 0; i < ControlChoices::SCOPE_CHANNELS && i < _canvas->num_plots; ++i) {
        Setup::ScopeRow& row = part.rows[static_cast<size_t>(i)];
        row.on = _table->check_box_ch[i]->isChecked();
        row.field = ControlChoice::chosen(_table->source_choice_ch[i]);
        row.multiplier = _table->multiply_ch[i]->currentText().toDouble();
    }
    part.display_time_s = _combo_box_time_to_show->currentText().toDouble();
    part.auto_redraw = _check_box_auto_redraw->isChecked();
    part.cursors = cursors_of(*_cursors);
    part.trigger = trigger_of(*_trigger);
    return part;
}

void ScopeTab::apply_setup(const Setup::Scope& part) {
    ControlChoice::choose(_combo_box_num_ch, QString::number(part.channels));
    for (int i = 0; i < ControlChoices::SCOPE_CHANNELS && i < _canvas->num_plots; ++i) {
        const Setup::ScopeRow& row = part.rows[static_cast<size_t>(i)];
        _table->check_box_ch[i]->setChecked(row.on);
        ControlChoice::choose(_table->multiply_ch[i],
                              ControlChoices::multiply_text(row.multiplier));
        TreeComboBox* picker = _table->source_choice_ch[i];
        if (i >= part.channels) {
            // A hidden row keeps its choice in the picker only, as after fewer channels.
            const QSignalBlocker quiet(picker);
            ControlChoice::choose(picker, row.field);
        } else if (!ControlChoice::choose(picker, row.field) || !row.field) {
            _canvas->hide_plot(i);
            _canvas->channel_bind[i] = ScopeCanvas::UNBOUND;
            _canvas->remove_plot(i);
            change_view(i);
        }
    }
    _select_time_for(PlotData::blocks_for_time(part.display_time_s));
    change_time();
    _check_box_auto_redraw->setChecked(part.auto_redraw);

    const CursorReadout::Widgets& w = _cursors->widgets();
    w.spin_a->setValue(part.cursors.a_s);
    w.spin_b->setValue(part.cursors.b_s);
    if (w.step_channel)
        w.step_channel->setCurrentIndex(
            std::max(0, w.step_channel->findData(part.cursors.step_channel.value_or(0))));
    w.check_box->setChecked(part.cursors.on);
    _cursors->refresh();

    apply_trigger(*_trigger, part.trigger);
}
