// The frequency tab's part of a set-up: read from its controls, applied through their handlers.
#include <QCheckBox>
#include <QComboBox>

#include "control_choice.h"
#include "frequency_signals.h"
#include "frequency_tab.h"
#include "tree_combo_box.h"

// The segment is read from the combo's text with toInt, so a text that is not a number is saved as
// 0.
Setup::Frequency FrequencyTab::setup_part() const {
    Setup::Frequency part;
    part.source = _combo_box_freq_source->currentText();
    part.input = _signals->chosen(_combo_box_freq_input);
    part.output = _signals->chosen(_combo_box_freq_output);
    part.view = _combo_box_freq_mode->currentText();
    part.window = _combo_box_freq_window->currentText();
    part.segment = _combo_box_freq_segment->currentText().toInt();
    part.db = _check_box_freq_db->isChecked();
    part.phase_wrap = _check_box_freq_wrap->isChecked();
    return part;
}

void FrequencyTab::apply_setup(const Setup::Frequency& part) {
    // The source first: it decides what the two pickers offer.
    ControlChoice::choose(_combo_box_freq_source, part.source);
    // Both pickers are chosen through _signals, the same object that read them in setup_part, so a
    // saved choice is looked up the way it was stored.
    _signals->choose(_combo_box_freq_input, part.input);
    _signals->choose(_combo_box_freq_output, part.output);
    ControlChoice::choose(_combo_box_freq_mode, part.view);
    ControlChoice::choose(_combo_box_freq_window, part.window);
    // The number is turned back into text, e.g. 1024 into "1024", and chosen by that text, the
    // form setup_part read it from.
    ControlChoice::choose(_combo_box_freq_segment, QString::number(part.segment));
    _check_box_freq_db->setChecked(part.db);
    _check_box_freq_wrap->setChecked(part.phase_wrap);
}
