#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTabWidget>
#include <QTest>
#include <memory>

#include "../core/block_builder.h"
#include "acquisition_session.h"
#include "block_feeder.h"
#include "oscilloscope.h"
#include "scope_canvas.h"
#include "scope_tab.h"
#include "scope_table.h"
#include "window_form.h"

namespace {
// Long enough for a refresh task to pass through the redraw worker and the GUI thread.
constexpr int REFRESH_SETTLE_MS = 500;
constexpr int WAIT_MS = 10000;
}  // namespace

// The window's own acquisition tick fed with blocks of a stream whose time stamp counts records:
// the window is connected to a loopback server through which the test sends each block itself.
// Channel 1 shows the time stamp, so a trace tells which frame it is.
class ScopeRefreshByTab : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(1400, 860);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.scope_tab().table().check_box_ch[0]->setChecked(true);
        window.scope_tab().canvas().register_plot(0, QStringLiteral("Метка времени"), true);
        ASSERT_GT(feeder.port, 0);
        form.box_port_data->setValue(feeder.port);
        QTest::mouseClick(form.button_connect, Qt::LeftButton);
        ASSERT_NE(window.client(), nullptr);
        ASSERT_TRUE(feeder.accept_client());
    }

    // Sends the next block and waits until the window has parsed it.
    void feed_blocks(int count) {
        for (int i = 0; i < count; ++i) {
            const QByteArray block = make_test_block(window.session().num_fields_raw(), _blocks);
            ASSERT_TRUE(feeder.send(block));
            ++_blocks;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return window.session().blocks_parsed() == std::uint64_t(_blocks); },
                WAIT_MS))
                << "block " << _blocks - 1 << " not parsed";
        }
    }

    // Blocks until the frame in progress is complete and published; returns its first time stamp.
    double feed_frame() {
        const int per_frame = window.session().blocks_to_show();
        feed_blocks(per_frame - _blocks % per_frame);
        return double(_blocks - per_frame) * PlotData::SEGMENT_LENGTH;
    }

    // Whether channel 1 shows the whole frame that starts with this time stamp.
    bool shows_frame(double first_stamp) {
        const QVector<QPointF> points = window.scope_tab().canvas().trace_points(0);
        return points.size() == window.scope_tab().canvas().data_x.size() &&
               points.first().y() == first_stamp &&
               points.last().y() == first_stamp + points.size() - 1;
    }

    BlockFeeder feeder;
    Oscilloscope window{OSC_FORM_DIR};
    WindowForm form{window};

private:
    int _blocks = 0;
};

TEST_F(ScopeRefreshByTab, OtherTabsLeaveTheFrameReadyUntilTheScopeTabIsBack) {
    // A tick's refresh may run before that tick's parse: the tick after a frame draws it.
    const double first = feed_frame();
    feed_blocks(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows_frame(first); }, WAIT_MS));

    int other_tabs = 0;
    for (int page = 0; page < form.tab_widget->count(); ++page) {
        QWidget* tab = form.tab_widget->widget(page);
        if (tab == form.tab_scope) continue;
        ++other_tabs;
        SCOPED_TRACE(tab->objectName().toStdString());
        const QVector<QPointF> drawn = window.scope_tab().canvas().trace_points(0);

        form.tab_widget->setCurrentWidget(tab);
        const double ready = feed_frame();
        // More ticks, none of which completes a frame: each one's refresh finds the frame ready.
        feed_blocks(2);
        QTest::qWait(REFRESH_SETTLE_MS);
        EXPECT_TRUE(window.scope_tab().canvas().trace_points(0) == drawn)
            << "channel 1 changed to the frame from time stamp "
            << window.scope_tab().canvas().trace_points(0).value(0).y();
        EXPECT_TRUE(window.session().frame_ready());

        // The first tick after the scope tab is back draws the frame that waited.
        form.tab_widget->setCurrentWidget(form.tab_scope);
        feed_blocks(1);
        EXPECT_TRUE(QTest::qWaitFor([&] { return shows_frame(ready); }, WAIT_MS));
        EXPECT_FALSE(window.session().frame_ready());
    }
    EXPECT_GE(other_tabs, 1);
}
