#pragma once

#include <QMutex>
#include <QString>
#include <QVector>
#include <array>
#include <atomic>
#include <utility>
#include <vector>

#include "output_streamer_structure.h"
#include "series.h"
#include "series_appender.h"

// Trajectory capture: actual and reference position and velocity of the two axes chosen as X and
// Y, captured block by block while active, with their time base. Owned and fed by the frame
// buffer PlotData; all of its data is guarded by the mutex it is given, the frame buffer's, which
// the capture step runs under.
class Plot2D {
public:
    static constexpr int NUMBER_OF_AXES = 2;
    static constexpr int NUMBER_OF_FIELDS_2D = 2;
    static inline const QString POSITION_NAME = QStringLiteral("Позиция");
    static inline const QString POSITION_REF_NAME = QStringLiteral("Позиция REF");
    static inline const QString VELOCITY_NAME = QStringLiteral("Скорость");
    static inline const QString VELOCITY_REF_NAME = QStringLiteral("Скорость REF");
    static constexpr int POSITION_INDEX = 0;
    static constexpr int POSITION_REF_INDEX = 1;
    static constexpr int VELOCITY_INDEX = 2;
    static constexpr int VELOCITY_REF_INDEX = 3;
    // Actual and reference series per field, per axis: 4 per axis, 8 in all.
    static constexpr int SERIES_PER_AXIS = NUMBER_OF_FIELDS_2D * 2;
    static constexpr int NUMBER_OF_SERIES = SERIES_PER_AXIS * NUMBER_OF_AXES;
    static inline const std::array<QString, SERIES_PER_AXIS> FIELDS_NAMES_ARR = {
        POSITION_NAME, POSITION_REF_NAME, VELOCITY_NAME, VELOCITY_REF_NAME};

    // `mutex`: the lock that guards the capture; `layout`: the record layout its fields are
    // looked up in. Both outlive the capture.
    Plot2D(QMutex& mutex, const OutputStreamerStructure& layout);
    Plot2D(const Plot2D&) = delete;
    Plot2D& operator=(const Plot2D&) = delete;

    // Capture control; each takes the capture's mutex.
    void start();
    void stop();
    void pause();
    // Axis numbers 1 to 10; each takes the capture's mutex. A field the record lacks gives -1.
    void change_2d_x_axis(int axis_x);
    void change_2d_y_axis(int axis_y);

    // Largest |actual - reference| position of X and of Y; the caller holds the capture's mutex.
    std::pair<qint64, qint64> calc_max_pos_error() const;

    // Captures one block if active. `block_series[i]` holds the block's SEGMENT_LENGTH values of
    // field i, as the block parse has just extracted them; the parse holds the capture's mutex.
    void capture_step(const qint32* const* block_series);

    // Exports the eight captured series; returns "/data_saved/<folder>/", throws ExportError.
    QString save_current_data_to_file();

    // Replaces the capture by `series` (the eight series, as read back from an export) with the
    // time base a capture of that length has, and leaves it stopped: the next start begins a new
    // capture. The axis numbers are the export's; the fields looked up stay for the caller to
    // change. Takes the capture's mutex.
    void load(int axis_x, int axis_y, std::vector<Series> series);

    // Time of captured sample k: block by block, evenly spaced within each block.
    static double sample_time(int k);

    std::atomic<int> axis_x_2d{1};
    std::atomic<int> axis_y_2d{2};
    std::array<int, NUMBER_OF_SERIES> fields_2d{};
    // Written only by the capture step; readers take copies (or thin) under the mutex.
    std::vector<Series> data_2d;
    QVector<double> time_arr;
    std::atomic<bool> active{false};
    std::atomic<bool> restart_data{true};
    // Point step and time-view page end, set by the views.
    std::atomic<int> frequency_of_points_to_show{10};
    std::atomic<int> time_x_max{0};
    // Stands in for a series whose field the record lacks: one block of zeros.
    const Series block_zero;

private:
    static double _time_step();
    void _change_axis(int axis, int first_series, std::atomic<int>& axis_member);

    QMutex& _mutex;
    const OutputStreamerStructure& _layout;
    std::array<SeriesAppender<qint32>, NUMBER_OF_SERIES> _appenders;
    SeriesAppender<double> _time_appender;
};
