#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>

#include "series.h"

class Oscilloscope;

// Drives the real window for a soak run, through its own controls: binds all channels, connects
// to the streamer, cycles a trajectory capture through start, pause, start and stop while
// switching between the tabs, exports the scope frame every minute (under chaos: only the scope,
// exported every few seconds), and at the end exports both
// and writes what it counted to a JSON file, with the times at which each capture cycle began
// (and the run ended), so that memory can be compared at like points of the cycle.
//
// It watches the stream from outside the data path: every block the window takes flips the
// new-data indicator, and every frame the window publishes must carry time stamps that count up
// by one and continue the previous frame's.
class SoakDriver : public QObject {
public:
    static constexpr int OBSERVE_INTERVAL_MS = 20;
    static constexpr int CAPTURE_CYCLE_S = 40;
    static constexpr int EXPORT_INTERVAL_S = 60;

    // export_interval_s: seconds between two scope exports. chaos: the stream is cut and resumed
    // on purpose, so a frame need not continue the one before; each must still count up.
    SoakDriver(Oscilloscope& window, int port, int seconds, QString report_path,
               int export_interval_s = EXPORT_INTERVAL_S, bool chaos = false);

    // Binds the channels and connects; false when the connection failed.
    bool start();

private:
    // The window form's widget of this class and object name; throws FormError when missing.
    template <typename T>
    T* _widget(const char* name) const;
    void _click(const char* name) const;
    void _bind_channels();
    void _step();
    void _observe_frame();
    void _check_series(const Series& stamps);
    void _finish();

    Oscilloscope& _window;
    const int _port;
    const int _seconds;
    const QString _report_path;
    const int _export_interval_s;
    const bool _chaos;
    QTimer _timer;
    QElapsedTimer _clock;
    qint64 _clock_start_epoch_ms = 0;
    int _last_second = -1;
    // Seconds on _clock at which each capture cycle began, then the end of the run.
    QVector<double> _cycle_bounds;

    long long _blocks_taken = 0;
    long long _frames_observed = 0;
    long long _timestamp_faults = 0;
    long long _capture_cycles = 0;
    bool _cycle_followed = false;
    long long _scope_exports = 0;
    // Time stamp that the next frame must start with; -1 before the first frame.
    qint64 _next_stamp = -1;
    qint64 _last_frame_first = -1;
};
