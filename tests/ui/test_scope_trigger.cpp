/*
 * Checks the trigger group of a window built from the form in OSC_FORM_DIR: where it sits in the
 * scope control column, its widgets and their defaults, and how choices made in the form reach the
 * TriggerSettings read back through form_settings() and the session's trigger state. WindowForm
 * gives named access to the form's widgets, and TreePickerDriver picks fields in the two tree
 * combo boxes through their popups.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSpinBox>
#include <limits>

#include "acquisition_session.h"
#include "oscilloscope.h"
#include "scope_tab.h"
#include "scope_trigger.h"
#include "tree_combo_box.h"
#include "tree_picker_driver.h"
#include "window_form.h"

namespace {

// The item texts in list order, for comparing a whole list of choices at once.
QStringList items(const QComboBox* box) {
    QStringList texts;
    for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
    return texts;
}

}  // namespace

TEST(ScopeTriggerControls, FormGroupWidgetsAndDefaults) {
    Oscilloscope window(OSC_FORM_DIR);
    // The group sits between «Отображение» and «Выгрузка».
    auto* group = window.findChild<QGroupBox*>("group_box_trigger");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), "Синхронизация");
    auto* column = window.findChild<QLayout*>("layout_scope_controls");
    ASSERT_NE(column, nullptr);
    // Requiring a position above 0 makes sure there is an item before the group to read.
    const int at = column->indexOf(group);
    ASSERT_GT(at, 0);
    EXPECT_EQ(column->itemAt(at - 1)->widget()->objectName(), "group_box_display");
    EXPECT_EQ(column->itemAt(at + 1)->widget()->objectName(), "group_box_save");

    // Every trigger control must exist, carry a tool tip and sit inside the group.
    const char* names[] = {"combo_box_trigger_mode",      "combo_box_trigger_source",
                           "combo_box_trigger_condition", "combo_box_trigger_reference",
                           "spin_box_trigger_level",      "spin_box_trigger_position",
                           "button_trigger_arm",          "label_trigger_state"};
    for (const char* name : names) {
        const auto* widget = window.findChild<QWidget*>(name);
        ASSERT_NE(widget, nullptr) << name;
        EXPECT_FALSE(widget->toolTip().isEmpty()) << name;
        EXPECT_TRUE(group->isAncestorOf(widget)) << name;
    }
    // Source and reference must be tree combo boxes, since the next test picks through them with
    // TreePickerDriver.
    ASSERT_NE(qobject_cast<TreeComboBox*>(window.findChild<QWidget*>("combo_box_trigger_source")),
              nullptr);
    ASSERT_NE(
        qobject_cast<TreeComboBox*>(window.findChild<QWidget*>("combo_box_trigger_reference")),
        nullptr);

    const WindowForm trigger(window);
    EXPECT_EQ(items(trigger.combo_box_trigger_mode),
              QStringList({"Выкл.", "Авто", "Ждущий", "Однократный"}));
    EXPECT_EQ(trigger.combo_box_trigger_mode->currentText(), "Выкл.");
    EXPECT_EQ(items(trigger.combo_box_trigger_condition),
              QStringList({"Фронт", "Спад", "Фронт и спад", "Выход за ±уровень"}));
    EXPECT_EQ(trigger.combo_box_trigger_reference->currentText(), "—");
    EXPECT_EQ(trigger.combo_box_trigger_source->currentText(), "");
    // With no source chosen yet, the level spans the whole int range.
    EXPECT_EQ(trigger.spin_box_trigger_level->minimum(), std::numeric_limits<int>::min());
    EXPECT_EQ(trigger.spin_box_trigger_level->maximum(), std::numeric_limits<int>::max());
    EXPECT_EQ(trigger.spin_box_trigger_position->minimum(), 0);
    EXPECT_EQ(trigger.spin_box_trigger_position->maximum(), 100);
    EXPECT_EQ(trigger.spin_box_trigger_position->value(), 20);
    EXPECT_EQ(trigger.button_trigger_arm->text(), "Пуск");
    // The arm button stays disabled in «Выкл.»; the next test shows it enabled in «Однократный».
    EXPECT_FALSE(trigger.button_trigger_arm->isEnabled());
    EXPECT_EQ(trigger.label_trigger_state->text(), "");
    EXPECT_EQ(window.session().trigger_state(), TriggerState::Off);
}

TEST(ScopeTriggerControls, FormChoicesBecomeTheTriggerSettings) {
    Oscilloscope window(OSC_FORM_DIR);
    window.show();
    const WindowForm trigger(window);
    AcquisitionSession& data = window.session();

    // A bit field: level 0 or 1.
    TreePickerDriver source(trigger.combo_box_trigger_source);
    // The field is chosen under its heading, as a user would through the popup.
    ASSERT_TRUE(source.choose("DIN 1 / Модуль 1", "DIN Модуль 1"));
    // A bit field narrows the level range to 0..1, and choosing a word field widens it again.
    EXPECT_EQ(trigger.spin_box_trigger_level->minimum(), 0);
    EXPECT_EQ(trigger.spin_box_trigger_level->maximum(), 1);
    // A word field: the whole signed 32-bit range again.
    ASSERT_TRUE(source.choose("Позиция / Ось 1", "Ось 1"));
    EXPECT_EQ(trigger.spin_box_trigger_level->minimum(), std::numeric_limits<int>::min());
    trigger.spin_box_trigger_level->setValue(-2000000000);
    TreePickerDriver reference(trigger.combo_box_trigger_reference);
    ASSERT_TRUE(reference.choose("Позиция REF / Ось 1", "Ось 1"));
    // Index 3 is «Выход за ±уровень», read back as TriggerCondition::Outside.
    trigger.combo_box_trigger_condition->setCurrentIndex(3);
    trigger.spin_box_trigger_position->setValue(75);
    // Index 2 is «Ждущий», read back as TriggerMode::Normal.
    trigger.combo_box_trigger_mode->setCurrentIndex(2);

    TriggerSettings s = window.scope_tab().trigger().form_settings();
    EXPECT_EQ(s.mode, TriggerMode::Normal);
    EXPECT_EQ(s.source, data.parse_field_name("Позиция / Ось 1"));
    EXPECT_EQ(s.reference, data.parse_field_name("Позиция REF / Ось 1"));
    EXPECT_EQ(s.condition, TriggerCondition::Outside);
    EXPECT_EQ(s.level, -2000000000);
    EXPECT_EQ(s.position, 75);
    // No stream yet: nothing of the pre-trigger history is held.
    EXPECT_EQ(data.trigger_state(), TriggerState::Filling);
    EXPECT_EQ(trigger.label_trigger_state->text(), "Заполнение предыстории");

    // «—» again clears the reference.
    ASSERT_TRUE(reference.choose("—"));
    // A reference of -1 means no reference field.
    EXPECT_EQ(window.scope_tab().trigger().form_settings().reference, -1);

    // Index 3, «Однократный», is the mode that enables the arm button.
    trigger.combo_box_trigger_mode->setCurrentIndex(3);
    EXPECT_TRUE(trigger.button_trigger_arm->isEnabled());
    // Back to «Выкл.» the session returns to Off and the state label is cleared.
    trigger.combo_box_trigger_mode->setCurrentIndex(0);
    EXPECT_EQ(data.trigger_state(), TriggerState::Off);
    EXPECT_EQ(trigger.label_trigger_state->text(), "");
}
