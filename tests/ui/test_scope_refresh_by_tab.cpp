#include <gtest/gtest.h>

#include <QCheckBox>
#include <QMutexLocker>
#include <QTabWidget>
#include <QTest>
#include <memory>

#include "../core/block_builder.h"
#include "oscilloscope.h"
#include "scope_canvas.h"
#include "scope_client.h"
#include "scope_table.h"

namespace {
// Long enough for a refresh task to pass through the redraw worker and the GUI thread.
constexpr int REFRESH_SETTLE_MS = 500;
constexpr int WAIT_MS = 10000;
}  // namespace

// The window's own acquisition tick fed with blocks of a stream whose time stamp counts records:
// a client that holds no connection, into which the test puts each block as the receive loop
// would. Channel 1 shows the time stamp, so a trace tells which frame it is.
class ScopeRefreshByTab : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(1400, 860);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.grid_layout->check_box_ch[0]->setChecked(true);
        window.canvas->register_plot(0, QStringLiteral("Метка времени"), true);
        window.client = std::make_shared<ScopeClient>(QStringLiteral("127.0.0.1"),
                                                      window.canvas->data.num_fields_raw,
                                                      PlotData::SEGMENT_LENGTH);
    }

    // Hands the next block to the client and waits until the window has parsed it.
    void feed_blocks(int count) {
        for (int i = 0; i < count; ++i) {
            const QByteArray block = make_test_block(window.canvas->data.num_fields_raw, _blocks);
            window.client->data_handler(block.constData(), static_cast<std::size_t>(block.size()));
            const qint32 last_stamp = (_blocks + 1) * PlotData::SEGMENT_LENGTH - 1;
            ++_blocks;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    QMutexLocker locker(&window.canvas->data.mutex);
                    const Series& stamps = window.canvas->data.data_in_progress[0];
                    return !stamps.isEmpty() && stamps.last() == last_stamp;
                },
                WAIT_MS))
                << "block " << _blocks - 1 << " not parsed";
        }
    }

    // Blocks until the frame in progress is complete and published; returns its first time stamp.
    double feed_frame() {
        const int per_frame = window.canvas->data.num_blocks_to_show;
        feed_blocks(per_frame - _blocks % per_frame);
        return double(_blocks - per_frame) * PlotData::SEGMENT_LENGTH;
    }

    // Whether channel 1 shows the whole frame that starts with this time stamp.
    bool shows_frame(double first_stamp) {
        const QVector<QPointF> points = window.canvas->trace_points(0);
        return points.size() == window.canvas->data_x.size() && points.first().y() == first_stamp &&
               points.last().y() == first_stamp + points.size() - 1;
    }

    Oscilloscope window{OSC_FORM_DIR};

private:
    int _blocks = 0;
};

TEST_F(ScopeRefreshByTab, OtherTabsLeaveTheFrameReadyUntilTheScopeTabIsBack) {
    // A tick's refresh may run before that tick's parse: the tick after a frame draws it.
    const double first = feed_frame();
    feed_blocks(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows_frame(first); }, WAIT_MS));

    int other_tabs = 0;
    for (int page = 0; page < window.tab_widget->count(); ++page) {
        QWidget* tab = window.tab_widget->widget(page);
        if (tab == window.tab_scope) continue;
        ++other_tabs;
        SCOPED_TRACE(tab->objectName().toStdString());
        const QVector<QPointF> drawn = window.canvas->trace_points(0);

        window.tab_widget->setCurrentWidget(tab);
        const double ready = feed_frame();
        // More ticks, none of which completes a frame: each one's refresh finds the frame ready.
        feed_blocks(2);
        QTest::qWait(REFRESH_SETTLE_MS);
        EXPECT_TRUE(window.canvas->trace_points(0) == drawn)
            << "channel 1 changed to the frame from time stamp "
            << window.canvas->trace_points(0).value(0).y();
        EXPECT_TRUE(window.canvas->data.get_data_ready());

        // The first tick after the scope tab is back draws the frame that waited.
        window.tab_widget->setCurrentWidget(window.tab_scope);
        feed_blocks(1);
        EXPECT_TRUE(QTest::qWaitFor([&] { return shows_frame(ready); }, WAIT_MS));
        EXPECT_FALSE(window.canvas->data.get_data_ready());
    }
    EXPECT_GE(other_tabs, 1);
}
