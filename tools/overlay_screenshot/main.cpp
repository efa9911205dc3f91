// Opens the oscilloscope window, connects it to a streamer on 127.0.0.1 and saves two pictures of
// saved data compared with live data: the scope with an earlier frame as its reference, and the
// trajectory tab with an earlier capture as reference and the path coloured by position error.
// Exports go into the working directory's "data_saved". Used for the README's screenshots.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLineParser>
#include <QLabel>
#include <QMutexLocker>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <cstdio>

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
#include "saved_data_scope.h"
#include "saved_data_trajectory.h"
#include "scope_canvas.h"
#include "scope_table.h"
#include "tree_combo_box.h"

namespace {

struct Channel {
    const char* field;
    const char* multiplier;
};

const Channel CHANNELS[] = {
    {"Электрический угол / Ось 1", "0.01"},
    {"Измеренный ток X / Ось 1", "1"},
};

// Captures `seconds` of trajectory and stops.
bool capture(Oscilloscope& window, double seconds) {
    QTest::mouseClick(WindowForm(window).button_start_2d, Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return captured_seconds(window) >= seconds; }, 20000)) return false;
    QTest::qWait(600);  // one more refresh of the views
    QTest::mouseClick(WindowForm(window).button_stop_2d, Qt::LeftButton);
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

    for (int ch = 0; ch < static_cast<int>(std::size(CHANNELS)); ++ch) {
        if (!bind_channel(*window, ch, QString::fromUtf8(CHANNELS[ch].field),
                          CHANNELS[ch].multiplier))
            return 1;
    }
    const auto drawn = [&] {
        return window->scope_tab().canvas().trace_points(0).size() == window->scope_tab().canvas().data_x.size();
    };
    if (!QTest::qWaitFor(drawn, 10000)) return 1;

    // The frame on screen becomes the reference; live frames go on above it.
    QTest::mouseClick(WindowForm(*window).button_save_data, Qt::LeftButton);
    const QString frame =
        QStringLiteral(".") + WindowForm(*window).label_save_data->text().section(QStringLiteral(": "), 1);
    // A fraction of a period later, so that the live traces have moved on from the reference.
    QTest::qWait(1150);
    if (!window->scope_tab().saved_data().set_reference(frame)) return 1;
    QTest::qWait(300);
    if (!window->grab().save(parser.value("output-scope"))) return 1;

    WindowForm(*window).tab_widget->setCurrentWidget(window->findChild<QWidget*>(QStringLiteral("tab_2d")));
    if (!capture(*window, 6)) return 1;
    QTest::mouseClick(WindowForm(*window).button_save_data_2d, Qt::LeftButton);
    const QString earlier =
        QStringLiteral(".") + WindowForm(*window).label_save_data_2d->text().section(QStringLiteral(": "), 1);
    if (!capture(*window, 6)) return 1;
    if (!window->trajectory_tab().saved_data().set_reference(earlier)) return 1;
    window->trajectory_tab().saved_data().check_box_color_by_error_2d->click();
    QTest::qWait(500);
    if (!window->grab().save(parser.value("output-xy"))) return 1;
    std::printf("%s\n%s\n", qPrintable(parser.value("output-scope")),
                qPrintable(parser.value("output-xy")));
    window->close();
    return 0;
}
