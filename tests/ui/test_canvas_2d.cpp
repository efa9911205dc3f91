/*
 * Tests Canvas2D, which draws a capture's X-Y path and reference path on one canvas and per-field
 * time traces on a second, using a fixture that feeds synthetic blocks into a real
 * AcquisitionSession. Tests start a capture, feed blocks and call update or refresh, then run
 * processEvents so queued plot changes take effect. They compare each trace's data with the
 * session's series, thinned by the point step and scaled by the multiplier. Cases cover refresh
 * cadence, time paging, the full view on pause and stop, hidden traces, multipliers, a logged
 * redraw failure, and updates from a worker thread.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <QThread>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "canvas_2d_fixture.h"
#include "process_thread.h"
#include "ruler_2d.h"
#include "time_view_colors.h"

namespace {

// Collects the warning lines of the application logger while it lives.
class WarningCapture {
public:
    // Clears lines left by an earlier capture and keeps the previous handler so the destructor can
    // restore it.
    WarningCapture() {
        lines().clear();
        _previous = qInstallMessageHandler(&WarningCapture::_handle);
    }
    ~WarningCapture() { qInstallMessageHandler(_previous); }
    // A static list, because the installed handler is a plain function and has no object to write
    // into.
    static QStringList& lines() {
        static QStringList list;
        return list;
    }

private:
    static void _handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        // Keeps only warnings of the "logger" category; no message is passed on to the previous
        // handler while the capture lives.
        if (type == QtWarningMsg && QString(context.category) == "logger") lines().append(text);
    }
    QtMessageHandler _previous;
};

// Every step-th sample of `values` from `begin`, times coef.
template <typename V>
QVector<double> expected(const V& values, int begin, int step, double coef = 1.0) {
    // For example, begin 0 and step 10 over 30 values gives indices 0, 10 and 20.
    QVector<double> out;
    for (int k = begin; k < values.size(); k += step) out.append(values[k] * coef);
    return out;
}

}  // namespace

using Canvas2DTest = Canvas2DFixture;

TEST_F(Canvas2DTest, TracesTakePaletteColoursAndRulersStartInactive) {
    EXPECT_EQ(views->reference_path().color(), QColor(TimeViewColors::PLOT_COLORS[0]));
    EXPECT_EQ(views->path().color(), QColor(TimeViewColors::PLOT_COLORS[1]));
    for (int i = 0; i < Canvas2D::NUMBER_OF_TIME_PLOTS; ++i) {
        EXPECT_EQ(views->time_trace(i).color(), QColor(TimeViewColors::PLOT_COLORS[i]));
        EXPECT_TRUE(views->time_trace(i).is_visible_trace());
        EXPECT_EQ(views->multiplier(i), 1.0);
    }
    for (const Ruler2D* ruler : {&views->ruler(), &views->ruler_time()}) {
        EXPECT_FALSE(ruler->active);
        EXPECT_EQ(ruler->line()->color(), QColor(Qt::red));
        EXPECT_EQ(ruler->line()->line_width(), 2);
        EXPECT_EQ(ruler->marker_a()->marker(), MarkerShape::Circle);
        EXPECT_EQ(ruler->marker_a()->marker_size(), 5);
        EXPECT_EQ(ruler->marker_c()->marker_edge_color(), QColor(Qt::red));
    }
    const auto on_time_plot = canvas_time.traces();
    EXPECT_NE(std::find(on_time_plot.begin(), on_time_plot.end(), views->ruler_time().line()),
              on_time_plot.end());
}

TEST_F(Canvas2DTest, RefreshesOnEveryFifthCallWhileCaptureIsActive) {
    session.start_capture();
    std::vector<int> refreshed;
    int call = 0;
    // A refresh is detected by a change in the path's point count.
    auto one_block_and_update = [&] {
        ++call;
        feed(1);
        const int before = views->path().size();
        views->update();
        QCoreApplication::processEvents();
        if (views->path().size() != before) refreshed.push_back(call);
    };
    for (int i = 0; i < 16; ++i) one_block_and_update();
    // Refreshes land on calls 6, 11 and 16, which is every fifth call after the first five.
    EXPECT_EQ(refreshed, (std::vector<int>{6, 11, 16}));
    // 16 blocks thinned by the default point step.
    EXPECT_EQ(views->path().size(), 16 * PlotData::SEGMENT_LENGTH / 10);

    // Twenty updates while paused feed no blocks. Once capture restarts, refreshes land on calls
    // 37 and 42.
    views->pause();
    for (int i = 0; i < 20; ++i) {
        ++call;
        views->update();
    }
    session.start_capture();
    refreshed.clear();
    for (int i = 0; i < 6; ++i) one_block_and_update();
    EXPECT_EQ(refreshed, (std::vector<int>{37, 42}));
}

TEST_F(Canvas2DTest, TimePageMovesOnOnePagePerRefresh) {
    session.start_capture();
    feed(1);
    refresh();
    EXPECT_EQ(page_end(), 10);
    EXPECT_EQ(canvas_time.x_range(), (std::pair<double, double>(0, 10)));

    // Once the data crosses 10 s, the next refresh moves the page to 10–20 s. That refresh still
    // cuts traces from sample 0; the one after cuts from the new page's first sample.
    feed(100);  // last captured time 10.09995 s
    refresh();
    const int step = 10;
    EXPECT_EQ(views->time_trace(2).x_data(), expected(time_base(), 0, step));
    EXPECT_EQ(page_end(), 20);
    EXPECT_EQ(canvas_time.x_range(), (std::pair<double, double>(10, 20)));
    EXPECT_EQ(toolbar_time.view_history().size(), 1u);

    refresh();  // cut from the new page's first sample on
    const int page_start = 10 * Canvas2D::SAMPLES_PER_SECOND;
    EXPECT_EQ(views->time_trace(2).x_data(), expected(time_base(), page_start, step));
    EXPECT_EQ(views->time_trace(2).y_data(), expected(series(2), page_start, step));
    EXPECT_EQ(views->time_trace(2).x_data().front(), 10.0);
    // The X-Y paths keep the whole capture.
    EXPECT_EQ(views->path().x_data(), expected(series(0), 0, step));
    EXPECT_EQ(views->path().y_data(), expected(series(4), 0, step));
    EXPECT_EQ(views->reference_path().x_data(), expected(series(1), 0, step));
    EXPECT_EQ(views->reference_path().y_data(), expected(series(5), 0, step));

    // The views fell behind (35 s captured): one page per refresh, no further than the data.
    feed(249);
    std::vector<int> page_ends;
    for (int i = 0; i < 3; ++i) {
        refresh();
        page_ends.push_back(page_end());
    }
    EXPECT_EQ(page_ends, (std::vector<int>{30, 40, 40}));
    EXPECT_EQ(canvas_time.x_range(), (std::pair<double, double>(30, 40)));
    EXPECT_EQ(views->time_trace(0).x_data().front(), 30.0);
}

TEST_F(Canvas2DTest, PauseAndStopShowTheWholeCaptureInTheTimePlot) {
    session.start_capture();
    feed(30);
    refresh();
    const int path_points = views->path().size();
    views->time_set_multiply_coef(3, 0.1);

    // Pausing shows every sample, with trace 3 scaled by its 0.1 multiplier. The x range is padded
    // past both ends of the data, and the page end stays at 10.
    views->pause();
    const QVector<double> time = time_base();
    ASSERT_EQ(time.size(), 30 * PlotData::SEGMENT_LENGTH);
    for (int i = 0; i < Canvas2D::NUMBER_OF_TIME_PLOTS; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(views->time_trace(i).x_data(), time);
        EXPECT_EQ(views->time_trace(i).y_data(), expected(series(i), 0, 1, i == 3 ? 0.1 : 1.0));
    }
    EXPECT_LT(canvas_time.x_range().first, 0);
    EXPECT_GT(canvas_time.x_range().second, time.last());
    EXPECT_EQ(page_end(), 10);
    EXPECT_EQ(views->path().size(), path_points);  // the X-Y plot keeps its last refresh

    views->stop();
    EXPECT_EQ(page_end(), 10);
    EXPECT_FALSE(session.capture_active());
    // 60000 is all 30 blocks' samples at a point step of 1, the same count as time.size() above.
    views->change_point_frequency(1);
    EXPECT_EQ(views->time_trace(5).size(), 60000);
    EXPECT_EQ(views->path().size(), 60000);
}

TEST_F(Canvas2DTest, StopWithNothingCapturedLeavesTheTimePlot) {
    // With no data captured, stopping leaves this range as set instead of fitting a full view.
    canvas_time.set_x_range(3, 7);
    session.start_capture();
    views->stop();
    EXPECT_EQ(canvas_time.x_range(), (std::pair<double, double>(3, 7)));
    EXPECT_EQ(views->time_trace(0).size(), 0);
    EXPECT_EQ(page_end(), 10);
}

TEST_F(Canvas2DTest, HiddenTimeTraceStaysEmptyUntilShownAgain) {
    session.start_capture();
    feed(6);
    views->time_set_view(7, false);
    // A hidden trace holds a single NaN point. It stays that way through a refresh, a stop and a
    // multiplier change.
    auto is_cleared = [this] {
        const PlotTrace* trace = &views->time_trace(7);
        return !trace->is_visible_trace() && trace->size() == 1 && std::isnan(trace->y_data()[0]);
    };
    EXPECT_TRUE(is_cleared());
    refresh();
    EXPECT_TRUE(is_cleared());
    views->stop();
    EXPECT_TRUE(is_cleared());
    views->time_set_multiply_coef(7, 10);
    EXPECT_TRUE(is_cleared());
    EXPECT_EQ(views->time_trace(6).size(), 6 * PlotData::SEGMENT_LENGTH / 10);

    views->time_set_view(7, true);
    EXPECT_TRUE(views->time_trace(7).is_visible_trace());
    // Shown again, the trace is refilled at step 10 with the multiplier of 10 set while it was
    // hidden.
    EXPECT_EQ(views->time_trace(7).y_data(), expected(series(7), 0, 10, 10.0));
}

TEST_F(Canvas2DTest, MultiplierScalesTheTimeTraceButNotThePath) {
    session.start_capture();
    feed(1);
    views->stop();
    views->time_set_multiply_coef(0, 0.00001);
    EXPECT_EQ(views->time_trace(0).y_data(), expected(series(0), 0, 10, 0.00001));
    EXPECT_EQ(views->path().x_data(), expected(series(0), 0, 10));
}

TEST_F(Canvas2DTest, FailedRedrawIsLoggedAndTheNextOneTriesAgain) {
    session.start_capture();
    feed(1);
    // A trace with three x values and two y values on the X-Y canvas makes the redraw fail.
    PlotTrace* broken = canvas.trace({0, 1, 2}, {0, 1});
    WarningCapture warnings;
    views->change_point_frequency(5);
    ASSERT_EQ(WarningCapture::lines().size(), 1);
    EXPECT_EQ(WarningCapture::lines()[0],
              "We can't redraw 2d data at this point. Error: x and y must have the same number "
              "of values");
    // The steps after the failure did not run, the traces kept their data.
    EXPECT_EQ(page_end(), 0);
    EXPECT_EQ(views->path().size(), PlotData::SEGMENT_LENGTH / 5);

    broken->set_data({0, 1}, {0, 1});
    // Once the broken trace is valid, the redraw finishes, logs no new warning and sets the page
    // end to 10.
    views->redraw();
    EXPECT_EQ(WarningCapture::lines().size(), 1);
    EXPECT_EQ(page_end(), 10);
}

TEST_F(Canvas2DTest, WorkerRefreshChangesThePlotsOnlyOnTheGuiThread) {
    ProcessThread worker;
    worker.start();
    session.start_capture();
    feed(6);
    views->refresh_on_next_update();
    std::atomic<bool> done{false};
    worker.add_task([this, &done] {
        views->update();
        done = true;
    });
    // Polls for up to about 1 s (500 × 2 ms) for the worker to finish its update.
    for (int i = 0; i < 500 && !done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(done);
    // The worker's update leaves the plots unchanged until the GUI thread processes its events.
    EXPECT_EQ(views->path().size(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(views->path().size(), 6 * PlotData::SEGMENT_LENGTH / 10);
    worker.stop_thread();
    worker.wait();
}

TEST_F(Canvas2DTest, RefreshReadBeforeAStopDoesNotCoverTheFullView) {
    session.start_capture();
    feed(6);
    views->refresh_on_next_update();
    views->update();  // queued, not yet carried out
    views->stop();
    QCoreApplication::processEvents();
    // After the queued events run, the time trace keeps the stop's full view of all 6 blocks and
    // the path stays empty. The range ends before 1 s, so it fits the data rather than the 10 s
    // page.
    EXPECT_EQ(views->time_trace(1).size(), 6 * PlotData::SEGMENT_LENGTH);
    EXPECT_EQ(views->path().size(), 0);
    EXPECT_LT(canvas_time.x_range().second, 1.0);
}
