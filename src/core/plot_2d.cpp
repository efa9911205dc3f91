/*
 * Captures trajectory series for the two axes chosen as X and Y: actual and reference position and
 * velocity, four series per axis. An axis change resolves the four field names to field indices
 * first and then stores them together with the axis number under the shared mutex. The frame
 * buffer's parse calls capture_step with that mutex held; each call copies one block of each
 * chosen field into data_2d through growth-tracking appenders and extends the time base. stop
 * marks the capture for a fresh start, while pause lets it continue. load installs saved series,
 * and save exports the current ones under the mutex.
 */
#include "plot_2d.h"

#include <QDateTime>
#include <QMutexLocker>
#include <cstdlib>

#include "export_writer.h"
#include "lookup_error.h"
#include "plot_data.h"

// data_2d starts as eight empty series; block_zero is one block of zeros, used in place of a
// missing field.
Plot2D::Plot2D(QMutex& mutex, const OutputStreamerStructure& layout)
    : data_2d(static_cast<size_t>(NUMBER_OF_SERIES)),
      block_zero(PlotData::SEGMENT_LENGTH, 0),
      _mutex(mutex),
      _layout(layout) {}

void Plot2D::start() {
    QMutexLocker locker(&_mutex);
    active = true;
}

void Plot2D::stop() {
    QMutexLocker locker(&_mutex);
    active = false;
    // restart_data makes the first capture step after the next start clear all series.
    restart_data = true;
}

void Plot2D::pause() {
    QMutexLocker locker(&_mutex);
    active = false;
    // Unlike stop, pause keeps restart_data false, so capture resumes appending and time continues
    // from the captured length.
    restart_data = false;
}

void Plot2D::_change_axis(int axis, int first_series, std::atomic<int>& axis_member) {
    // Names are looked up before the lock is taken, so the parse is not held up by the search.
    std::array<int, SERIES_PER_AXIS> fields{};
    for (int k = 0; k < SERIES_PER_AXIS; ++k) {
        const QString name = FIELDS_NAMES_ARR[static_cast<size_t>(k)] +
                             OutputStreamerStructure::AXIS_NAME + QString::number(axis);
        try {
            // For example, "Позиция REF" for axis 9 looks up "Позиция REF / Ось 9".
            fields[static_cast<size_t>(k)] = _layout.parse_field_name(name);
        } catch (const LookupError&) {
            // The record lacks this field (actual values of axes 9 and 10): captured as zeros.
            fields[static_cast<size_t>(k)] = -1;
        }
    }
    QMutexLocker locker(&_mutex);
    // The axis number and its four field indices change under one lock, so a capture step never
    // mixes two axes.
    axis_member = axis;
    for (int k = 0; k < SERIES_PER_AXIS; ++k) {
        fields_2d[static_cast<size_t>(first_series + k)] = fields[static_cast<size_t>(k)];
    }
}

void Plot2D::change_2d_x_axis(int axis_x) {
    // X fills series 0 to 3 and Y fills series 4 to 7, in FIELDS_NAMES_ARR order.
    _change_axis(axis_x, 0, axis_x_2d);
}

void Plot2D::change_2d_y_axis(int axis_y) {
    _change_axis(axis_y, SERIES_PER_AXIS, axis_y_2d);
}

std::pair<qint64, qint64> Plot2D::calc_max_pos_error() const {
    auto max_error = [this](int actual, int reference) {
        const Series& a = data_2d[static_cast<size_t>(actual)];
        const Series& r = data_2d[static_cast<size_t>(reference)];
        // Only the common length is compared if the two series differ in length.
        const int length = std::min(a.size(), r.size());
        const qint32* pa = a.constData();
        const qint32* pr = r.constData();
        qint64 result = 0;
        for (int j = 0; j < length; ++j) {
            // The difference is taken in 64 bits: an actual of 2147483647 against a reference of
            // -2147483648 gives 4294967295, which 32-bit arithmetic could not hold.
            const qint64 diff = static_cast<qint64>(pa[j]) - static_cast<qint64>(pr[j]);
            result = std::max(result, diff < 0 ? -diff : diff);
        }
        return result;
    };
    // The result gives X first, then Y; an empty capture gives 0 for both.
    return {max_error(POSITION_INDEX, POSITION_REF_INDEX),
            max_error(SERIES_PER_AXIS + POSITION_INDEX, SERIES_PER_AXIS + POSITION_REF_INDEX)};
}

void Plot2D::capture_step(const qint32* const* block_series) {
    if (!active) return;
    const int length = PlotData::SEGMENT_LENGTH;
    double t0 = 0.0;
    // An empty capture, or one marked by stop or load, is cleared and restarts at time 0.
    if (data_2d.front().isEmpty() || restart_data) {
        restart_data = false;
        _time_appender.clear(time_arr);
        for (int s = 0; s < NUMBER_OF_SERIES; ++s) {
            _appenders[static_cast<size_t>(s)].clear(data_2d[static_cast<size_t>(s)]);
        }
    } else {
        // The samples already captured, divided by the block length, give the blocks so far. For
        // example, 3 captured blocks give t0 = 3 × TIME_SEGMENT.
        t0 = static_cast<double>(data_2d.front().size()) / length * PlotData::TIME_SEGMENT;
    }

    double* times = _time_appender.append(time_arr, length);
    for (int i = 0; i < length; ++i) times[i] = t0 + i * _time_step();

    for (int s = 0; s < NUMBER_OF_SERIES; ++s) {
        qint32* out =
            _appenders[static_cast<size_t>(s)].append(data_2d[static_cast<size_t>(s)], length);
        const int field = fields_2d[static_cast<size_t>(s)];
        // A field of -1 copies block_zero, so every series keeps the same length as the time base.
        const qint32* source = field < 0 ? block_zero.constData() : block_series[field];
        std::copy(source, source + length, out);
    }
}

double Plot2D::_time_step() {
    // n evenly spaced values from t0 to t0 + TIME_SEGMENT - TIME_SEGMENT / n, both ends included.
    const int length = PlotData::SEGMENT_LENGTH;
    // This simplifies to TIME_SEGMENT / n. For example, with n = 4 the step is (T − T/4) / 3 =
    // T/4, giving t0, t0+T/4, t0+T/2 and t0+3T/4.
    return (PlotData::TIME_SEGMENT - PlotData::TIME_SEGMENT / length) / (length - 1);
}

double Plot2D::sample_time(int k) {
    // For example, with SEGMENT_LENGTH 4 and k = 6, the block is 1 and the offset is 2, so the
    // time is TIME_SEGMENT + 2 × step. This matches what capture_step wrote.
    const int block = k / PlotData::SEGMENT_LENGTH;
    return static_cast<double>(block) * PlotData::TIME_SEGMENT +
           (k - block * PlotData::SEGMENT_LENGTH) * _time_step();
}

void Plot2D::load(int axis_x, int axis_y, std::vector<Series> series) {
    // The time base covers only the shortest series; an empty vector gives length 0.
    int length = 0;
    if (!series.empty()) length = series.front().size();
    for (const Series& s : series) length = std::min(length, s.size());
    QVector<double> times;
    SeriesAppender<double> time_appender;
    // The time base is built before the lock is taken, so the parse is not held up.
    double* out = time_appender.append(times, length);
    for (int k = 0; k < length; ++k) out[k] = sample_time(k);

    QMutexLocker locker(&_mutex);
    // The capture is left stopped and marked for restart, so the next start discards the loaded
    // data instead of appending to it.
    active = false;
    restart_data = true;
    axis_x_2d = axis_x;
    axis_y_2d = axis_y;
    for (int s = 0; s < NUMBER_OF_SERIES; ++s) {
        // Series missing from the vector become empty.
        data_2d[static_cast<size_t>(s)] =
            s < static_cast<int>(series.size()) ? series[static_cast<size_t>(s)] : Series();
        // The trackers' buffers are no longer the capture's.
        _appenders[static_cast<size_t>(s)] = SeriesAppender<qint32>();
    }
    time_arr = std::move(times);
    _time_appender = std::move(time_appender);
}

QString Plot2D::save_current_data_to_file() {
    // The README name, its text and the folder prefix are all specific to the 2D export.
    const ExportWriter writer(
        QStringLiteral("data_saved_2D_README.txt"),
        QStringLiteral("Выгруженные данные 2D движения сохранены в папку data_saved."),
        QStringLiteral("data_2D_"));
    return writer.write(QDateTime::currentDateTime(), [this] {
        ExportWriter::Files files;
        // The lock is held only while the file list is collected, inside the callback. File names
        // come from the axis numbers current at that moment.
        QMutexLocker locker(&_mutex);
        const int axes[NUMBER_OF_AXES] = {axis_x_2d, axis_y_2d};
        for (int a = 0; a < NUMBER_OF_AXES; ++a) {
            for (int k = 0; k < SERIES_PER_AXIS; ++k) {
                const QString name = FIELDS_NAMES_ARR[static_cast<size_t>(k)] +
                                     OutputStreamerStructure::AXIS_NAME + QString::number(axes[a]);
                files.emplace_back(ExportWriter::file_name(name),
                                   data_2d[static_cast<size_t>(a * SERIES_PER_AXIS + k)]);
            }
        }
        return files;
    });
}
