/*
 * Connects the recorder tab's controls to one RecordingWriter at a time, which receives every
 * stream block while it exists. Start reads the form into RecordingSettings and makes a new
 * writer, and a 500 ms timer then follows it into the state label. Stop only asks the writer to
 * finish, and _refresh joins it once it no longer runs. end() and the destructor stop the writer
 * and wait, so its files are closed before the writer is replaced or the tab goes away.
 */
#include "recorder_tab.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include "export_writer.h"
#include "form_widget.h"
#include "logger.h"
#include "recording_settings.h"
#include "recording_texts.h"
#include "recording_writer.h"

// Each widget is found by object name. The refresh timer is parented to the tab, and the button
// states are set here so Start begins disabled while there is no source.
RecorderTab::RecorderTab(QWidget* form, ScopeChoices scope)
    : _combo_box_record_fields(
          form_widget<QComboBox>(form, QStringLiteral("combo_box_record_fields"))),
      _combo_box_record_mode(form_widget<QComboBox>(form, QStringLiteral("combo_box_record_mode"))),
      _double_spin_box_record_before(
          form_widget<QDoubleSpinBox>(form, QStringLiteral("double_spin_box_record_before"))),
      _double_spin_box_record_after(
          form_widget<QDoubleSpinBox>(form, QStringLiteral("double_spin_box_record_after"))),
      _spin_box_record_minutes(
          form_widget<QSpinBox>(form, QStringLiteral("spin_box_record_minutes"))),
      _spin_box_record_split_minutes(
          form_widget<QSpinBox>(form, QStringLiteral("spin_box_record_split_minutes"))),
      _button_record_start(form_widget<QPushButton>(form, QStringLiteral("button_record_start"))),
      _button_record_stop(form_widget<QPushButton>(form, QStringLiteral("button_record_stop"))),
      _button_record_mark(form_widget<QPushButton>(form, QStringLiteral("button_record_mark"))),
      _label_record_state(form_widget<QLabel>(form, QStringLiteral("label_record_state"))),
      _scope(std::move(scope)),
      _refresh_timer(new QTimer(this)) {
    connect(_button_record_start, &QPushButton::clicked, this, [this] { start(); });
    connect(_button_record_stop, &QPushButton::clicked, this, [this] { stop(); });
    connect(_button_record_mark, &QPushButton::clicked, this, [this] { mark(); });
    connect(_refresh_timer, &QTimer::timeout, this, [this] { _refresh(); });
    _refresh_timer->setInterval(LABEL_REFRESH_MS);
    _update_buttons();
}

// Stops and waits, so a recording's files are closed before the writer is destroyed.
RecorderTab::~RecorderTab() {
    end();
}

// Blocks that arrive while no writer exists are dropped.
void RecorderTab::take_block(const QByteArray& block, std::uint64_t connection) {
    if (_writer) _writer->take_block(block, connection);
}

// An empty source ends the recording before the buttons are updated, so Start turns disabled once
// the link is gone.
void RecorderTab::connection_changed(const QString& source) {
    _source = source;
    if (source.isEmpty()) end();
    _update_buttons();
}

bool RecorderTab::recording() const {
    return _writer && _writer->running();
}

RecordingProgress RecorderTab::progress() const {
    return _writer ? _writer->progress() : RecordingProgress();
}

// Any fields index other than FIELDS_SCOPE records all fields. The scope callback is asked for
// fields only otherwise, and the trigger is asked for only in event mode.
RecordingSettings RecorderTab::form_settings(const QString& folder) const {
    RecordingSettings settings;
    settings.folder = folder;
    settings.source = _source;
    settings.all_fields = _combo_box_record_fields->currentIndex() != FIELDS_SCOPE;
    if (!settings.all_fields) settings.fields = _scope.ticked_fields();
    settings.mode = _combo_box_record_mode->currentIndex() == MODE_EVENT
                        ? RecordingMode::EVENT
                        : RecordingMode::CONTINUOUS;
    if (settings.mode == RecordingMode::EVENT) settings.trigger = _scope.trigger();
    settings.before_s = _double_spin_box_record_before->value();
    settings.after_s = _double_spin_box_record_after->value();
    settings.minutes = _spin_box_record_minutes->value();
    settings.split_minutes = _spin_box_record_split_minutes->value();
    return settings;
}

// Refused while already recording or while not connected. end() first waits for a previous writer
// that may still be draining before it is replaced.
void RecorderTab::start() {
    if (recording() || _source.isEmpty()) return;
    end();
    const QString folder = QDir::current().absoluteFilePath(ExportWriter::BASE_FOLDER);
    _writer = std::make_unique<RecordingWriter>(form_settings(folder));
    const std::optional<RecordingStop> refused = _writer->start();
    // Shows either the refusal or the started state. The timer runs only when start was not
    // refused.
    _refresh();
    if (!refused) {
        qCInfo(logger()).noquote() << QStringLiteral("Recording to %1 started.").arg(folder);
        _refresh_timer->start();
    }
}

void RecorderTab::stop() {
    if (_writer) _writer->stop();
    // The writer drains its queue on its own thread; the label follows until it has ended.
}

void RecorderTab::mark() {
    if (recording()) _writer->mark();
}

// Does nothing without a writer; otherwise it blocks until the writer has ended.
void RecorderTab::end() {
    if (!_writer) return;
    _writer->stop();
    _writer->wait();
    _refresh();
}

// The label is styled as an error when gaps were seen, when the writer failed, or when it is idle
// with a stop cause. For example, a running recording with 2 gaps is already shown as an error.
// Once the writer no longer runs, the timer stops and wait joins it.
void RecorderTab::_refresh() {
    if (!_writer) return;
    const RecordingProgress progress = _writer->progress();
    const bool error = progress.gaps > 0 || progress.state == RecordingState::FAILED ||
                       (progress.state == RecordingState::IDLE &&
                        progress.stop.cause != RecordingStop::Cause::NONE);
    _show(RecordingTexts::state_label(progress), error);
    if (!_writer->running()) {
        _refresh_timer->stop();
        _writer->wait();
    }
    _update_buttons();
}

void RecorderTab::_show(const QString& text, bool error) {
    _label_record_state->setText(text);
    _label_record_state->setStyleSheet(error ? ERROR_STYLE : QString());
}

void RecorderTab::_update_buttons() {
    const bool running = recording();
    _button_record_start->setEnabled(!running && !_source.isEmpty());
    _button_record_stop->setEnabled(running);
    _button_record_mark->setEnabled(running);
}
