/*
 * End-to-end tests that drive an Oscilloscope window, connected to a StandinProcess server,
 * through its trajectory tab by clicking buttons and choosing combo entries with keys. They then
 * check button states, rulers, labels, plotted traces, the session's capture and the exported
 * files. Each test must call the fixture's open first: it starts the server with the given
 * options, builds the window and its WindowForm, shows the tab and connects. Capture advances as
 * blocks arrive while the test waits, so every check on live data polls through wait_until.
 * TearDown shuts the window down before it drops the server.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMutexLocker>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedLayout>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <functional>
#include <memory>

#include "../core/log_capture.h"
#include "acquisition_session.h"
#include "canvas_2d.h"
#include "oscilloscope.h"
#include "plot_canvas.h"
#include "plot_trace.h"
#include "ruler_2d.h"
#include "scope_canvas.h"
#include "standin_process.h"
#include "trajectory_tab.h"
#include "window_form.h"

namespace {

// These fixed label prefixes are what label_number strips before it reads the number that follows
// them.
const QString ERROR_X = QStringLiteral("Максимальная ошибка по позиции X: ");
const QString ERROR_Y = QStringLiteral("Максимальная ошибка по позиции Y: ");
const QString SIZE_WARNING =
    QStringLiteral("Длина данных, собираемых для отображения 2Д траектории превысила 10000000!");
const QString SIZE_STOP = QStringLiteral(
    "Длина данных, собираемых для отображения 2Д траектории, превысила 20000000! Запись данных "
    "остановлена.");
// This is the unit for waits on captured samples; for example, wait_captured(3 * BLOCK) waits for
// 6000 samples.
constexpr int BLOCK = 2000;

// The loop returns true as soon as done() holds, even before the first wait, and false once more
// than timeout_ms has passed. QTest::qWait runs the event loop, so incoming blocks and GUI updates
// go on between checks.
bool wait_until(const std::function<bool()>& done, int timeout_ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeout_ms) return false;
        QTest::qWait(5);
    }
    return true;
}

// Chooses an entry of a combo box with the arrow keys, as a user does (emits activated).
void choose(QComboBox* box, const QString& text) {
    // A text that is not in the box fails the test and returns from choose before any key is
    // pressed.
    const int target = box->findText(text);
    ASSERT_GE(target, 0) << text.toStdString();
    box->setFocus();
    // Each key press moves one entry toward the target, so the box emits activated as it would for
    // a user rather than only changing its index.
    while (box->currentIndex() != target)
        QTest::keyClick(box, box->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
}

// Largest |actual - reference| over the first `length` samples.
qint64 max_error(const Series& actual, const Series& reference, int length) {
    // Starting at 0 makes a zero length give 0. Each operand is widened to qint64 before the
    // subtraction, so the difference is computed in 64 bits.
    qint64 result = 0;
    for (int k = 0; k < length; ++k)
        result = std::max(result, qAbs(qint64(actual[k]) - qint64(reference[k])));
    return result;
}

// The number a label shows after its fixed text, or -1.
qint64 label_number(const QLabel* label, const QString& prefix) {
    // This returns -1 both when the label lacks the prefix (for example, after a test writes
    // "resting" into it) and when the rest is not a number, so ">= 0" means the label has been
    // updated.
    if (!label->text().startsWith(prefix)) return -1;
    bool ok = false;
    const qint64 value = label->text().mid(prefix.size()).toLongLong(&ok);
    return ok ? value : -1;
}

// This takes every step-th sample from index 0 and multiplies it by coef, which is how the views
// are expected to plot with a point step and a multiplier. For example, step 5 over 12 samples
// keeps indices 0, 5 and 10.
QVector<double> scaled(const Series& values, int step, double coef) {
    QVector<double> out;
    for (int k = 0; k < values.size(); k += step) out.append(values[k] * coef);
    return out;
}

}  // namespace

// The fixture owns the server, the window and its form; open fills them in and TearDown empties
// them in a set order.
class TrajectoryEndToEnd : public ::testing::Test {
protected:
    // A window connected to a stand-in started with `options`, the trajectory tab shown.
    void open(const QStringList& options = {}) {
        // The server starts first because its port has to be typed into the form before the
        // connect click.
        server = std::make_unique<StandinProcess>(options);
        ASSERT_GT(server->port(), 0);
        window = std::make_unique<Oscilloscope>(OSC_FORM_DIR);
        form = WindowForm(*window);
        window->resize(1400, 860);
        window->show();
        // Clicks are sent only once the window is exposed, so that they reach real on-screen
        // widgets.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The trajectory tab is shown before connecting; the views and error labels only update
        // while it is shown.
        show_trajectory_tab();
        form.box_port_data->setValue(server->port());
        QTest::mouseClick(form.button_connect, Qt::LeftButton);
        // The connect click is expected to create the client at once, with no waiting.
        ASSERT_NE(window->client(), nullptr);
    }

    void TearDown() override {
        // The window can be null when open failed before creating it. The window is shut down and
        // destroyed before the server.
        if (window) window->shutdown();
        window.reset();
        server.reset();
    }

    void show_trajectory_tab() {
        // The tab is looked up by its object name because the form gives no direct member for it.
        form.tab_widget->setCurrentWidget(window->findChild<QWidget*>(QStringLiteral("tab_2d")));
    }

    Canvas2D& views() { return window->trajectory_tab().views(); }
    AcquisitionSession::Capture capture() { return window->session().capture(); }
    // Each call takes a fresh Capture from the session, so two calls made while capture runs can
    // see different data.
    Series series(int s) { return capture().series[static_cast<size_t>(s)]; }
    QVector<double> time_base() { return capture().time; }
    // End of the time view's page.
    int page_end() {
        // This reads the atomic time_x_max inside the session's read_capture. The value is in
        // seconds: 10 on the first page and 20 once the capture passes 10 s.
        return window->session().read_capture(
            [](const Plot2D& capture) { return capture.time_x_max.load(); });
    }
    int captured() { return int(window->session().capture_size().first); }
    bool wait_captured(int samples, int timeout_ms = 20000) {
        return wait_until([&] { return captured() >= samples; }, timeout_ms);
    }

    // Start, Stop, Pause enabled; X/Y and point-step combo boxes enabled.
    void expect_buttons(bool start, bool stop, bool pause, bool axes, bool step) {
        EXPECT_EQ(form.button_start_2d->isEnabled(), start);
        EXPECT_EQ(form.button_stop_2d->isEnabled(), stop);
        EXPECT_EQ(form.button_pause_2d->isEnabled(), pause);
        EXPECT_EQ(form.combo_box_2d_x->isEnabled(), axes);
        EXPECT_EQ(form.combo_box_2d_y->isEnabled(), axes);
        EXPECT_EQ(form.combo_box_2d_frequency_view->isEnabled(), step);
    }
    void expect_rulers_active(bool active) {
        EXPECT_EQ(views().ruler().active, active);
        EXPECT_EQ(views().ruler_time().active, active);
    }

    // A left drag on the trajectory plot, as a user draws the ruler.
    void draw_ruler() {
        // The drag starts 50 px inside the top-left of the axes and ends at their centre, so both
        // ends fall on the plot.
        PlotCanvas* plot = views().canvas();
        const QRectF axes = plot->axes_rect();
        const QPoint from = (axes.topLeft() + QPointF(50, 50)).toPoint();
        const QPoint to = (axes.center()).toPoint();
        QTest::mousePress(plot, Qt::LeftButton, Qt::NoModifier, from);
        // This move event is built by hand so that it carries the held left button; the canvas
        // needs that button on the move to treat it as a drag.
        QMouseEvent move(QEvent::MouseMove, to, plot->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(plot, &move);
        QTest::mouseRelease(plot, Qt::LeftButton, Qt::NoModifier, to);
    }

    std::unique_ptr<StandinProcess> server;
    std::unique_ptr<Oscilloscope> window;
    WindowForm form;
};

// This checks the button and ruler states through start, pause, resume, stop and restart, and
// checks that start clears the export and warning labels.
TEST_F(TrajectoryEndToEnd, StartPauseStopDriveTheCaptureButtonsAndRulers) {
    open();
    expect_buttons(true, false, false, true, true);
    // The labels are given text beforehand so that the checks after Start prove that Start empties
    // them.
    form.label_save_data_2d->setText("earlier export");
    form.label_warnings_2d->setText("earlier warning");

    QTest::mouseClick(form.button_start_2d, Qt::LeftButton);
    expect_buttons(false, true, true, false, false);
    expect_rulers_active(false);
    EXPECT_EQ(form.label_save_data_2d->text(), "");
    EXPECT_EQ(form.label_warnings_2d->text(), "");
    ASSERT_TRUE(wait_captured(3 * BLOCK));

    QTest::mouseClick(form.button_pause_2d, Qt::LeftButton);
    expect_buttons(true, true, false, false, false);
    expect_rulers_active(true);
    const Series before_pause = series(0);
    // Full view: every sample in the time plot.
    EXPECT_EQ(views().time_trace(0).size(), before_pause.size());
    // Waiting 300 ms while paused shows that no further samples reach the capture.
    QTest::qWait(300);
    EXPECT_EQ(series(0), before_pause);

    // Start after a pause appends: samples kept, time base running on.
    QTest::mouseClick(form.button_start_2d, Qt::LeftButton);
    expect_buttons(false, true, true, false, false);
    // After resuming, the test waits for two more blocks beyond the paused length, which proves
    // the resume appended to the capture.
    ASSERT_TRUE(wait_captured(before_pause.size() + 2 * BLOCK));
    QTest::mouseClick(form.button_stop_2d, Qt::LeftButton);
    expect_buttons(true, false, false, true, true);
    expect_rulers_active(true);
    const Series stopped = series(0);
    EXPECT_EQ(stopped.mid(0, before_pause.size()), before_pause);
    const QVector<double> time = time_base();
    ASSERT_EQ(time.size(), stopped.size());
    // The time base runs at 20000 samples per second with no gap across the pause. Sampling every
    // 997th index, k = 1994 must be 0.0997 s.
    for (int k = 0; k < time.size(); k += 997) EXPECT_DOUBLE_EQ(time[k], k / 20000.0) << k;
    // A few thousand samples stay well under 10 s, so the time view is still on its first page,
    // which ends at 10.
    EXPECT_EQ(page_end(), 10);

    draw_ruler();
    // A completed drag leaves a two-point ruler line and a non-empty text box.
    EXPECT_EQ(views().ruler().line()->size(), 2);
    EXPECT_FALSE(views().ruler().text_box()->text().isEmpty());

    // Start after a stop empties the rulers and restarts the capture from time 0.
    form.label_max_error_x->setText("kept");
    QTest::mouseClick(form.button_start_2d, Qt::LeftButton);
    expect_rulers_active(false);
    EXPECT_EQ(views().ruler().line()->size(), 0);
    EXPECT_TRUE(views().ruler().text_box()->text().isEmpty());
    // A capture that is non-empty but shorter than the stopped one shows that Start after a Stop
    // began a new capture instead of appending.
    ASSERT_TRUE(wait_until([&] { return captured() > 0 && captured() < stopped.size(); }, 10000));
    EXPECT_EQ(time_base().front(), 0.0);

    QTest::mouseClick(form.button_disconnect, Qt::LeftButton);
    // Once disconnected, every capture control is disabled.
    expect_buttons(false, false, false, false, false);
}

// On axis 9, position and velocity are captured as zeros while the reference is not. The X error
// label therefore shows the largest absolute reference value.
TEST_F(TrajectoryEndToEnd, AxisNineIsCapturedAsZerosWithTheErrorOfItsReference) {
    open();
    choose(form.combo_box_2d_x, "9");
    EXPECT_EQ(capture().axis_x, 9);
    QTest::mouseClick(form.button_start_2d, Qt::LeftButton);
    ASSERT_TRUE(wait_captured(5 * BLOCK));
    ASSERT_TRUE(
        wait_until([&] { return label_number(form.label_max_error_x, ERROR_X) > 0; }, 5000));
    QTest::mouseClick(form.button_pause_2d, Qt::LeftButton);
    // The short wait lets updates still queued when Pause was clicked finish before the capture is
    // read.
    QTest::qWait(100);

    const Series position = series(0), velocity = series(2), reference = series(1);
    EXPECT_EQ(position, Series(position.size(), 0));
    EXPECT_EQ(velocity, Series(velocity.size(), 0));
    EXPECT_NE(reference, Series(reference.size(), 0));
    // The label shows the largest |reference| of the capture as of one of its last blocks.
    const qint64 shown = label_number(form.label_max_error_x, ERROR_X);
    bool matches = false;
    // The label may date from a block earlier than the paused capture, so lengths of size, size -
    // BLOCK and so on, down to size - 3 * BLOCK, are each tried. For example, size 12000 tries
    // 12000, 10000, 8000 and 6000.
    for (int length = position.size(); length > 0 && length >= position.size() - 3 * BLOCK;
         length -= BLOCK)
        matches = matches || shown == max_error(position, reference, length);
    EXPECT_TRUE(matches) << shown;
    EXPECT_GE(label_number(form.label_max_error_y, ERROR_Y), 0);
}

TEST_F(TrajectoryEndToEnd, ViewsAndErrorLabelsRestWhileTheScopeTabIsShown) {
    open();
    QTest::mouseClick(form.button_start_2d, Qt::LeftButton);
    ASSERT_TRUE(wait_until(
        [&] {
            return views().path().size() > 0 && label_number(form.label_max_error_y, ERROR_Y) >= 0;
        },
        10000));

    // Switching to the scope tab should freeze both the path view and the error labels while
    // capture goes on.
    form.tab_widget->setCurrentWidget(form.tab_scope);
    QTest::qWait(50);
    // Writing "resting" into the labels makes any later update visible, because label_number
    // returns -1 for this text.
    form.label_max_error_x->setText("resting");
    form.label_max_error_y->setText("resting");
    const QVector<double> path = views().path().x_data();
    const int samples = captured();
    // Seven more blocks arrive while the tab is hidden, yet the label and the path must stay as
    // they were.
    ASSERT_TRUE(wait_captured(samples + 7 * BLOCK));
    QTest::qWait(50);
    EXPECT_EQ(form.label_max_error_x->text(), "resting");
    EXPECT_EQ(views().path().x_data(), path);

    show_trajectory_tab();
    // Showing the tab again brings the path back up to date, so it must grow past the frozen copy.
    ASSERT_TRUE(wait_until([&] { return views().path().size() > path.size(); }, 10000));
    ASSERT_TRUE(
        wait_until([&] { return label_number(form.label_max_error_x, ERROR_X) >= 0; }, 5000));
    const qint64 shown = label_number(form.label_max_error_x, ERROR_X);
    QTest::mouseClick(form.button_pause_2d, Qt::LeftButton);
    const Series actual = series(0), reference = series(1);
    // The shown error was computed somewhere between the switch back and the pause. It must
    // therefore lie between the maximum over the samples at the switch and the maximum over the
    // whole capture.
    EXPECT_LE(shown, max_error(actual, reference, actual.size()));
    EXPECT_GE(shown, max_error(actual, reference, samples));
}

TEST_F(TrajectoryEndToEnd, TimePageRowsAndPointStep) {
    // The server is started with a rate option. The time page still turns at 10 s, whatever that
    // rate changes.
    open({"--rate-multiple", "4"});
    QTest::mouseClick(form.radio_button_time_2d, Qt::LeftButton);
    // Page 1 of the plot's stacked layout holds the time view, and page 0 holds the trajectory.
    EXPECT_EQ(qobject_cast<QStackedLayout*>(form.widget_plot_2d->layout())->currentIndex(), 1);
    EXPECT_TRUE(views().time_view_box().widget()->isVisible());
    EXPECT_TRUE(views().canvas_time()->isVisible());

    const TimeRows box(*window);
    for (QCheckBox* check : box.check_box_ch) EXPECT_TRUE(check->isChecked());
    box.check_box_ch[7]->click();  // "Скорость REF Y"
    const PlotTrace* hidden = &views().time_trace(7);
    auto hidden_and_empty = [hidden] {
        // A hidden time trace is left as one NaN point and reports itself not visible. The test
        // checks this again after paging, stopping and changing the point step.
        return !hidden->is_visible_trace() && hidden->size() == 1 &&
               std::isnan(hidden->y_data()[0]);
    };
    EXPECT_TRUE(hidden_and_empty());
    choose(box.multiply_ch[0], "0.1");
    // The multiplier of row 0 scales only the time view. The path below is compared with a factor
    // of 1.
    EXPECT_EQ(views().multiplier(0), 0.1);

    // Pages of 10 s: the second page shows once the capture passes 10 s.
    QTest::mouseClick(form.button_start_2d, Qt::LeftButton);
    // The wait succeeds once the page ends at 20 and the first plotted x is 10.0, meaning the
    // second 10-second page is shown alone.
    ASSERT_TRUE(wait_until(
        [&] {
            return page_end() == 20 && !views().time_trace(0).x_data().isEmpty() &&
                   views().time_trace(0).x_data().front() == 10.0;
        },
        30000));
    EXPECT_EQ(views().canvas_time()->x_range(), (std::pair<double, double>(10, 20)));
    EXPECT_TRUE(hidden_and_empty());

    QTest::mouseClick(form.button_stop_2d, Qt::LeftButton);
    // After Stop, the time trace holds every captured sample, not just the last page, each
    // multiplied by 0.1.
    EXPECT_EQ(views().time_trace(0).y_data(), scaled(series(0), 1, 0.1));
    EXPECT_TRUE(hidden_and_empty());

    // A point step of 5 thins both the time trace and the trajectory path to every fifth sample.
    choose(form.combo_box_2d_frequency_view, "5");
    EXPECT_EQ(views().point_step(), 5);
    EXPECT_EQ(views().time_trace(0).y_data(), scaled(series(0), 5, 0.1));
    EXPECT_EQ(views().path().x_data(), scaled(series(0), 5, 1));
    EXPECT_TRUE(hidden_and_empty());

    QTest::mouseClick(form.radio_button_traj_2d, Qt::LeftButton);
    EXPECT_EQ(qobject_cast<QStackedLayout*>(form.widget_plot_2d->layout())->currentIndex(), 0);
    EXPECT_TRUE(views().canvas()->isVisible());
}

// The size warning and the forced stop are checked with the server in fast mode while the scope
// tab is shown.
TEST_F(TrajectoryEndToEnd, SizeWarningThenForcedStop) {
    open({"--fast"});
    form.tab_widget->setCurrentWidget(form.tab_scope);
    QTest::mouseClick(form.button_start_2d, Qt::LeftButton);

    // 556 blocks: 9 x 1112000 >= 10000000.
    ASSERT_TRUE(wait_until([&] { return form.label_warnings_2d->text() == SIZE_WARNING; }, 90000));
    // The warning is shown in black while capture continues; the stop message is shown in red.
    EXPECT_EQ(form.label_warnings_2d->styleSheet(), "color: black;");
    EXPECT_GE(captured(), 556 * BLOCK);
    EXPECT_TRUE(window->session().capture_active());

    // 1112 blocks: 9 x 2224000 >= 20000000.
    ASSERT_TRUE(wait_until([&] { return !window->session().capture_active(); }, 90000));
    EXPECT_EQ(form.label_warnings_2d->text(), SIZE_STOP);
    EXPECT_EQ(form.label_warnings_2d->styleSheet(), "color: red;");
    EXPECT_GE(captured(), 1112 * BLOCK);
    // After the forced stop, the buttons, rulers and restart flag are the same as after a Stop
    // click, so the next Start begins a new capture.
    expect_buttons(true, false, false, true, true);
    expect_rulers_active(true);
    EXPECT_TRUE(capture().restart);
    // Capture stays stopped while blocks go on arriving.
    const int kept = captured();
    QTest::qWait(300);
    // The sample count stays fixed over 300 ms even though the server keeps sending.
    EXPECT_EQ(captured(), kept);
    EXPECT_EQ(form.label_warnings_2d->text(), SIZE_STOP);
}

TEST_F(TrajectoryEndToEnd, ExportWritesTheCapturedSeries) {
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString previous = QDir::currentPath();
    // The export writes under the current directory, so the test switches it to a temporary one.
    // Restore switches it back when the scope ends, even when an ASSERT returns early.
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    struct Restore {
        QString path;
        ~Restore() { QDir::setCurrent(path); }
    } restore{previous};

    open();
    QTest::mouseClick(form.button_start_2d, Qt::LeftButton);
    ASSERT_TRUE(wait_captured(2 * BLOCK));
    QTest::mouseClick(form.button_stop_2d, Qt::LeftButton);

    auto export_folder = [this] {
        QTest::mouseClick(form.button_save_data_2d, Qt::LeftButton);
        const QString text = form.label_save_data_2d->text();
        EXPECT_TRUE(text.startsWith("Сохранено в: /data_saved/data_2D_")) << text.toStdString();
        // The label gives the folder as a path starting with '/', relative to the current
        // directory, so it is appended to currentPath.
        return QDir(QDir::currentPath() + text.mid(QString("Сохранено в: ").size()));
    };
    auto bytes_of = [](const Series& values) {
        // Each series value is compared as 4 raw bytes in memory order, which is how the exported
        // files are checked.
        return QByteArray(reinterpret_cast<const char*>(values.constData()), values.size() * 4);
    };
    auto read = [](const QDir& dir, const QString& name) {
        QFile file(dir.filePath(name));
        // A file that cannot be opened reads as "missing", so it cannot pass by equalling an empty
        // series.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
    };

    const QDir first = export_folder();
    const QStringList names = {"Позиция_Ось_1.dat",  "Позиция_REF_Ось_1.dat",
                               "Скорость_Ось_1.dat", "Скорость_REF_Ось_1.dat",
                               "Позиция_Ось_2.dat",  "Позиция_REF_Ось_2.dat",
                               "Скорость_Ось_2.dat", "Скорость_REF_Ось_2.dat"};
    EXPECT_EQ(first.entryList(QDir::Files).size(), 8);
    // Export writes eight files, and names[s] holds series s, in the same order as the capture's
    // series.
    for (int s = 0; s < 8; ++s) EXPECT_EQ(read(first, names[s]), bytes_of(series(s))) << s;

    // X = Y: the Y series take the four names of the axis.
    choose(form.combo_box_2d_x, "3");
    choose(form.combo_box_2d_y, "3");
    QTest::mouseClick(form.button_start_2d, Qt::LeftButton);
    // Start empties the export label left by the earlier save.
    EXPECT_EQ(form.label_save_data_2d->text(), "");
    ASSERT_TRUE(wait_until(
        [&] { return capture().axis_x == 3 && captured() > 0 && series(4) == series(0); }, 10000));
    QTest::mouseClick(form.button_stop_2d, Qt::LeftButton);
    const QDir second = export_folder();
    // Each export gets a folder of its own, so the second one does not overwrite the first.
    EXPECT_NE(second.path(), first.path());
    QStringList files = second.entryList(QDir::Files);
    files.sort();
    QStringList axis_3 = {"Позиция_Ось_3.dat", "Позиция_REF_Ось_3.dat", "Скорость_Ось_3.dat",
                          "Скорость_REF_Ось_3.dat"};
    axis_3.sort();
    EXPECT_EQ(files, axis_3);
    EXPECT_EQ(read(second, "Скорость_REF_Ось_3.dat"), bytes_of(series(7)));

    // A file where the export folder must go: reported on the label and in the log.
    QTemporaryDir blocked;
    ASSERT_TRUE(QDir::setCurrent(blocked.path()));
    // A plain file named data_saved takes the folder's place, so creating the export folder fails.
    QFile obstacle("data_saved");
    ASSERT_TRUE(obstacle.open(QIODevice::WriteOnly));
    obstacle.close();
    LogCapture log;
    QTest::mouseClick(form.button_save_data_2d, Qt::LeftButton);
    const QString failure = form.label_save_data_2d->text();
    // The label gives the reason in Russian, the log the same in English.
    EXPECT_TRUE(failure.startsWith("Ошибка сохранения: не удаётся создать папку "))
        << failure.toStdString();
    EXPECT_TRUE(failure.endsWith("data_saved: уже существует")) << failure.toStdString();
    // Exactly one error line is logged for the failed export.
    ASSERT_EQ(log.error_lines().size(), 1);
    EXPECT_TRUE(log.error_lines().first().startsWith("Export failed:"))
        << log.error_lines().first().toStdString();
    EXPECT_TRUE(log.error_lines().first().contains("File exists"))
        << log.error_lines().first().toStdString();
}
