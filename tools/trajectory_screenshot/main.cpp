// Opens the oscilloscope window, connects it to a streamer on 127.0.0.1, captures a few seconds of
// trajectory and saves two pictures of the trajectory tab: the X-Y view with a ruler drawn on it,
// and the time view. Used for the README's screenshots.
#include <QApplication>
#include <QCommandLineParser>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <cstdio>

#include "../common/connected_window.h"
#include "canvas_2d.h"
#include "logger.h"
#include "oscilloscope.h"
#include "plot_canvas.h"
#include "plot_trace.h"
#include "trajectory_tab.h"

namespace {

constexpr int CAPTURE_SECONDS = 4;

// A left drag between two points of the plot, in data coordinates.
void drag(PlotCanvas* plot, const QPointF& from_data, const QPointF& to_data) {
    const QPoint from = plot->data_to_pixel(from_data).toPoint();
    const QPoint to = plot->data_to_pixel(to_data).toPoint();
    QTest::mousePress(plot, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= 4; ++i) {
        const QPoint at = from + (to - from) * i / 4;
        QMouseEvent move(QEvent::MouseMove, at, plot->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(plot, &move);
    }
    QTest::mouseRelease(plot, Qt::LeftButton, Qt::NoModifier, to);
}

}  // namespace

int main(int argc, char** argv) {
    setup_logging();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const std::unique_ptr<Oscilloscope> window = open_window_from_command_line(
        app, parser,
        {{"output-xy", "PNG file of the X-Y view.", "file", "screenshot_trajectory.png"},
         {"output-time", "PNG file of the time view.", "file", "screenshot_time.png"}});
    if (!window) return 1;
    window_widget<QTabWidget>(*window, "tab_widget")
        ->setCurrentWidget(window_widget<QWidget>(*window, "tab_2d"));

    Canvas2D& views = window->trajectory_tab().views();
    click_button(*window, "button_start_2d");
    if (!QTest::qWaitFor([&] { return captured_seconds(*window) >= CAPTURE_SECONDS; }, 20000))
        return 1;
    QTest::qWait(600);  // one more refresh of the views
    click_button(*window, "button_stop_2d");

    // The ruler across the reference path, from its first point to a quarter of the way round.
    const QVector<QPointF> path = views.reference_path().points();
    if (path.size() < 8) return 1;
    drag(views.canvas(), path.first(), path[path.size() / 4]);
    QTest::qWait(300);
    if (!window->grab().save(parser.value("output-xy"))) return 1;

    QTest::mouseClick(window_widget<QRadioButton>(*window, "radio_button_time_2d"), Qt::LeftButton);
    QTest::qWait(500);
    if (!window->grab().save(parser.value("output-time"))) return 1;
    std::printf("%s\n%s\n", qPrintable(parser.value("output-xy")),
                qPrintable(parser.value("output-time")));
    window->close();
    return 0;
}
