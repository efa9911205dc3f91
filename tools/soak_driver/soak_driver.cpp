#include "soak_driver.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextStream>
#include <QThread>

#include "acquisition_session.h"
#include "form_widget.h"
#include "oscilloscope.h"
#include "scope_tab.h"
#include "scope_table.h"
#include "tree_combo_box.h"

namespace {

// One field of each kind: time stamps, drive values, references, bits.
const char* const CHANNEL_FIELDS[] = {
    "Метка времени",       "Позиция / Ось 1",  "Скорость / Ось 1", "Позиция REF / Ось 1",
    "Позиция / Ось 2",     "Измеренный ток X / Ось 1", "DOUT 0", "DIN 0 / Серво"};

}  // namespace

SoakDriver::SoakDriver(Oscilloscope& window, int port, int seconds, QString report_path,
                       int export_interval_s, bool chaos)
    : _window(window),
      _port(port),
      _seconds(seconds),
      _report_path(std::move(report_path)),
      _export_interval_s(export_interval_s),
      _chaos(chaos) {
    // Qt's toggled fires on every change, checked or unchecked, so each toggle of this button adds
    // one to _blocks_taken.
    connect(_widget<QRadioButton>("radio_button_new_data"), &QRadioButton::toggled, this,
            [this] { ++_blocks_taken; });
    connect(&_timer, &QTimer::timeout, this, &SoakDriver::_step);
}

template <typename T>
T* SoakDriver::_widget(const char* name) const {
    return form_widget<T>(&_window, QString::fromLatin1(name));
}

void SoakDriver::_click(const char* name) const {
    _widget<QPushButton>(name)->click();
}

void SoakDriver::_bind_channels() {
    const int channels = Oscilloscope::CHANNELS_NUMBER;
    auto* number = _widget<QComboBox>("combo_box_num_ch");
    number->setCurrentText(QString::number(channels));
    // setCurrentText does not emit activated, which Qt sends only on a user's choice, so it is
    // emitted here so that its handlers run.
    emit number->activated(number->currentIndex());
    ScopeTable& table = _window.scope_tab().table();
    // CHANNEL_FIELDS must hold at least CHANNELS_NUMBER entries, since each channel takes the
    // entry at its own index.
    for (int ch = 0; ch < channels; ++ch) {
        table.choose_field(ch, QString::fromUtf8(CHANNEL_FIELDS[ch]));
        table.set_on(ch, true);
    }
}

bool SoakDriver::start() {
    _bind_channels();
    _widget<QLineEdit>("line_ip_address")->setText(QStringLiteral("127.0.0.1"));
    _widget<QSpinBox>("box_port_data")->setValue(_port);
    _click("button_connect");
    // When Connect leaves no client, the clock and the timer never start, so _step never runs.
    if (!_window.client()) return false;
    _clock.start();
    _clock_start_epoch_ms = QDateTime::currentMSecsSinceEpoch();
    _timer.start(OBSERVE_INTERVAL_MS);
    return true;
}

void SoakDriver::_step() {
    _observe_frame();
    const int second = static_cast<int>(_clock.elapsed() / 1000);
    // Ticks come every OBSERVE_INTERVAL_MS, so frames are observed on each tick, while the
    // per-second actions below run once per second. A tick that arrives late enough to skip a
    // whole second also skips that second's phase.
    if (second == _last_second) return;
    _last_second = second;
    if (second >= _seconds) {
        _finish();
        return;
    }

    // With an interval of 60 and a 600 s run, exports happen at 60, 120 and so on up to 540;
    // second 600 goes to _finish, which makes one more export.
    if (second > 0 && second % _export_interval_s == 0) {
        _click("button_save_data");
        ++_scope_exports;
    }
    // Under chaos only the scope is watched: a capture grows with every burst by design.
    if (_chaos) return;
    // The capture cycle: start on the trajectory tab, pause, resume, stop and look at the scope.
    // A cycle counts when the capture followed every button.
    const AcquisitionSession& session = _window.session();
    // Read before any click this second, so at 15 and 35 it tells whether the capture was running
    // before the button was pressed.
    const bool active = session.capture_active();
    auto* tabs = _widget<QTabWidget>("tab_widget");
    QWidget* tab_scope = _widget<QWidget>("tab_scope");
    switch (second % CAPTURE_CYCLE_S) {
        case 0:
            _cycle_bounds.append(_clock.elapsed() / 1000.0);
            // The trajectory tab: whichever is not the scope tab.
            tabs->setCurrentIndex(tabs->indexOf(tab_scope) == 0 ? 1 : 0);
            _click("button_start_2d");
            _cycle_followed = session.capture_active();
            break;
        case 15:
            _click("button_pause_2d");
            // A pause holds only if the capture ran before the click and stopped after it.
            _cycle_followed = _cycle_followed && active && !session.capture_active();
            break;
        case 20:
            _click("button_start_2d");
            _cycle_followed = _cycle_followed && session.capture_active();
            break;
        case 35:
            _click("button_stop_2d");
            tabs->setCurrentWidget(tab_scope);
            // The cycle counts only if every phase held and Stop found the capture running, then
            // ended it.
            if (_cycle_followed && active && !session.capture_active()) ++_capture_cycles;
            _cycle_followed = false;
            break;
        default: break;
    }
}

void SoakDriver::_check_series(const Series& stamps) {
    if (stamps.isEmpty()) return;
    // The first stamp is checked against the previous frame only without chaos, and only once a
    // frame has set _next_stamp.
    if (!_chaos && _next_stamp >= 0 && stamps.first() != _next_stamp) {
        ++_timestamp_faults;
        qCritical("soak: frame starts at %d, expected %lld", stamps.first(), _next_stamp);
    }
    // At most one gap is counted per series, at its first break.
    for (int i = 1; i < stamps.size(); ++i) {
        if (stamps[i] != stamps[i - 1] + 1) {
            ++_timestamp_faults;
            qCritical("soak: time stamp %d follows %d", stamps[i], stamps[i - 1]);
            break;
        }
    }
    // If the previous frame ended at 99, the next frame must start at 100.
    _next_stamp = static_cast<qint64>(stamps.last()) + 1;
}

void SoakDriver::_observe_frame() {
    const Series stamps = _window.session().published_series(0);
    // A frame is known by its first stamp, so a repeat of the same frame on later ticks is
    // skipped.
    if (stamps.isEmpty() || stamps.first() == _last_frame_first) return;
    _last_frame_first = stamps.first();
    ++_frames_observed;
    _check_series(stamps);
}

void SoakDriver::_finish() {
    _timer.stop();
    _cycle_bounds.append(_clock.elapsed() / 1000.0);
    if (_widget<QPushButton>("button_stop_2d")->isEnabled()) _click("button_stop_2d");
    _click("button_save_data");
    ++_scope_exports;
    _click("button_save_data_2d");
    _click("button_disconnect");
    // Let the blocks already taken be parsed; no new block comes after Disconnect.
    QThread::msleep(1000);
    // Picks up any frame published during the wait.
    _observe_frame();

    // Records parsed: the published frames, then the blocks of the frame in progress.
    qint64 records = _next_stamp < 0 ? 0 : _next_stamp;
    const Series partial = _window.session().frame_in_progress(0);
    if (!partial.isEmpty()) {
        _check_series(partial);
        records = _next_stamp;
    }

    QJsonArray cycle_bounds;
    for (double bound : _cycle_bounds) cycle_bounds.append(bound);
    QJsonObject report{{"seconds", _seconds},
                       {"chaos", _chaos},
                       {"clock_start_epoch_s", _clock_start_epoch_ms / 1000.0},
                       {"capture_cycle_s", CAPTURE_CYCLE_S},
                       {"cycle_bounds_s", cycle_bounds},
                       {"blocks_taken", _blocks_taken},
                       {"records_parsed", records},
                       {"frames_observed", _frames_observed},
                       {"timestamp_faults", _timestamp_faults},
                       {"capture_cycles", _capture_cycles},
                       {"scope_exports", _scope_exports},
                       {"label_save_data", _widget<QLabel>("label_save_data")->text()},
                       {"label_save_data_2d", _widget<QLabel>("label_save_data_2d")->text()}};
    QFile file(_report_path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QJsonDocument(report).toJson());
    _window.close();
    // The exit code is 0 when the report was written without error; an open or write failure gives
    // 3.
    QApplication::exit(file.error() == QFile::NoError ? 0 : 3);
}
