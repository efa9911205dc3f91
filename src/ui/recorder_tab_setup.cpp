// The recorder tab's part of a set-up: read from its controls, applied through them.
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>

#include "control_choice.h"
#include "recorder_tab.h"

Setup::Recorder RecorderTab::setup_part() const {
    Setup::Recorder part;
    part.fields = _combo_box_record_fields->currentText();
    part.mode = _combo_box_record_mode->currentText();
    part.before_s = _double_spin_box_record_before->value();
    part.after_s = _double_spin_box_record_after->value();
    part.minutes = _spin_box_record_minutes->value();
    part.split_minutes = _spin_box_record_split_minutes->value();
    return part;
}

void RecorderTab::apply_setup(const Setup::Recorder& part) {
    // Read when a recording starts: a running one goes on as it was started.
    ControlChoice::choose(_combo_box_record_fields, part.fields);
    ControlChoice::choose(_combo_box_record_mode, part.mode);
    _double_spin_box_record_before->setValue(part.before_s);
    _double_spin_box_record_after->setValue(part.after_s);
    _spin_box_record_minutes->setValue(part.minutes);
    _spin_box_record_split_minutes->setValue(part.split_minutes);
}
