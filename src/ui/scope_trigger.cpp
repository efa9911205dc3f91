/*
 * Links the form's trigger widgets to the session's trigger. Each edit of condition, source,
 * reference, level or position becomes TriggerSettings passed to AcquisitionSession::set_trigger,
 * except while the session reports Stopped; then only a mode change or the arm button re-arms it.
 * The constructor swaps the form's plain source and reference lists for field-tree pickers, puts
 * «—» first in the reference tree, starts a timer that copies the session's state into the label,
 * and arms once. A display time change held while Stopped is applied through the apply_time
 * callback at the next arming.
 */
#include "scope_trigger.h"

#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTimer>
#include <limits>
#include <utility>

#include "acquisition_session.h"
#include "control_choice.h"
#include "form_error.h"
#include "form_widget.h"
#include "lookup_error.h"
#include "tree_combo_box.h"

namespace {

// Items of the mode and condition lists, in the form's order.
constexpr TriggerMode MODES[] = {TriggerMode::Off, TriggerMode::Auto, TriggerMode::Normal,
                                 TriggerMode::Single};
// The order must match the form's condition list, because item_of maps the list's current index
// onto this array.
constexpr TriggerCondition CONDITIONS[] = {TriggerCondition::Rising, TriggerCondition::Falling,
                                           TriggerCondition::Either, TriggerCondition::Outside};

// An index outside the array, including -1 when a list has no current item, falls back to the
// first item: Off for the mode and Rising for the condition.
template <typename T, std::size_t N>
T item_of(const T (&items)[N], int index) {
    return index >= 0 && index < static_cast<int>(N) ? items[index] : items[0];
}

}  // namespace

ScopeTrigger::ScopeTrigger(QWidget* form, AcquisitionSession& session,
                           std::function<void()> apply_time)
    : _session(session), _apply_time(std::move(apply_time)) {
    _combo_box_trigger_mode =
        form_widget<QComboBox>(form, QStringLiteral("combo_box_trigger_mode"));
    _combo_box_trigger_source =
        _replace_with_tree(form, QStringLiteral("combo_box_trigger_source"));
    _combo_box_trigger_condition =
        form_widget<QComboBox>(form, QStringLiteral("combo_box_trigger_condition"));
    _combo_box_trigger_reference =
        _replace_with_tree(form, QStringLiteral("combo_box_trigger_reference"));
    _spin_box_trigger_level = form_widget<QSpinBox>(form, QStringLiteral("spin_box_trigger_level"));
    _spin_box_trigger_position =
        form_widget<QSpinBox>(form, QStringLiteral("spin_box_trigger_position"));
    _button_trigger_arm = form_widget<QPushButton>(form, QStringLiteral("button_trigger_arm"));
    _label_trigger_state = form_widget<QLabel>(form, QStringLiteral("label_trigger_state"));

    // «—» first: no subtraction.
    QStandardItemModel* model = _combo_box_trigger_reference->tree_model();
    // The «—» item is inserted as the tree's first top-level row, and selecting it makes the
    // reference field -1 through _field_index.
    auto* none = new QStandardItem(NO_REFERENCE);
    none->setEditable(false);
    model->insertRow(0, none);
    // Allows as many visible items as there are top-level rows, so the list opens without
    // scrolling.
    _combo_box_trigger_reference->setMaxVisibleItems(model->rowCount());
    _combo_box_trigger_reference->select_item(NO_REFERENCE);

    connect(_combo_box_trigger_mode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this] { _mode_changed(); });
    connect(_combo_box_trigger_condition, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this] { _setting_changed(); });
    connect(_combo_box_trigger_source, QOverload<int>::of(&QComboBox::activated), this,
            [this] { _source_chosen(); });
    connect(_combo_box_trigger_reference, QOverload<int>::of(&QComboBox::activated), this,
            [this] { _reference_chosen(); });
    // Level and position share one handler: any value change re-arms unless the trigger is
    // Stopped.
    for (QSpinBox* box : {_spin_box_trigger_level, _spin_box_trigger_position})
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this,
                [this] { _setting_changed(); });
    connect(_button_trigger_arm, &QPushButton::clicked, this, [this] { _arm(); });

    // The timer is parented to this object, so it is destroyed with it; each timeout copies the
    // session's state into the label.
    _state_timer = new QTimer(this);
    connect(_state_timer, &QTimer::timeout, this, [this] { _show_state(); });
    _state_timer->start(STATE_POLL_MS);
    // The first arming passes the form's initial settings to the session and enables the arm
    // button only for Single.
    _mode_changed();
}

TreeComboBox* ScopeTrigger::_replace_with_tree(QWidget* form, const QString& name) {
    // The form holds a plain list in the picker's place; the field tree takes it over.
    QComboBox* placeholder = form_widget<QComboBox>(form, name);
    QWidget* owner = placeholder->parentWidget();
    auto* tree = new TreeComboBox(_session.layout(), owner);
    tree->setToolTip(placeholder->toolTip());
    tree->setSizePolicy(placeholder->sizePolicy());
    // replaceWidget returns null when the placeholder is not in the owner's layout, and a missing
    // layout gives null too; either case is refused with FormError.
    QLayoutItem* replaced =
        owner && owner->layout() ? owner->layout()->replaceWidget(placeholder, tree) : nullptr;
    if (!replaced)
        throw FormError(QStringLiteral("The window form's %1 is not in a layout.").arg(name));
    // The layout hands back the placeholder's item, which is now the caller's.
    delete replaced;
    delete placeholder;
    // The name is set only after the placeholder is gone, so two widgets never carry it at once
    // and later lookups by name find the tree.
    tree->setObjectName(name);
    return tree;
}

int ScopeTrigger::_field_index(const QString& text) const {
    // -1 stands for no field: empty text, «—», a heading, or a name the session refuses with
    // LookupError.
    if (text.isEmpty() || text == NO_REFERENCE || TreeComboBox::is_heading(text)) return -1;
    try {
        return _session.parse_field_name(text);
    } catch (const LookupError&) {
        return -1;
    }
}

// Reads the widgets as they are now. An unset source or reference gives -1, and an out-of-range
// mode or condition index gives the first item.
TriggerSettings ScopeTrigger::form_settings() const {
    TriggerSettings settings;
    settings.mode = item_of(MODES, _combo_box_trigger_mode->currentIndex());
    settings.source = _field_index(_combo_box_trigger_source->currentText());
    settings.reference = _field_index(_combo_box_trigger_reference->currentText());
    settings.condition = item_of(CONDITIONS, _combo_box_trigger_condition->currentIndex());
    settings.level = _spin_box_trigger_level->value();
    settings.position = _spin_box_trigger_position->value();
    return settings;
}

// Off falls through to an empty string, so the label goes blank while the trigger is off.
QString ScopeTrigger::state_text(TriggerState state) {
    switch (state) {
        case TriggerState::Filling:
            return QStringLiteral("Заполнение предыстории");
        case TriggerState::Waiting:
            return QStringLiteral("Ожидание");
        case TriggerState::Capturing:
            return QStringLiteral("Запуск");
        case TriggerState::Auto:
            return QStringLiteral("Авто");
        case TriggerState::Stopped:
            return QStringLiteral("Остановлено");
        case TriggerState::Off:
            break;
    }
    return QString();
}

// True only while the session reports Stopped; the flag set here makes the next _arm call
// apply_time once.
bool ScopeTrigger::hold_time_change() {
    if (_session.trigger_state() != TriggerState::Stopped) return false;
    _time_held = true;
    return true;
}

void ScopeTrigger::_source_chosen() {
    const QString text = _combo_box_trigger_source->currentText();
    if (TreeComboBox::is_heading(text)) return;
    // A bit is 0 or 1; a word takes the whole signed 32-bit range.
    const int index = _field_index(text);
    // A field whose mask lookup yields a mask is treated as a bit. Its level range becomes 0 to 1,
    // so a level of 5 is clamped to 1. The blocker keeps that clamp from arming on its own, and
    // _setting_changed below arms once.
    const bool bit = index >= 0 && _session.layout().get_mask_by_index(index).first.has_value();
    {
        const QSignalBlocker blocker(_spin_box_trigger_level);
        if (bit)
            _spin_box_trigger_level->setRange(0, 1);
        else
            _spin_box_trigger_level->setRange(std::numeric_limits<int>::min(),
                                              std::numeric_limits<int>::max());
    }
    _setting_changed();
}

void ScopeTrigger::_reference_chosen() {
    // A heading in the tree is not a field, so choosing it changes nothing.
    if (TreeComboBox::is_heading(_combo_box_trigger_reference->currentText())) return;
    _setting_changed();
}

void ScopeTrigger::_setting_changed() {
    // A stopped Single keeps its frame: the change waits for «Пуск».
    if (_session.trigger_state() == TriggerState::Stopped) return;
    _arm();
}

void ScopeTrigger::_mode_changed() {
    // The arm button is usable only in Single. A mode change always arms, even while Stopped,
    // which is how the mode leaves a stopped Single.
    _button_trigger_arm->setEnabled(form_settings().mode == TriggerMode::Single);
    _arm();
}

void ScopeTrigger::_arm() {
    // The flag is cleared before apply_time runs, and apply_time runs only after the new settings
    // have reached the session.
    _session.set_trigger(form_settings());
    if (_time_held) {
        _time_held = false;
        _apply_time();
    }
    _show_state();
}

void ScopeTrigger::_show_state() {
    // The timer calls this every STATE_POLL_MS, so the label is written only when its text
    // actually changes.
    const QString text = state_text(_session.trigger_state());
    if (_label_trigger_state->text() != text) _label_trigger_state->setText(text);
}

// Stores the lists' texts rather than their indexes. A reference with nothing chosen is stored as
// NO_REFERENCE.
Setup::Trigger ScopeTrigger::setup_part() const {
    Setup::Trigger part;
    part.mode = _combo_box_trigger_mode->currentText();
    part.field = ControlChoice::chosen(_combo_box_trigger_source);
    part.condition = _combo_box_trigger_condition->currentText();
    part.reference =
        ControlChoice::chosen(_combo_box_trigger_reference).value_or(ControlChoices::NO_REFERENCE);
    part.level = _spin_box_trigger_level->value();
    part.position_percent = _spin_box_trigger_position->value();
    return part;
}

void ScopeTrigger::apply_setup(const Setup::Trigger& part) {
    // The source comes before the level, so the level spin box already has the source's bit or
    // word range when the level is set and clamped into it.
    ControlChoice::choose(_combo_box_trigger_source, part.field);
    ControlChoice::choose(_combo_box_trigger_condition, part.condition);
    ControlChoice::choose(_combo_box_trigger_reference, std::optional<QString>(part.reference));
    // setValue emits valueChanged only when the value differs, and then _setting_changed re-arms
    // unless the trigger is Stopped.
    _spin_box_trigger_level->setValue(static_cast<int>(part.level));
    _spin_box_trigger_position->setValue(part.position_percent);
    ControlChoice::choose(_combo_box_trigger_mode, part.mode);
}
