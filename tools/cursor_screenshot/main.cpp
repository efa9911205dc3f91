// Opens the oscilloscope window against a streamer on 127.0.0.1, shows an axis position moving
// from a trough to a crest, freezes the frame, puts cursor A on the trough and B on the crest,
// shows the step figures of the position and saves a picture. Used for the README's screenshot.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDoubleSpinBox>
#include <QTest>
#include <algorithm>
#include <cstdio>

#include "../common/scope_channels.h"
#include "../../tests/support/window_form.h"
#include "../common/connected_window.h"
#include "acquisition_session.h"
#include "saved_data_scope.h"
#include "saved_data_trajectory.h"
#include "scope_tab.h"
#include "trajectory_tab.h"
#include "canvas_2d.h"
#include "logger.h"
#include "oscilloscope.h"
#include "scope_canvas.h"
#include "scope_table.h"
#include "tree_combo_box.h"

namespace {

// Position and velocity of one axis.
const std::vector<ScopeChannel> CHANNELS = {
    {"Позиция / Ось 5", "0.001"},
    {"Скорость / Ось 5", "0.0001"},
};
const char* DISPLAY_TIME = "2";

// A box that spans its form row takes clicks on its box and text only.
void click_box(QCheckBox* box) {
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
}

}  // namespace

int main(int argc, char** argv) {
    setup_logging();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const std::unique_ptr<Oscilloscope> window = open_window_from_command_line(
        app, parser,
        {{"output", "PNG file to write.", "file", "screenshot_cursors.png"}});
    if (!window) return 1;

    WindowForm(*window).combo_box_time_to_show->setCurrentIndex(
        WindowForm(*window).combo_box_time_to_show->findText(DISPLAY_TIME));
    window->scope_tab().change_time();
    if (!bind_scope_channels(*window, CHANNELS)) return 1;

    // A frame where the position runs from its lowest to its highest point, trough first.
    const auto rising_frame = [&] {
        const QVector<QPointF> points = window->scope_tab().canvas().trace_points(0);
        if (points.size() != window->scope_tab().canvas().data_x.size()) return false;
        const auto [lo, hi] =
            std::minmax_element(points.begin(), points.end(),
                                [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
        return lo < hi && lo != points.begin() && hi != points.end() - 1;
    };
    if (!QTest::qWaitFor(rising_frame, 20000)) return 1;
    click_box(WindowForm(*window).check_box_auto_redraw);
    QTest::qWait(300);
    const QVector<QPointF> points = window->scope_tab().canvas().trace_points(0);
    const auto [lo, hi] =
        std::minmax_element(points.begin(), points.end(),
                            [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });

    click_box(window->findChild<QCheckBox*>("check_box_cursors"));
    window->findChild<QDoubleSpinBox*>("double_spin_box_cursor_a")->setValue(lo->x());
    window->findChild<QDoubleSpinBox*>("double_spin_box_cursor_b")->setValue(hi->x());
    QComboBox* step = window->findChild<QComboBox*>("combo_box_step_channel");
    step->setCurrentIndex(step->findText("1"));
    QTest::qWait(800);
    if (!window->grab().save(parser.value("output"))) return 1;
    std::printf("%s\n", qPrintable(parser.value("output")));
    window->close();
    return 0;
}
