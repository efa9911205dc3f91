#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "setup.h"
#include "trigger_engine.h"

class AcquisitionSession;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;
class QWidget;
class TreeComboBox;

// The controls of the scope's trigger («Синхронизация»): turns the form's widgets into trigger
// settings for the frame buffer, arms it, holds a stopped Single's changes until «Пуск», and
// shows the trigger's state. Lives on the GUI thread.
class ScopeTrigger : public QObject {
    Q_OBJECT

public:
    static constexpr int STATE_POLL_MS = 50;
    static inline const QString NO_REFERENCE = QStringLiteral("—");

    // form: the window holding the widgets (found by object name); apply_time: applies the
    // display time chosen in the form, for a change held while Single is stopped. Throws
    // FormError when a widget is missing.
    ScopeTrigger(QWidget* form, AcquisitionSession& session, std::function<void()> apply_time);

    // Whether a display time change must wait for «Пуск» (Single stopped); it is noted then.
    bool hold_time_change();
    // The settings the form shows now.
    TriggerSettings form_settings() const;
    // Label text of a state.
    static QString state_text(TriggerState state);

    // The controls as a set-up's trigger part.
    Setup::Trigger setup_part() const;
    // Makes the part's choices as a user would, the mode last: it arms the trigger with every
    // other setting in place.
    void apply_setup(const Setup::Trigger& part);

private:
    // A setting changed: applied at once, or at «Пуск» while Single is stopped.
    void _setting_changed();
    void _mode_changed();
    void _arm();
    void _source_chosen();
    void _reference_chosen();
    void _show_state();
    TreeComboBox* _replace_with_tree(QWidget* form, const QString& name);
    int _field_index(const QString& text) const;

    AcquisitionSession& _session;
    std::function<void()> _apply_time;
    bool _time_held = false;
    QComboBox* _combo_box_trigger_mode = nullptr;
    TreeComboBox* _combo_box_trigger_source = nullptr;
    QComboBox* _combo_box_trigger_condition = nullptr;
    TreeComboBox* _combo_box_trigger_reference = nullptr;
    QSpinBox* _spin_box_trigger_level = nullptr;
    QSpinBox* _spin_box_trigger_position = nullptr;
    QPushButton* _button_trigger_arm = nullptr;
    QLabel* _label_trigger_state = nullptr;
    QTimer* _state_timer = nullptr;
};
