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
#include <QMutexLocker>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextStream>
#include <QThread>

#include "oscilloscope.h"
#include "plot_data.h"
#include "scope_canvas.h"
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
    connect(_window.radio_button_new_data, &QRadioButton::toggled, this,
            [this] { ++_blocks_taken; });
    connect(&_timer, &QTimer::timeout, this, &SoakDriver::_step);
}

void SoakDriver::_bind_channels() {
    const int channels = Oscilloscope::CHANNELS_NUMBER;
    _window.combo_box_num_ch->setCurrentText(QString::number(channels));
    emit _window.combo_box_num_ch->activated(_window.combo_box_num_ch->currentIndex());
    for (int ch = 0; ch < channels; ++ch) {
        TreeComboBox* picker = _window.grid_layout->source_choice_ch[static_cast<size_t>(ch)];
        if (picker->select_item(QString::fromUtf8(CHANNEL_FIELDS[ch])))
            emit picker->activated(picker->currentIndex());
        _window.grid_layout->check_box_ch[static_cast<size_t>(ch)]->setChecked(true);
    }
}

bool SoakDriver::start() {
    _bind_channels();
    _window.line_ip_address->setText(QStringLiteral("127.0.0.1"));
    _window.box_port_data->setValue(_port);
    _window.button_connect->click();
    if (!_window.client) return false;
    _clock.start();
    _clock_start_epoch_ms = QDateTime::currentMSecsSinceEpoch();
    _timer.start(OBSERVE_INTERVAL_MS);
    return true;
}

void SoakDriver::_step() {
    _observe_frame();
    const int second = static_cast<int>(_clock.elapsed() / 1000);
    if (second == _last_second) return;
    _last_second = second;
    if (second >= _seconds) {
        _finish();
        return;
    }

    if (second > 0 && second % _export_interval_s == 0) {
        _window.button_save_data->click();
        ++_scope_exports;
    }
    // Under chaos only the scope is watched: a capture grows with every burst by design.
    if (_chaos) return;
    // The capture cycle: start on the trajectory tab, pause, resume, stop and look at the scope.
    // A cycle counts when the capture followed every button.
    const bool active = _window.canvas->data.plot_2d.active;
    switch (second % CAPTURE_CYCLE_S) {
        case 0:
            _cycle_bounds.append(_clock.elapsed() / 1000.0);
            // The trajectory tab: whichever is not the scope tab.
            _window.tab_widget->setCurrentIndex(
                _window.tab_widget->indexOf(_window.tab_scope) == 0 ? 1 : 0);
            _window.button_start_2d->click();
            _cycle_followed = _window.canvas->data.plot_2d.active;
            break;
        case 15:
            _window.button_pause_2d->click();
            _cycle_followed = _cycle_followed && active && !_window.canvas->data.plot_2d.active;
            break;
        case 20:
            _window.button_start_2d->click();
            _cycle_followed = _cycle_followed && _window.canvas->data.plot_2d.active;
            break;
        case 35:
            _window.button_stop_2d->click();
            _window.tab_widget->setCurrentWidget(_window.tab_scope);
            if (_cycle_followed && active && !_window.canvas->data.plot_2d.active) ++_capture_cycles;
            _cycle_followed = false;
            break;
        default: break;
    }
}

void SoakDriver::_check_series(const Series& stamps) {
    if (stamps.isEmpty()) return;
    if (!_chaos && _next_stamp >= 0 && stamps.first() != _next_stamp) {
        ++_timestamp_faults;
        qCritical("soak: frame starts at %d, expected %lld", stamps.first(), _next_stamp);
    }
    for (int i = 1; i < stamps.size(); ++i) {
        if (stamps[i] != stamps[i - 1] + 1) {
            ++_timestamp_faults;
            qCritical("soak: time stamp %d follows %d", stamps[i], stamps[i - 1]);
            break;
        }
    }
    _next_stamp = static_cast<qint64>(stamps.last()) + 1;
}

void SoakDriver::_observe_frame() {
    PlotData& data = _window.canvas->data;
    Series stamps;
    {
        QMutexLocker locker(&data.mutex);
        if (!data.data_plot.empty()) stamps = data.data_plot[0];
    }
    if (stamps.isEmpty() || stamps.first() == _last_frame_first) return;
    _last_frame_first = stamps.first();
    ++_frames_observed;
    _check_series(stamps);
}

void SoakDriver::_finish() {
    _timer.stop();
    _cycle_bounds.append(_clock.elapsed() / 1000.0);
    if (_window.button_stop_2d->isEnabled()) _window.button_stop_2d->click();
    _window.button_save_data->click();
    ++_scope_exports;
    _window.button_save_data_2d->click();
    _window.button_disconnect->click();
    // Let the blocks already taken be parsed; no new block comes after Disconnect.
    QThread::msleep(1000);
    _observe_frame();

    // Records parsed: the published frames, then the blocks of the frame in progress.
    PlotData& data = _window.canvas->data;
    qint64 records = _next_stamp < 0 ? 0 : _next_stamp;
    {
        QMutexLocker locker(&data.mutex);
        // A full frame in progress has been published already.
        const int blocks = data.current_num_blocks < data.num_blocks_to_show ? data.current_num_blocks : 0;
        const int in_progress = blocks * PlotData::SEGMENT_LENGTH;
        if (in_progress > 0) {
            const Series partial = data.data_in_progress[0].mid(0, in_progress);
            locker.unlock();
            _check_series(partial);
            records = _next_stamp;
        }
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
                       {"label_save_data", _window.label_save_data->text()},
                       {"label_save_data_2d", _window.label_save_data_2d->text()}};
    QFile file(_report_path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QJsonDocument(report).toJson());
    _window.close();
    QApplication::exit(file.error() == QFile::NoError ? 0 : 3);
}
