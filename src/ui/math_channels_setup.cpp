// The computed channels' part of a set-up: read from their rows, applied through their handlers.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalBlocker>

#include "math_channels.h"

Setup::Math MathChannels::setup_part() const {
    Setup::Math part;
    for (int row = 0; row < ROWS; ++row) {
        const size_t r = static_cast<size_t>(row);
        Setup::MathRow& saved = part.rows[r];
        saved.on = is_on(row);
        saved.expression = _edit[r]->text();
        saved.filter = _filter[r]->currentText();
        saved.cutoff_hz = _cutoff[r]->value();
        saved.multiplier = _multiplier[r]->currentText().toDouble();
    }
    return part;
}

void MathChannels::apply_setup(const Setup::Math& part) {
    for (int row = 0; row < ROWS; ++row) {
        const size_t r = static_cast<size_t>(row);
        const Setup::MathRow& loaded = part.rows[r];
        {
            // Each of these would recompute a row that is on: it is applied once, below.
            const QSignalBlocker quiet_filter(_filter[r]);
            const QSignalBlocker quiet_cutoff(_cutoff[r]);
            const QSignalBlocker quiet_multiplier(_multiplier[r]);
            _edit[r]->setText(loaded.expression);
            _filter[r]->setCurrentIndex(_filter[r]->findText(loaded.filter));
            _cutoff[r]->setValue(loaded.cutoff_hz);
            _multiplier[r]->setCurrentIndex(
                _multiplier[r]->findText(ControlChoices::multiply_text(loaded.multiplier)));
        }
        if (loaded.on && is_on(row)) {
            apply(row);
        } else if (loaded.on != is_on(row)) {
            // Through _switch: on applies the row, off takes its trace away.
            _check[r]->setChecked(loaded.on);
        }
        if (!loaded.on) {
            // A reason about the text the row held before.
            _error[r].clear();
            _show_errors();
        }
    }
}
