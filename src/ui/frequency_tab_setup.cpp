// The frequency tab's part of a set-up: read from its controls, applied through their handlers.
#include <QCheckBox>
#include <QComboBox>

#include "control_choice.h"
#include "frequency_signals.h"
#include "frequency_tab.h"
#include "tree_combo_box.h"

Setup::Frequency FrequencyTab::setup_part() const {
    Setup::Frequency part;
    part.source = combo_box_freq_source->currentText();
    part.input = _signals->chosen(combo_box_freq_input);
    part.output = _signals->chosen(combo_box_freq_output);
    part.view = combo_box_freq_mode->currentText();
    part.window = combo_box_freq_window->currentText();
    part.segment = combo_box_freq_segment->currentText().toInt();
    part.db = check_box_freq_db->isChecked();
    part.phase_wrap = check_box_freq_wrap->isChecked();
    return part;
}

void FrequencyTab::apply_setup(const Setup::Frequency& part) {
    // The source first: it decides what the two pickers offer.
    ControlChoice::choose(combo_box_freq_source, part.source);
    _signals->choose(combo_box_freq_input, part.input);
    _signals->choose(combo_box_freq_output, part.output);
    ControlChoice::choose(combo_box_freq_mode, part.view);
    ControlChoice::choose(combo_box_freq_window, part.window);
    ControlChoice::choose(combo_box_freq_segment, QString::number(part.segment));
    check_box_freq_db->setChecked(part.db);
    check_box_freq_wrap->setChecked(part.phase_wrap);
}
