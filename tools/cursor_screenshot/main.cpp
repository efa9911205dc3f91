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

#include "../common/connected_window.h"
#include "../common/scope_channels.h"
#include "logger.h"
#include "oscilloscope.h"
#include "scope_canvas.h"
#include "scope_tab.h"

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
        app, parser, {{"output", "PNG file to write.", "file", "screenshot_cursors.png"}});
    if (!window) return 1;

    choose_display_time(*window, DISPLAY_TIME);
    if (!bind_scope_channels(*window, CHANNELS)) return 1;

    // A frame where the position runs from its lowest to its highest point, trough first.
    const ScopeCanvas& canvas = window->scope_tab().canvas();
    const auto rising_frame = [&] {
        const QVector<QPointF> points = canvas.trace_points(0);
        if (points.size() != canvas.data_x().size()) return false;
        const auto [lo, hi] =
            std::minmax_element(points.begin(), points.end(),
                                [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
        return lo < hi && lo != points.begin() && hi != points.end() - 1;
    };
    if (!QTest::qWaitFor(rising_frame, 20000)) return 1;
    click_box(window_widget<QCheckBox>(*window, "check_box_auto_redraw"));
    QTest::qWait(300);
    const QVector<QPointF> points = canvas.trace_points(0);
    const auto [lo, hi] =
        std::minmax_element(points.begin(), points.end(),
                            [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });

    click_box(window_widget<QCheckBox>(*window, "check_box_cursors"));
    window_widget<QDoubleSpinBox>(*window, "double_spin_box_cursor_a")->setValue(lo->x());
    window_widget<QDoubleSpinBox>(*window, "double_spin_box_cursor_b")->setValue(hi->x());
    QComboBox* step = window_widget<QComboBox>(*window, "combo_box_step_channel");
    step->setCurrentIndex(step->findText("1"));
    QTest::qWait(800);
    if (!window->grab().save(parser.value("output"))) return 1;
    std::printf("%s\n", qPrintable(parser.value("output")));
    window->close();
    return 0;
}
