// The trajectory tab's part of a set-up: read from its controls, applied through their handlers.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QRadioButton>

#include "canvas_2d.h"
#include "control_choice.h"
#include "cursor_readout.h"
#include "saved_data_trajectory.h"
#include "time_view_box.h"
#include "trajectory_tab.h"

// Takes a snapshot of the tab's controls as a Setup::Trajectory, and apply_setup writes one back.
// The snapshot holds the axis and point-step choices, the time-or-XY view, each time-view row's
// switch and multiplier, colouring by error, and the cursor readout's own part.
Setup::Trajectory TrajectoryTab::setup_part() const {
    Setup::Trajectory part;
    // The combo boxes hold numbers as text; QString::toInt gives 0 for text that is not a number.
    part.axis_x = _combo_box_2d_x->currentText().toInt();
    part.axis_y = _combo_box_2d_y->currentText().toInt();
    part.point_step = _combo_box_2d_frequency_view->currentText().toInt();
    part.view =
        _radio_button_time_2d->isChecked() ? ControlChoices::VIEW_TIME : ControlChoices::VIEW_XY;
    const TimeViewBox& box = _views->time_view_box();
    for (int i = 0; i < ControlChoices::TIME_VIEW_ROWS; ++i) {
        part.time_rows[static_cast<size_t>(i)] = {box.is_on(i), box.multiplier(i)};
    }
    part.color_by_error = _saved_data->colors_by_error();
    part.cursors = _cursors->setup_part();
    return part;
}

// Values are set on the widgets themselves, by text for the combo boxes, rather than stored
// anywhere directly.
void TrajectoryTab::apply_setup(const Setup::Trajectory& part) {
    // While a capture runs or pauses its axes and point step are fixed, for a user as well.
    if (_combo_box_2d_x->isEnabled())
        ControlChoice::choose(_combo_box_2d_x, QString::number(part.axis_x));
    if (_combo_box_2d_y->isEnabled())
        ControlChoice::choose(_combo_box_2d_y, QString::number(part.axis_y));
    if (_combo_box_2d_frequency_view->isEnabled())
        ControlChoice::choose(_combo_box_2d_frequency_view, QString::number(part.point_step));
    if (part.view == ControlChoices::VIEW_TIME)
        _radio_button_time_2d->setChecked(true);
    else
        _radio_button_traj_2d->setChecked(true);

    TimeViewBox& box = _views->time_view_box();
    for (int i = 0; i < ControlChoices::TIME_VIEW_ROWS; ++i) {
        const Setup::TimeRow& row = part.time_rows[static_cast<size_t>(i)];
        box.set_on(i, row.on);
        // A row's multiplier is turned into its display text and chosen by that text.
        box.choose_multiplier(i, ControlChoices::multiply_text(row.multiplier));
    }
    _saved_data->set_color_by_error(part.color_by_error);

    _cursors->apply_setup(part.cursors);
    // Comes after the view, the rows and the cursors are all set, so it works on the applied
    // state.
    _capture_shown();
}
