#pragma once

#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>

#include "input_streamer_structure.h"
#include "math_filter.h"
#include "output_streamer_structure.h"
#include "plot_2d.h"

// The choices the window's controls offer, in the order they show them, with the texts they show.
// Whatever reads or writes a control's state (set-up files) takes its lists from here, so a file
// can only name what a control can show.
struct ControlChoices {
    // Scope channels: rows of the channel table.
    static constexpr int SCOPE_CHANNELS = 8;
    // Channel multipliers and the time view's multipliers.
    static constexpr std::array<double, 8> MULTIPLY_LIST = {100,  10,    1,      0.1,
                                                            0.01, 0.001, 0.0001, 0.00001};
    static constexpr double DEFAULT_MULTIPLIER = 1;
    // Longest display time the scope offers, in seconds; times are whole numbers of blocks.
    static constexpr double DISPLAY_TIME_MAX_S = 10;

    static inline const QStringList TRIGGER_MODES = {
        QStringLiteral("Выкл."), QStringLiteral("Авто"), QStringLiteral("Ждущий"),
        QStringLiteral("Однократный")};
    static inline const QStringList TRIGGER_CONDITIONS = {
        QStringLiteral("Фронт"), QStringLiteral("Спад"), QStringLiteral("Фронт и спад"),
        QStringLiteral("Выход за ±уровень")};
    // The trigger reference's first item: nothing subtracted.
    static inline const QString NO_REFERENCE = QStringLiteral("—");
    static constexpr int TRIGGER_POSITION_MAX_PERCENT = 100;

    // Computed channels: their rows, filters (in the order of MathFilter::Kind) and cutoff range.
    static constexpr int MATH_ROWS = 4;
    static inline const QStringList MATH_FILTERS = {
        QString::fromUtf8(MathFilter::LABELS[0]), QString::fromUtf8(MathFilter::LABELS[1]),
        QString::fromUtf8(MathFilter::LABELS[2]), QString::fromUtf8(MathFilter::LABELS[3])};
    // The step figures' choice number of computed channel n (1 to MATH_ROWS): MATH_STEP_BASE + n.
    static constexpr int MATH_STEP_BASE = 100;
    // Name of computed channel n in set-ups and choice lists: "M<n>".
    static QString math_name(int n) { return QStringLiteral("M%1").arg(n); }
    // The n of a name "M1" to "M4" (also of a heading "M1: <expression>"); 0 for anything else.
    static int math_number(const QString& text);

    // The recorder tab.
    static inline const QStringList RECORD_FIELDS = {QStringLiteral("Все поля"),
                                                     QStringLiteral("Каналы осциллографа")};
    static inline const QStringList RECORD_MODES = {QStringLiteral("Непрерывно"),
                                                    QStringLiteral("По событию")};
    static constexpr int RECORD_FIELDS_SCOPE = 1;
    static constexpr int RECORD_MODE_EVENT = 1;
    // Seconds before and after a trigger, in steps of RECORD_SECONDS_STEP.
    static constexpr double RECORD_BEFORE_MAX_S = 9;
    static constexpr double RECORD_AFTER_MAX_S = 3600;
    static constexpr double RECORD_SECONDS_STEP = 0.01;
    // Time limit and split, in whole minutes.
    static constexpr int RECORD_MINUTES_MAX = 100000;

    // Range of the cursor time boxes, in seconds either side of zero.
    static constexpr double CURSOR_TIME_LIMIT_S = 1e6;

    // Axes offered as trajectory X and Y: 1 to the larger of the two parts' axis counts.
    static constexpr int TRAJECTORY_AXES =
        std::max(OutputStreamerStructure::AXES_NUMBER, InputStreamerStructure::AXES_NUMBER);
    // Trajectory point steps, in samples.
    static constexpr std::array<int, 7> POINT_STEPS = {1, 2, 5, 10, 20, 50, 100};
    static inline const QString VIEW_XY = QStringLiteral("xy");
    static inline const QString VIEW_TIME = QStringLiteral("time");
    // Names of the capture's axes in the time view and the frequency tab.
    static inline const QStringList CAPTURE_AXIS_NAMES = {QStringLiteral("X"), QStringLiteral("Y"),
                                                          QStringLiteral("Z")};
    // Rows of the trajectory time view: one per captured series.
    static constexpr int TIME_VIEW_ROWS = Plot2D::NUMBER_OF_SERIES;

    static inline const QStringList FREQUENCY_SOURCES = {QStringLiteral("Кадр осциллографа"),
                                                         QStringLiteral("Запись 2D"),
                                                         QStringLiteral("Запись на диск")};
    static constexpr int FREQUENCY_SOURCE_CAPTURE = 1;
    // The recording viewer's range: between its cursors, or its view.
    static constexpr int FREQUENCY_SOURCE_RECORDING = 2;
    static inline const QStringList FREQUENCY_VIEWS = {QStringLiteral("Спектр"),
                                                       QStringLiteral("Частотная характеристика")};
    static inline const QStringList FREQUENCY_WINDOWS = {
        QStringLiteral("Ханна"), QStringLiteral("Flat top"), QStringLiteral("Прямоугольное")};
    static constexpr std::array<int, 7> FREQUENCY_SEGMENTS = {1024,  2048,  4096, 8192,
                                                              16384, 32768, 65536};

    static constexpr int PORT_MIN = 1;
    static constexpr int PORT_MAX = 65535;
    // Object names of the window's tabs.
    static inline const QStringList TAB_NAMES = {
        QStringLiteral("tab_scope"), QStringLiteral("tab_2d"), QStringLiteral("tab_frequency"),
        QStringLiteral("tab_recorder")};
    // Qt's largest widget size.
    static constexpr int WINDOW_SIZE_MAX = 16777215;

    // Item text of a multiplier, as the combo boxes show it ("1e-05" for 0.00001).
    static QString multiply_text(double value);
    // The captured series by name, in the capture's order: "Позиция X" ... "Скорость REF Y".
    static QStringList capture_series_names();
};
