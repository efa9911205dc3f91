#pragma once

#include <QByteArray>
#include <QMutexLocker>
#include <QString>
#include <QVector>
#include <atomic>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "output_streamer_structure.h"
#include "plot_2d.h"
#include "plot_data.h"
#include "series.h"
#include "trigger_engine.h"

// The data one acquisition shares between the window, its workers and its tabs: the frame buffer
// with its trajectory capture. The window owns the session and queues the parse of every block;
// the tabs get it by reference. The parse writes on the process worker, so every reader takes
// what it needs through the copy-out calls below, which hold the frame buffer's mutex only while
// they copy: series are implicitly shared, so a copy is O(1) and stays an unchanging snapshot.
class AcquisitionSession {
public:
    // The published frame for a refresh: the series of the fields asked for, in their order.
    struct Frame {
        // Record that holds the frame's trigger, -1 for a free-running frame.
        int trigger_record = -1;
        std::vector<Series> series;
    };

    // The capture as it stands: series by series number, their time base and state.
    struct Capture {
        QVector<double> time;
        std::vector<Series> series;
        int axis_x = 0;
        int axis_y = 0;
        bool active = false;
        bool restart = true;
    };

    explicit AcquisitionSession(double time_to_show = 0.5, bool auto_redraw = true);
    AcquisitionSession(const AcquisitionSession&) = delete;
    AcquisitionSession& operator=(const AcquisitionSession&) = delete;

    // The record layout and its counts: fixed after start-up, read without a lock.
    const OutputStreamerStructure& layout() const { return _frames.os_structure; }
    int num_fields_raw() const { return _frames.num_fields_raw; }
    int num_fields() const { return _frames.num_fields; }
    // Throws LookupError for a text that is not a field's friendly name.
    int parse_field_name(const QString& field_name) const;

    // Process worker: one block of the stream (see PlotData::parse_new_block).
    void parse_new_block(const QByteArray& block, std::uint64_t connection = 0);
    // Blocks parsed so far, for whoever waits on the parse.
    std::uint64_t blocks_parsed() const { return _blocks_parsed; }

    // Scope frames (GUI thread).
    void change_time_to_show(double new_time);
    void set_auto_redraw(bool state);
    bool auto_redraw() const { return _frames.auto_redraw; }
    int blocks_to_show() const;
    void set_trigger(const TriggerSettings& settings);
    TriggerState trigger_state() const { return _frames.trigger_state(); }

    // Copy-outs of the published frame.
    Series published_series(int field_index) const;
    std::vector<Series> published_frame() const;
    // Record of the published frame's trigger, -1 for a free-running frame.
    int published_trigger_record() const;
    bool frame_ready() const { return _frames.get_data_ready(); }
    // The records of a field that the frame being assembled holds so far; empty when none (a
    // frame is published as soon as it is whole).
    Series frame_in_progress(int field_index) const;
    // Takes a newly published frame for the refresh, with the series of `fields`, and clears the
    // ready flag; nothing when no frame is ready. With auto redraw off no frame is published, so
    // only one published before it went off can be ready.
    std::optional<Frame> take_ready_frame(const std::vector<int>& fields);
    // A frame read back from an export becomes the published one; no refresh is due for it.
    void show_frame(std::vector<Series> frame);
    // Exports the published frame; returns "/data_saved/<folder>/", throws ExportError.
    QString save_frame();

    // Trajectory capture (GUI thread).
    void start_capture();
    void stop_capture();
    void pause_capture();
    void change_capture_axis_x(int axis);
    void change_capture_axis_y(int axis);
    bool capture_active() const { return _frames.plot_2d.active; }
    Capture capture() const;
    // Largest position error of X and of Y (Plot2D::calc_max_pos_error).
    std::pair<qint64, qint64> capture_errors() const;
    // Samples in series 0 and whether the next captured block restarts the capture: what the
    // size check looks at.
    std::pair<qint64, bool> capture_size() const;
    // An export read back becomes the capture, stopped (Plot2D::load).
    void load_capture(int axis_x, int axis_y, std::vector<Series> series);
    // Exports the capture; returns "/data_saved/<folder>/", throws ExportError.
    QString save_capture();

    // Runs `reader` on the capture while holding the mutex, and returns what it returns: for the
    // views, which thin the capture as they take it. A whole copy of a running capture would make
    // the next captured block copy every series; a thinned one leaves nothing shared behind.
    template <typename Reader>
    auto read_capture(Reader&& reader) {
        QMutexLocker locker(&_frames.mutex);
        return reader(_frames.plot_2d);
    }

private:
    mutable PlotData _frames;
    std::atomic<std::uint64_t> _blocks_parsed{0};
};
