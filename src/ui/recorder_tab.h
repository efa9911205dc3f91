#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "recording_progress.h"
#include "setup.h"
#include "trigger_engine.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;
class QWidget;
class RecordingWriter;
struct RecordingSettings;

// The recorder tab («Запись на диск»): records every block of the stream to HDF5 files in
// "data_saved" of the working folder, continuously or one file per trigger, and shows the
// recording's state. The window hands it each block it takes and tells it when a connection
// starts and ends; the scope's ticked fields and the trigger's settings come through the two
// callbacks, read when a recording starts. Lives on the GUI thread.
class RecorderTab : public QObject {
    Q_OBJECT

public:
    static constexpr int FIELDS_ALL = 0;
    static constexpr int FIELDS_SCOPE = 1;
    static constexpr int MODE_CONTINUOUS = 0;
    static constexpr int MODE_EVENT = 1;
    // How often the state label follows a running recording.
    static constexpr int LABEL_REFRESH_MS = 500;
    static inline const QString ERROR_STYLE = QStringLiteral("background: #ffd6d6;");

    struct ScopeChoices {
        std::function<std::vector<int>()> ticked_fields;
        std::function<TriggerSettings()> trigger;
    };

    // form: the window holding the widgets (found by object name). Throws FormError when one is
    // missing.
    RecorderTab(QWidget* form, ScopeChoices scope);
    // Ends a running recording cleanly.
    ~RecorderTab() override;

    // Every block the window takes from the stream, with its connection's number.
    void take_block(const QByteArray& block, std::uint64_t connection);
    // "<ip>:<port>" once connected; empty once disconnected, which ends a recording cleanly.
    void connection_changed(const QString& source);

    // «Начать запись», «Остановить запись», «Метка».
    void start();
    void stop();
    void mark();
    // Ends a running recording cleanly and waits until its files are closed.
    void end();

    bool recording() const;
    // The running or last recording's figures; IDLE before the first.
    RecordingProgress progress() const;
    // The recording asked of the form now, into `folder`.
    RecordingSettings form_settings(const QString& folder) const;
    // The tab's part of a set-up, and applying one through its controls.
    Setup::Recorder setup_part() const;
    void apply_setup(const Setup::Recorder& part);

private:
    void _refresh();
    void _show(const QString& text, bool error);
    void _update_buttons();

    QComboBox* _combo_box_record_fields;
    QComboBox* _combo_box_record_mode;
    QDoubleSpinBox* _double_spin_box_record_before;
    QDoubleSpinBox* _double_spin_box_record_after;
    QSpinBox* _spin_box_record_minutes;
    QSpinBox* _spin_box_record_split_minutes;
    QPushButton* _button_record_start;
    QPushButton* _button_record_stop;
    QPushButton* _button_record_mark;
    QLabel* _label_record_state;

    ScopeChoices _scope;
    QString _source;
    QTimer* _refresh_timer;
    std::unique_ptr<RecordingWriter> _writer;
};
