/*
 * Gathers pointers to the main window's widgets by object name so tests can drive and read them.
 * WindowForm looks up each named widget once, in its constructor. ScopeRows and TimeRows scan
 * numbered names from 1 upwards and stop at the first row without a check box. For each row they
 * find its other widgets by the same number. All three must be built after the window's widgets
 * exist, since they only hold the pointers found at construction.
 */
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QWidget>
#include <vector>

#include "form_widget.h"
#include "scope_table.h"
#include "time_view_box.h"
#include "tree_combo_box.h"

// The window form's widgets that tests drive and read, found by object name as any tool finds
// them. Throws FormError when one is missing.
struct WindowForm {
    // A default-built form keeps every pointer null, so it can be declared before the window
    // exists and assigned later.
    WindowForm() = default;
    // The initialisers run in the order the members are declared, which this list follows; the
    // first lookup that throws abandons the whole form.
    explicit WindowForm(const QWidget& window)
        : widget_plot(find<QWidget>(window, "widget_plot")),
          combo_box_num_ch(find<QComboBox>(window, "combo_box_num_ch")),
          combo_box_time_to_show(find<QComboBox>(window, "combo_box_time_to_show")),
          check_box_auto_redraw(find<QCheckBox>(window, "check_box_auto_redraw")),
          button_save_data(find<QPushButton>(window, "button_save_data")),
          label_save_data(find<QLabel>(window, "label_save_data")),
          line_ip_address(find<QLineEdit>(window, "line_ip_address")),
          box_port_data(find<QSpinBox>(window, "box_port_data")),
          button_connect(find<QPushButton>(window, "button_connect")),
          button_disconnect(find<QPushButton>(window, "button_disconnect")),
          radio_button_new_data(find<QRadioButton>(window, "radio_button_new_data")),
          radio_button_new_data_2d(find<QRadioButton>(window, "radio_button_new_data_2d")),
          tab_widget(find<QTabWidget>(window, "tab_widget")),
          tab_scope(find<QWidget>(window, "tab_scope")),
          tab_2d(find<QWidget>(window, "tab_2d")),
          widget_plot_2d(find<QWidget>(window, "widget_plot_2d")),
          radio_button_traj_2d(find<QRadioButton>(window, "radio_button_traj_2d")),
          radio_button_time_2d(find<QRadioButton>(window, "radio_button_time_2d")),
          button_start_2d(find<QPushButton>(window, "button_start_2d")),
          button_stop_2d(find<QPushButton>(window, "button_stop_2d")),
          button_pause_2d(find<QPushButton>(window, "button_pause_2d")),
          combo_box_2d_x(find<QComboBox>(window, "combo_box_2d_x")),
          combo_box_2d_y(find<QComboBox>(window, "combo_box_2d_y")),
          combo_box_2d_frequency_view(find<QComboBox>(window, "combo_box_2d_frequency_view")),
          button_save_data_2d(find<QPushButton>(window, "button_save_data_2d")),
          label_save_data_2d(find<QLabel>(window, "label_save_data_2d")),
          label_warnings_2d(find<QLabel>(window, "label_warnings_2d")),
          label_max_error_x(find<QLabel>(window, "label_max_error_x")),
          label_max_error_y(find<QLabel>(window, "label_max_error_y")),
          label_connection_state(find<QLabel>(window, "label_connection_state")),
          button_open_data(find<QPushButton>(window, "button_open_data")),
          label_open_data(find<QLabel>(window, "label_open_data")),
          button_save_csv(find<QPushButton>(window, "button_save_csv")),
          button_reference(find<QPushButton>(window, "button_reference")),
          button_reference_clear(find<QPushButton>(window, "button_reference_clear")),
          button_open_data_2d(find<QPushButton>(window, "button_open_data_2d")),
          label_open_data_2d(find<QLabel>(window, "label_open_data_2d")),
          button_save_csv_2d(find<QPushButton>(window, "button_save_csv_2d")),
          button_reference_2d(find<QPushButton>(window, "button_reference_2d")),
          button_reference_clear_2d(find<QPushButton>(window, "button_reference_clear_2d")),
          check_box_color_by_error_2d(find<QCheckBox>(window, "check_box_color_by_error_2d")),
          combo_box_trigger_mode(find<QComboBox>(window, "combo_box_trigger_mode")),
          combo_box_trigger_source(find<TreeComboBox>(window, "combo_box_trigger_source")),
          combo_box_trigger_condition(find<QComboBox>(window, "combo_box_trigger_condition")),
          combo_box_trigger_reference(find<TreeComboBox>(window, "combo_box_trigger_reference")),
          spin_box_trigger_level(find<QSpinBox>(window, "spin_box_trigger_level")),
          spin_box_trigger_position(find<QSpinBox>(window, "spin_box_trigger_position")),
          button_trigger_arm(find<QPushButton>(window, "button_trigger_arm")),
          label_trigger_state(find<QLabel>(window, "label_trigger_state")) {}

    // Scope tab: the plot area, channel count, time span, redraw switch and save controls.
    QWidget* widget_plot = nullptr;
    QComboBox* combo_box_num_ch = nullptr;
    QComboBox* combo_box_time_to_show = nullptr;
    QCheckBox* check_box_auto_redraw = nullptr;
    QPushButton* button_save_data = nullptr;
    QLabel* label_save_data = nullptr;
    // Connection settings, read and set as text and a port number before pressing connect or
    // disconnect.
    QLineEdit* line_ip_address = nullptr;
    QSpinBox* box_port_data = nullptr;
    QPushButton* button_connect = nullptr;
    QPushButton* button_disconnect = nullptr;
    QRadioButton* radio_button_new_data = nullptr;
    QRadioButton* radio_button_new_data_2d = nullptr;
    // The tab widget and the two pages it holds, so tests can switch tabs with setCurrentWidget.
    QTabWidget* tab_widget = nullptr;
    QWidget* tab_scope = nullptr;
    QWidget* tab_2d = nullptr;
    // Trajectory (_2d) tab: the plot, its view mode, run buttons, axis fields and status labels.
    QWidget* widget_plot_2d = nullptr;
    QRadioButton* radio_button_traj_2d = nullptr;
    QRadioButton* radio_button_time_2d = nullptr;
    QPushButton* button_start_2d = nullptr;
    QPushButton* button_stop_2d = nullptr;
    QPushButton* button_pause_2d = nullptr;
    QComboBox* combo_box_2d_x = nullptr;
    QComboBox* combo_box_2d_y = nullptr;
    QComboBox* combo_box_2d_frequency_view = nullptr;
    QPushButton* button_save_data_2d = nullptr;
    QLabel* label_save_data_2d = nullptr;
    QLabel* label_warnings_2d = nullptr;
    QLabel* label_max_error_x = nullptr;
    QLabel* label_max_error_y = nullptr;
    // The label that tests read to follow the connection's state.
    QLabel* label_connection_state = nullptr;
    // Saved data, on the scope tab and (_2d) the trajectory tab.
    QPushButton* button_open_data = nullptr;
    // Each open button has its label, and each save button on this tab has a matching _2d twin
    // below.
    QLabel* label_open_data = nullptr;
    QPushButton* button_save_csv = nullptr;
    QPushButton* button_reference = nullptr;
    QPushButton* button_reference_clear = nullptr;
    QPushButton* button_open_data_2d = nullptr;
    QLabel* label_open_data_2d = nullptr;
    QPushButton* button_save_csv_2d = nullptr;
    QPushButton* button_reference_2d = nullptr;
    QPushButton* button_reference_clear_2d = nullptr;
    QCheckBox* check_box_color_by_error_2d = nullptr;
    // The scope's trigger («Синхронизация»).
    QComboBox* combo_box_trigger_mode = nullptr;
    // Source and reference are TreeComboBox, not plain combo boxes, so a test chooses their fields
    // through the tree popup, as TreePickerDriver does.
    TreeComboBox* combo_box_trigger_source = nullptr;
    QComboBox* combo_box_trigger_condition = nullptr;
    TreeComboBox* combo_box_trigger_reference = nullptr;
    QSpinBox* spin_box_trigger_level = nullptr;
    QSpinBox* spin_box_trigger_position = nullptr;
    QPushButton* button_trigger_arm = nullptr;
    QLabel* label_trigger_state = nullptr;

private:
    // The name is turned from Latin-1 into a QString; every name passed is a plain ASCII literal.
    template <typename T>
    static T* find(const QWidget& window, const char* name) {
        return form_widget<T>(&window, QString::fromLatin1(name));
    }
};

// The scope channel table's row widgets, found by the names ScopeTable gives them; index ch is
// the row of channel ch + 1. `owner`: the window, or any widget holding the table.
struct ScopeRows {
    // Row numbers start at 1, and a row's check box decides whether the row exists. A gap in the
    // numbering ends the scan, so later rows are not collected. An empty table leaves all vectors
    // empty.
    explicit ScopeRows(const QObject& owner) {
        for (int number = 1;; ++number) {
            // findChild returns null rather than throwing, which is what lets a missing check box
            // end the loop.
            auto* check_box = owner.findChild<QCheckBox*>(ScopeTable::CHECK_BOX_NAME.arg(number));
            if (!check_box) break;
            check_box_ch.push_back(check_box);
            // Once the check box is found, the row's other widgets are looked up through
            // form_widget, as WindowForm's members are.
            label_ch.push_back(form_widget<QLabel>(&owner, ScopeTable::SWATCH_NAME.arg(number)));
            source_choice_ch.push_back(
                form_widget<TreeComboBox>(&owner, ScopeTable::FIELD_NAME.arg(number)));
            multiply_ch.push_back(
                form_widget<QComboBox>(&owner, ScopeTable::MULTIPLIER_NAME.arg(number)));
        }
    }

    // The four vectors are filled together and always have the same length; index ch belongs to
    // channel ch + 1.
    std::vector<QCheckBox*> check_box_ch;
    std::vector<QLabel*> label_ch;
    std::vector<TreeComboBox*> source_choice_ch;
    std::vector<QComboBox*> multiply_ch;
};

// The trajectory tab's time rows (TimeViewBox), found by their names; index r is trace r + 1.
struct TimeRows {
    // Uses the same scan as ScopeRows with TimeViewBox's names, but these rows have no field
    // picker.
    explicit TimeRows(const QObject& owner) {
        for (int number = 1;; ++number) {
            auto* check_box = owner.findChild<QCheckBox*>(TimeViewBox::CHECK_BOX_NAME.arg(number));
            if (!check_box) break;
            check_box_ch.push_back(check_box);
            label_ch.push_back(form_widget<QLabel>(&owner, TimeViewBox::SWATCH_NAME.arg(number)));
            multiply_ch.push_back(
                form_widget<QComboBox>(&owner, TimeViewBox::MULTIPLIER_NAME.arg(number)));
        }
    }

    // These three vectors stay the same length; index r is trace r + 1.
    std::vector<QCheckBox*> check_box_ch;
    std::vector<QLabel*> label_ch;
    std::vector<QComboBox*> multiply_ch;
};
