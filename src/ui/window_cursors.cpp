/*
 * Builds the window's two CursorReadout objects, the scope's first and then the trajectory's. Each
 * gets widgets found by object name in the window, and a source lambda that gathers a ReadoutFrame
 * of the times and of the channels shown at the moment it is called. Signals of the channel
 * controls trigger refreshes; they are connected with this object as context, so they end with it.
 * The window's calls to scope_frame_shown and capture_shown cover newly drawn data.
 */
#include "window_cursors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMutexLocker>
#include <QRadioButton>
#include <QTableWidget>

#include "canvas_2d.h"
#include "cursor_readout.h"
#include "form_error.h"
#include "oscilloscope.h"
#include "scope_canvas.h"
#include "scope_table.h"
#include "tree_combo_box.h"

WindowCursors::WindowCursors(Oscilloscope& window) : _window(window) {
    _build_scope();
    _build_trajectory();
}

WindowCursors::~WindowCursors() = default;

// Throws FormError naming the class and the object name when the window has no such child, so a
// renamed form widget stops construction.
template <typename T>
T* WindowCursors::_find(const QString& name) const {
    T* found = _window.findChild<T*>(name);
    if (!found)
        throw FormError(QStringLiteral("The window form has no %1 named %2.")
                            .arg(QString::fromLatin1(T::staticMetaObject.className()), name));
    return found;
}

// The suffix "_2d" turns "check_box_cursors" into "check_box_cursors_2d"; the scope readout passes
// an empty suffix.
CursorReadout::Widgets WindowCursors::_widgets(const QString& suffix) const {
    CursorReadout::Widgets w;
    w.check_box = _find<QCheckBox>(QStringLiteral("check_box_cursors") + suffix);
    w.spin_a = _find<QDoubleSpinBox>(QStringLiteral("double_spin_box_cursor_a") + suffix);
    w.spin_b = _find<QDoubleSpinBox>(QStringLiteral("double_spin_box_cursor_b") + suffix);
    w.label_times = _find<QLabel>(QStringLiteral("label_cursor_times") + suffix);
    w.table = _find<QTableWidget>(QStringLiteral("table_cursor_readout") + suffix);
    w.panel = _find<QWidget>(QStringLiteral("widget_cursor_readout") + suffix);
    return w;
}

void WindowCursors::_build_scope() {
    CursorReadout::Widgets w = _widgets(QString());
    // Only the scope readout has step-channel widgets.
    w.step_channel = _find<QComboBox>(QStringLiteral("combo_box_step_channel"));
    w.step_figures = _find<QLabel>(QStringLiteral("label_step_figures"));

    ScopeCanvas& scope = *_window.canvas;
    ScopeTable& table = *_window.grid_layout;
    // Captures scope and table by reference, so both must outlive _scope. A channel counts only
    // when its row is among the current rows, its check box is on and it is bound to a source. It
    // is named by its 1-based number, so channel index 0 shows as "1".
    auto source = [&scope, &table] {
        ReadoutFrame frame;
        frame.times = scope.data_x;
        for (int i = 0; i < scope.num_plots; ++i) {
            const bool on = i < table.current_rows && table.check_box_ch[i]->isChecked() &&
                            scope.channel_bind[i] != ScopeCanvas::UNBOUND;
            if (!on) continue;
            const auto& [times, values] = scope.shown_samples[i];
            frame.channels.push_back(
                {QString::number(i + 1), times, values, scope.multiply_coef[i], i + 1});
        }
        return frame;
    };
    _scope = std::make_unique<CursorReadout>(scope.canvas.get(), w, source, scope.num_plots);

    // After the window's own handlers: the readout sees the channel as it now is.
    const auto refresh = [this] { _scope->refresh(); };
    for (int i = 0; i < scope.num_plots; ++i) {
        connect(table.check_box_ch[i], &QCheckBox::stateChanged, this, refresh);
        connect(table.source_choice_ch[i], QOverload<int>::of(&QComboBox::activated), this,
                refresh);
        connect(table.multiply_ch[i], QOverload<int>::of(&QComboBox::activated), this, refresh);
    }
    // Changing the channel count also changes which rows count as current.
    connect(_window.combo_box_num_ch, QOverload<int>::of(&QComboBox::activated), this, refresh);
}

void WindowCursors::_build_trajectory() {
    const CursorReadout::Widgets w = _widgets(QStringLiteral("_2d"));

    Canvas2D& views = *_window.canvas->canvas_2d;
    PlotData& data = _window.canvas->data;
    auto source = [&views, &data] {
        ReadoutFrame frame;
        const TimeViewBox& box = *views.time_view_box;
        // Copies the capture under the plot data's mutex. The checked rows' series share the
        // frame's times, and each is named by its check box text.
        QMutexLocker locker(&data.mutex);
        frame.times = views.data->time_arr;
        for (int i = 0; i < Canvas2D::NUMBER_OF_TIME_PLOTS; ++i) {
            if (!box.check_box_ch[i]->isChecked()) continue;
            frame.channels.push_back({box.check_box_ch[i]->text(), frame.times,
                                      views.data->data_2d[static_cast<size_t>(i)],
                                      views.multiply_coef[i].load(), i + 1});
        }
        return frame;
    };
    _trajectory = std::make_unique<CursorReadout>(views.canvas_time, w, source);
    // The panel is allowed only while the time view is chosen; the toggle handler below keeps it
    // that way.
    _trajectory->set_panel_allowed(_time_view_current());

    // Goes through capture_shown, so nothing is refreshed while the XY view is shown.
    const auto refresh = [this] { capture_shown(); };
    const TimeViewBox& box = *views.time_view_box;
    for (int i = 0; i < Canvas2D::NUMBER_OF_TIME_PLOTS; ++i) {
        connect(box.check_box_ch[i], &QCheckBox::stateChanged, this, refresh);
        connect(box.multiply_ch[i], QOverload<int>::of(&QComboBox::activated), this, refresh);
    }
    // toggled fires on both check and uncheck, so leaving the time view also updates the panel.
    connect(_window.radio_button_time_2d, &QRadioButton::toggled, this, [this] {
        _trajectory->set_panel_allowed(_time_view_current());
        capture_shown();
    });
}

bool WindowCursors::_time_view_current() const {
    return _window.radio_button_time_2d->isChecked();
}

void WindowCursors::scope_frame_shown() {
    _scope->refresh();
}

void WindowCursors::capture_shown() {
    if (_time_view_current()) _trajectory->refresh();
}
