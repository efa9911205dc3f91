#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <memory>

#include "../core/block_builder.h"
#include "acquisition_session.h"
#include "block_feeder.h"
#include "export_writer.h"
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
        ScopeRows{window}.check_box_ch[0]->setChecked(true);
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
        return points.size() == window.scope_tab().canvas().data_x().size() &&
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

namespace {

struct FreezeCase {
    const char* name;
    bool trigger;
};
void PrintTo(const FreezeCase& c, std::ostream* out) {
    *out << c.name;
}

// The time stamps of the scope export in `folder`.
Series exported_stamps(const QString& folder) {
    QFile file(QDir(folder).filePath(ExportWriter::file_name(QStringLiteral("Метка времени"))));
    if (!file.open(QIODevice::ReadOnly)) return Series();
    const QByteArray bytes = file.readAll();
    Series stamps(bytes.size() / int(sizeof(qint32)));
    std::memcpy(stamps.data(), bytes.constData(), size_t(stamps.size()) * sizeof(qint32));
    return stamps;
}

}  // namespace

class FrozenScreen : public ScopeRefreshByTab, public ::testing::WithParamInterface<FreezeCase> {};

// Auto redraw switched off right after a frame is published and before its refresh has run: the
// next refresh still draws that frame, so the frozen screen and «Сохранить данные» agree.
TEST_P(FrozenScreen, ShowsTheFramePublishedBeforeTheFreeze) {
    if (GetParam().trigger) {
        // Rising through a stamp with a full pre-trigger history before it.
        TriggerSettings settings;
        settings.mode = TriggerMode::Normal;
        settings.source = window.session().parse_field_name(QStringLiteral("Метка времени"));
        settings.condition = TriggerCondition::Rising;
        settings.level = 3 * PlotData::SEGMENT_LENGTH + 500;
        window.session().set_trigger(settings);
    }
    // Another tab holds the refresh back: the published frame waits, ready.
    form.tab_widget->setCurrentWidget(form.tab_2d);
    for (int block = 0; block < 20 && !window.session().frame_ready(); ++block) feed_blocks(1);
    ASSERT_TRUE(window.session().frame_ready());
    const Series published = window.session().published_series(0);
    ASSERT_EQ(published.size(), window.scope_tab().canvas().data_x().size());

    QTest::mouseClick(form.check_box_auto_redraw, Qt::LeftButton, Qt::NoModifier,
                      QPoint(8, form.check_box_auto_redraw->height() / 2));
    ASSERT_FALSE(form.check_box_auto_redraw->isChecked());
    form.tab_widget->setCurrentWidget(form.tab_scope);
    feed_blocks(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.session().frame_ready(); }, WAIT_MS));

    const QVector<QPointF> points = window.scope_tab().canvas().trace_points(0);
    ASSERT_EQ(points.size(), published.size());
    for (int k = 0; k < points.size(); ++k) ASSERT_EQ(points[k].y(), published[k]) << k;
    EXPECT_EQ(window.scope_tab().canvas().origin_record() >= 0, GetParam().trigger);

    // More blocks while frozen change neither the screen nor what is exported.
    feed_blocks(window.session().blocks_to_show());
    QTest::qWait(REFRESH_SETTLE_MS);
    EXPECT_TRUE(window.scope_tab().canvas().trace_points(0) == points);
    QTemporaryDir work;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    QTest::mouseClick(form.button_save_data, Qt::LeftButton);
    ASSERT_TRUE(QDir::setCurrent(previous));
    const QString label = form.label_save_data->text();
    ASSERT_TRUE(label.startsWith(QStringLiteral("Сохранено в: "))) << label.toStdString();
    EXPECT_EQ(exported_stamps(work.path() + label.mid(QStringLiteral("Сохранено в: ").size())),
              published);
}

INSTANTIATE_TEST_SUITE_P(Scope, FrozenScreen,
                         ::testing::Values(FreezeCase{"free_running", false},
                                           FreezeCase{"triggered", true}),
                         [](const auto& info) { return std::string(info.param.name); });
