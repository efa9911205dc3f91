#pragma once

#include <QJsonObject>
#include <QString>
#include <QtGlobal>
#include <array>
#include <optional>

#include "control_choices.h"

// How the program is set up, as a set-up file holds it: one part per area of the window. A part
// that is absent leaves that area as it is. Choices are kept as the texts the controls show.
struct Setup {
    static inline const QString FORMAT = QStringLiteral("zemrik-oscilloscope-setup");
    static constexpr int VERSION = 1;

    struct Connection {
        QString address;
        int port = 0;
    };

    struct Cursors {
        bool on = false;
        double a_s = 0;
        double b_s = 0;
    };

    struct ScopeCursors : Cursors {
        // Channel of the step figures: 1 to SCOPE_CHANNELS, or MATH_STEP_BASE + n for computed
        // channel n; none: «—».
        std::optional<int> step_channel;
    };

    struct ScopeRow {
        bool on = false;
        // Friendly name of the bound field; none: the picker is empty.
        std::optional<QString> field;
        double multiplier = ControlChoices::DEFAULT_MULTIPLIER;
    };

    struct Trigger {
        QString mode;
        std::optional<QString> field;
        QString condition;
        // A field's friendly name or NO_REFERENCE.
        QString reference;
        qint64 level = 0;
        int position_percent = 0;
    };

    struct Scope {
        int channels = 0;
        std::array<ScopeRow, ControlChoices::SCOPE_CHANNELS> rows{};
        double display_time_s = 0;
        bool auto_redraw = false;
        ScopeCursors cursors;
        Trigger trigger;
    };

    struct TimeRow {
        bool on = false;
        double multiplier = ControlChoices::DEFAULT_MULTIPLIER;
    };

    struct Trajectory {
        int axis_x = 0;
        int axis_y = 0;
        int point_step = 0;
        // VIEW_XY or VIEW_TIME.
        QString view;
        std::array<TimeRow, ControlChoices::TIME_VIEW_ROWS> time_rows{};
        bool color_by_error = false;
        Cursors cursors;
    };

    struct Frequency {
        QString source;
        // A field's friendly name, or a captured series' name when the source is the capture.
        std::optional<QString> input;
        std::optional<QString> output;
        QString view;
        QString window;
        int segment = 0;
        bool db = false;
        bool phase_wrap = false;
    };

    struct MathRow {
        bool on = false;
        QString expression;
        // One of MATH_FILTERS.
        QString filter = ControlChoices::MATH_FILTERS.at(0);
        double cutoff_hz = MathFilter::CUTOFF_DEFAULT_HZ;
        double multiplier = ControlChoices::DEFAULT_MULTIPLIER;
    };

    struct Math {
        std::array<MathRow, ControlChoices::MATH_ROWS> rows{};
    };

    struct Recorder {
        // One of RECORD_FIELDS and of RECORD_MODES.
        QString fields = ControlChoices::RECORD_FIELDS.at(0);
        QString mode = ControlChoices::RECORD_MODES.at(0);
        double before_s = 1;
        double after_s = 2;
        int minutes = 0;
        int split_minutes = 0;
    };

    struct Window {
        int width = 0;
        int height = 0;
        // Object name of the current tab.
        QString tab;
    };

    std::optional<Connection> connection;
    std::optional<Scope> scope;
    std::optional<Trajectory> trajectory;
    std::optional<Frequency> frequency;
    std::optional<Window> window;
    std::optional<Math> math;
    std::optional<Recorder> recorder;
    // Parts of areas that keep their own format; carried as they are.
    std::optional<QJsonObject> viewer;

    // Takes every part that `loaded` holds; the others stay as they are.
    void merge(const Setup& loaded);
};

bool operator==(const Setup::Connection& a, const Setup::Connection& b);
bool operator==(const Setup::Cursors& a, const Setup::Cursors& b);
bool operator==(const Setup::ScopeCursors& a, const Setup::ScopeCursors& b);
bool operator==(const Setup::ScopeRow& a, const Setup::ScopeRow& b);
bool operator==(const Setup::Trigger& a, const Setup::Trigger& b);
bool operator==(const Setup::Scope& a, const Setup::Scope& b);
bool operator==(const Setup::TimeRow& a, const Setup::TimeRow& b);
bool operator==(const Setup::Trajectory& a, const Setup::Trajectory& b);
bool operator==(const Setup::Frequency& a, const Setup::Frequency& b);
bool operator==(const Setup::MathRow& a, const Setup::MathRow& b);
bool operator==(const Setup::Math& a, const Setup::Math& b);
bool operator==(const Setup::Recorder& a, const Setup::Recorder& b);
bool operator==(const Setup::Window& a, const Setup::Window& b);
bool operator==(const Setup& a, const Setup& b);
bool operator!=(const Setup& a, const Setup& b);
