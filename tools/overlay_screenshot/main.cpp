// Opens the oscilloscope window, connects it to a streamer on 127.0.0.1 and saves two pictures of
// saved data compared with live data: the scope with an earlier frame as its reference, and the
// trajectory tab with an earlier capture as reference and the path coloured by position error.
// Exports go into the working directory's "data_saved". Used for the README's screenshots.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLineParser>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <cstdio>

#include "../common/connected_window.h"
#include "../common/scope_channels.h"
#include "logger.h"
#include "oscilloscope.h"
#include "saved_data_scope.h"
#include "saved_data_trajectory.h"
#include "scope_tab.h"
#include "trajectory_tab.h"

namespace {

const std::vector<ScopeChannel> CHANNELS = {
    {"Электрический угол / Ось 1", "0.01"},
    {"Измеренный ток X / Ось 1", "1"},
};

// Captures `seconds` of trajectory and stops.
bool capture(Oscilloscope& window, double seconds) {
    click_button(window, "button_start_2d");
    if (!QTest::qWaitFor([&] { return captured_seconds(window) >= seconds; }, 20000)) return false;
    QTest::qWait(600);  // one more refresh of the views
    click_button(window, "button_stop_2d");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    setup_logging();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const std::unique_ptr<Oscilloscope> window = open_window_from_command_line(
        app, parser,
        {{"output-scope", "PNG file of the scope.", "file", "screenshot_overlay_scope.png"},
         {"output-xy", "PNG file of the X-Y view.", "file", "screenshot_overlay_xy.png"}});
    if (!window) return 1;

    if (!bind_scope_channels(*window, CHANNELS)) return 1;
    if (!QTest::qWaitFor([&] { return scope_channels_drawn(*window, 1); }, 10000)) return 1;

    // The frame on screen becomes the reference; live frames go on above it.
    click_button(*window, "button_save_data");
    const QString frame = QStringLiteral(".") + window_widget<QLabel>(*window, "label_save_data")
                                                    ->text()
                                                    .section(QStringLiteral(": "), 1);
    // A fraction of a period later, so that the live traces have moved on from the reference.
    QTest::qWait(1150);
    if (!window->scope_tab().saved_data().set_reference(frame)) return 1;
    QTest::qWait(300);
    if (!window->grab().save(parser.value("output-scope"))) return 1;

    window_widget<QTabWidget>(*window, "tab_widget")
        ->setCurrentWidget(window_widget<QWidget>(*window, "tab_2d"));
    if (!capture(*window, 6)) return 1;
    click_button(*window, "button_save_data_2d");
    const QString earlier = QStringLiteral(".") +
                            window_widget<QLabel>(*window, "label_save_data_2d")
                                ->text()
                                .section(QStringLiteral(": "), 1);
    if (!capture(*window, 6)) return 1;
    SavedDataTrajectory& saved_2d = window->trajectory_tab().saved_data();
    if (!saved_2d.set_reference(earlier)) return 1;
    QTest::mouseClick(window_widget<QCheckBox>(*window, "check_box_color_by_error_2d"),
                      Qt::LeftButton);
    QTest::qWait(500);
    if (!window->grab().save(parser.value("output-xy"))) return 1;
    std::printf("%s\n%s\n", qPrintable(parser.value("output-scope")),
                qPrintable(parser.value("output-xy")));
    window->close();
    return 0;
}
