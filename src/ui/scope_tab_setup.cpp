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

// Reads a row only where both the set-up's fixed row count and the canvas's plot count reach it,
// so rows beyond num_plots keep their defaults. Rows hidden by a smaller channel count are read
// too, keeping their pickers' last choices.
Setup::Scope ScopeTab::setup_part() const {
    Setup::Scope part;
    part.channels = _combo_box_num_ch->currentText().toInt();
    for (int i = 0; i < ControlChoices::SCOPE_CHANNELS && i < _canvas->num_plots; ++i) {
        Setup::ScopeRow& row = part.rows[static_cast<size_t>(i)];
        row.on = _table->is_on(i);
        row.field = _table->field(i);
        row.multiplier = _table->multiplier(i);
    }
    part.display_time_s = _combo_box_time_to_show->currentText().toDouble();
    part.auto_redraw = _check_box_auto_redraw->isChecked();
    part.cursors = _cursors->setup_part();
    part.trigger = _trigger->setup_part();
    return part;
}

void ScopeTab::apply_setup(const Setup::Scope& part) {
    // The channel count goes first, so the table shows the right rows before each row's choices
    // are made through the handlers.
    ControlChoice::choose(_combo_box_num_ch, QString::number(part.channels));
    for (int i = 0; i < ControlChoices::SCOPE_CHANNELS && i < _canvas->num_plots; ++i) {
        const Setup::ScopeRow& row = part.rows[static_cast<size_t>(i)];
        _table->set_on(i, row.on);
        _table->choose_multiplier(i, ControlChoices::multiply_text(row.multiplier));
        if (i >= part.channels) {
            // A hidden row keeps its choice in the picker only, as after fewer channels.
            _table->choose_field(i, row.field, true);
        } else if (!_table->choose_field(i, row.field) || !row.field) {
            _canvas->unbind(i);
            change_view(i);
        }
    }
    // The seconds become a block count that is selected in the list (added when missing), and
    // change_time then applies it like a user's choice.
    _select_time_for(PlotData::blocks_for_time(part.display_time_s));
    change_time();
    _check_box_auto_redraw->setChecked(part.auto_redraw);

    // The cursors follow the plot and channel choices above, then refresh to read the new traces.
    _cursors->apply_setup(part.cursors, part.cursors.step_channel);
    _cursors->refresh();

    // The trigger goes last; its own apply_setup arms with the mode set at the end.
    _trigger->apply_setup(part.trigger);
}
