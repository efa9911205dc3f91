/*
 * Forwards each call of the session to its frame buffer `_frames` or to the buffer's trajectory
 * capture `plot_2d`, and counts parsed blocks on the way. Each reader that copies buffer state
 * takes `_frames.mutex` only for the copy and returns it, so the lock is gone before the caller
 * uses the result. Calls that only forward take no lock here and leave any locking to the PlotData
 * or Plot2D method they call.
 */
#include "acquisition_session.h"

AcquisitionSession::AcquisitionSession(double time_to_show, bool auto_redraw)
    : _frames(time_to_show, auto_redraw) {}

int AcquisitionSession::parse_field_name(const QString& field_name) const {
    return _frames.parse_field_name(field_name);
}

void AcquisitionSession::parse_new_block(const QByteArray& block, std::uint64_t connection) {
    _frames.parse_new_block(block, connection);
    // Counted only after the parse has returned, so a waiter that sees blocks_parsed() reach n
    // knows the n-th block's parse has finished.
    ++_blocks_parsed;
}

void AcquisitionSession::change_time_to_show(double new_time) {
    _frames.change_time_to_show(new_time);
}

void AcquisitionSession::set_auto_redraw(bool state) {
    _frames.set_auto_redraw(state);
}

int AcquisitionSession::blocks_to_show() const {
    QMutexLocker locker(&_frames.mutex);
    return _frames.num_blocks_to_show;
}

void AcquisitionSession::set_trigger(const TriggerSettings& settings) {
    _frames.set_trigger(settings);
}

Series AcquisitionSession::published_series(int field_index) const {
    QMutexLocker locker(&_frames.mutex);
    // at() throws std::out_of_range for a field index outside the published frame instead of
    // reading past its end.
    return _frames.data_plot.at(static_cast<size_t>(field_index));
}

std::vector<Series> AcquisitionSession::published_frame() const {
    QMutexLocker locker(&_frames.mutex);
    return _frames.data_plot;
}

int AcquisitionSession::published_trigger_record() const {
    QMutexLocker locker(&_frames.mutex);
    return _frames.plot_trigger_record;
}

std::optional<AcquisitionSession::Frame> AcquisitionSession::take_ready_frame(
    const std::vector<int>& fields) {
    QMutexLocker locker(&_frames.mutex);
    // A frame published before auto redraw went off is still drawn: the frozen screen is then
    // the published frame, which the export writes.
    if (!_frames.get_data_ready()) return std::nullopt;
    // The flag is cleared under the same lock as its check, so each published frame is handed to
    // at most one caller; a second call before the next publication returns nothing.
    _frames.set_data_ready(false);
    Frame frame;
    frame.trigger_record = _frames.plot_trigger_record;
    frame.series.reserve(fields.size());
    // Series come out in the order of `fields`, and an index asked for twice is copied twice.
    for (int field : fields)
        frame.series.push_back(_frames.data_plot.at(static_cast<size_t>(field)));
    return frame;
}

Series AcquisitionSession::frame_in_progress(int field_index) const {
    QMutexLocker locker(&_frames.mutex);
    // A count equal to num_blocks_to_show means the frame is whole and already published, so it
    // counts as nothing in progress. For example, with 10 blocks to show and 3 gathered, the first
    // 3 * SEGMENT_LENGTH samples are returned.
    const int blocks = _frames.current_num_blocks < _frames.num_blocks_to_show
                           ? _frames.current_num_blocks
                           : 0;
    const auto index = static_cast<std::size_t>(field_index);
    if (blocks == 0 || index >= _frames.data_in_progress.size()) return {};
    // Only the filled part is returned: `blocks` whole segments from the start of the series.
    return _frames.data_in_progress[index].mid(0, blocks * PlotData::SEGMENT_LENGTH);
}

void AcquisitionSession::show_frame(std::vector<Series> frame) {
    _frames.show_frame(std::move(frame));
}

QString AcquisitionSession::save_frame() {
    return _frames.save_current_data_to_file();
}

void AcquisitionSession::start_capture() {
    _frames.plot_2d.start();
}

void AcquisitionSession::stop_capture() {
    _frames.plot_2d.stop();
}

void AcquisitionSession::pause_capture() {
    _frames.plot_2d.pause();
}

void AcquisitionSession::change_capture_axis_x(int axis) {
    _frames.plot_2d.change_2d_x_axis(axis);
}

void AcquisitionSession::change_capture_axis_y(int axis) {
    _frames.plot_2d.change_2d_y_axis(axis);
}

AcquisitionSession::Capture AcquisitionSession::capture() const {
    // The reference is taken before the lock, but every field is read after the lock is held, so
    // all six values come from one state of the capture.
    const Plot2D& capture = _frames.plot_2d;
    QMutexLocker locker(&_frames.mutex);
    return Capture{capture.time_arr,  capture.data_2d, capture.axis_x_2d,
                   capture.axis_y_2d, capture.active,  capture.restart_data};
}

std::pair<qint64, qint64> AcquisitionSession::capture_errors() const {
    QMutexLocker locker(&_frames.mutex);
    return _frames.plot_2d.calc_max_pos_error();
}

std::pair<qint64, bool> AcquisitionSession::capture_size() const {
    QMutexLocker locker(&_frames.mutex);
    // front() needs data_2d to hold at least one series. The length of series 0 stands for every
    // series here.
    return {_frames.plot_2d.data_2d.front().size(), _frames.plot_2d.restart_data};
}

void AcquisitionSession::load_capture(int axis_x, int axis_y, std::vector<Series> series) {
    _frames.plot_2d.load(axis_x, axis_y, std::move(series));
}

QString AcquisitionSession::save_capture() {
    return _frames.plot_2d.save_current_data_to_file();
}
