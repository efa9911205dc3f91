/*
 * End-to-end tests of the scope tab's trigger. A StandinProcess with an event every 0.3 s feeds an
 * Oscilloscope window, and SetUp connects and sets channel 1 to the time stamp. Each test picks a
 * trigger source, level and mode, waits on the state label and the canvas, then exports the frame
 * on screen into a temporary folder and reads the raw records back. consecutive() checks that a
 * frame's time stamps rise by one per record with no gap. The stamp at the trigger record then
 * shows which event fired. The fixture members are built in declaration order: server, window,
 * form, work.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "oscilloscope.h"
#include "plot_canvas.h"
#include "scope_canvas.h"
#include "scope_client.h"
#include "scope_tab.h"
#include "scope_table.h"
#include "scope_trigger.h"
#include "standin_process.h"
#include "tree_combo_box.h"
#include "tree_picker_driver.h"
#include "vertical_line.h"
#include "window_form.h"

namespace {

// This is the timeout of every QTest::qWaitFor in these tests.
constexpr int WAIT_MS = 15000;
// The stand-in's event period, in records (0.3 s).
constexpr int EVENT_EVERY = 6000;
constexpr int FRAME = 10000;          // 0.5 s, the default display time
constexpr int TRIGGER_RECORD = 2000;  // 20 % of it

// A file that cannot be opened gives an empty vector. The size is cut to whole 4-byte values, so
// 40002 bytes give 10000 records.
std::vector<qint32> read_series(const QDir& folder, const QString& file) {
    QFile data(folder.filePath(file));
    if (!data.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = data.readAll();
    std::vector<qint32> values(static_cast<std::size_t>(bytes.size()) / 4);
    std::memcpy(values.data(), bytes.constData(), values.size() * 4);
    return values;
}

::testing::AssertionResult consecutive(const std::vector<qint32>& stamps,
                                       std::size_t length = FRAME) {
    // The length is checked first and then each step. For example, stamps 5, 6, 8 fail with a jump
    // at record 2.
    if (stamps.size() != length)
        return ::testing::AssertionFailure() << stamps.size() << " records";
    for (std::size_t k = 1; k < stamps.size(); ++k)
        if (stamps[k] != stamps[k - 1] + 1)
            return ::testing::AssertionFailure() << "jump at record " << k;
    return ::testing::AssertionSuccess();
}

}  // namespace

class TriggerEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // A positive port shows that the server process started and is listening.
        ASSERT_GT(server.port(), 0);
        window.resize(1400, 1000);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        form.box_port_data->setValue(server.port());
        QTest::mouseClick(form.button_connect, Qt::LeftButton);
        ASSERT_NE(window.client(), nullptr);
        // Channel 1 shows the time stamp.
        QTest::mouseClick(ScopeRows(window).check_box_ch[0], Qt::LeftButton);
        // The picker's chosen entry sets channel 1's source in the tree combo box.
        TreePickerDriver picker(ScopeRows(window).source_choice_ch[0]);
        ASSERT_TRUE(picker.choose("Метка времени"));
    }

    // The trigger's controls, found in the form by name.
    const WindowForm& trigger() const { return form; }
    // The label is empty while the trigger is off.
    QString state() { return trigger().label_trigger_state->text(); }

    void choose_mode(const QString& mode) {
        trigger().combo_box_trigger_mode->setCurrentIndex(
            trigger().combo_box_trigger_mode->findText(mode));
    }

    void watch_event_input() {
        TreePickerDriver picker(trigger().combo_box_trigger_source);
        ASSERT_TRUE(picker.choose("DIN 1 / Модуль 1", "DIN Модуль 1"));
        // The level's maximum of 1 fits the on/off input, and a level of 1 fires when the input
        // goes high.
        EXPECT_EQ(trigger().spin_box_trigger_level->maximum(), 1);
        trigger().spin_box_trigger_level->setValue(1);
    }

    // Exports the frame on screen; its folder.
    QDir save() {
        // The current directory is switched only around the click, so the export lands in work.
        // The label's path is then resolved against work.
        const QString previous = QDir::currentPath();
        EXPECT_TRUE(QDir::setCurrent(work.path()));
        QTest::mouseClick(form.button_save_data, Qt::LeftButton);
        EXPECT_TRUE(QDir::setCurrent(previous));
        const QString label = form.label_save_data->text();
        EXPECT_TRUE(label.startsWith("Сохранено в: ")) << label.toStdString();
        return QDir(work.path() + label.mid(QString("Сохранено в: ").size()));
    }

    // The trace of channel 1 puts record `record` of the frame at x = 0 and spans 0.5 s.
    bool shows_frame_with_origin(int record, int length = FRAME) {
        const QVector<QPointF> points = window.scope_tab().canvas().trace_points(0);
        // A wrong record count or origin fails at once, before any x value is checked.
        if (points.size() != length || window.scope_tab().canvas().origin_record() != record)
            return false;
        // A record of -1 means a free-running frame. The origin clamps to index 0, and no trigger
        // mark may be shown.
        const int origin = std::max(record, 0);
        // The span is length / 20000 s: 10000 records give 0.5 s and 6000 give 0.3 s.
        const double time = length / 20000.0;
        return points[origin].x() == 0.0 &&
               qAbs(points.last().x() - points.first().x() - time) < 1e-12 &&
               window.scope_tab().canvas().trigger_mark_shown() == (record >= 0);
    }

    StandinProcess server{QStringList{"--event-every", "0.3"}};
    Oscilloscope window{OSC_FORM_DIR};
    WindowForm form{window};
    QTemporaryDir work;
};

TEST_F(TriggerEndToEnd, NormalShowsEachEventWithItsHistorySampleExact) {
    EXPECT_EQ(state(), QString());
    watch_event_input();
    choose_mode("Ждущий");
    // Triggers are passed over until the pre-trigger history is held, and the label says so.
    EXPECT_EQ(state(), "Заполнение предыстории");
    ASSERT_TRUE(QTest::qWaitFor([&] { return state() == "Ожидание"; }, WAIT_MS));
    // In this mode the arm button is disabled.
    EXPECT_FALSE(trigger().button_trigger_arm->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows_frame_with_origin(TRIGGER_RECORD); }, WAIT_MS));
    for (int round = 0; round < 2; ++round) {
        const QDir folder = save();
        const auto stamps = read_series(folder, "Метка_времени.dat");
        const auto input = read_series(folder, "DIN_1_Модуль_1.dat");
        ASSERT_TRUE(consecutive(stamps));
        ASSERT_EQ(input.size(), stamps.size());
        // The trigger record is the event's first record: the input has just gone high.
        EXPECT_EQ(stamps[TRIGGER_RECORD] % EVENT_EVERY, 0) << stamps[TRIGGER_RECORD];
        EXPECT_EQ(input[TRIGGER_RECORD], 1);
        EXPECT_EQ(input[TRIGGER_RECORD - 1], 0);
        // A later event gives a later frame.
        const qint32 first = stamps[0];
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const auto points = window.scope_tab().canvas().trace_points(0);
                // The canvas's first y is the first time stamp, so a larger value means a later
                // frame is shown.
                return !points.isEmpty() && points.first().y() > first;
            },
            WAIT_MS));
    }
}

TEST_F(TriggerEndToEnd, SingleStopsOnOneEventUntilArmedAgain) {
    watch_event_input();
    choose_mode("Однократный");
    EXPECT_TRUE(trigger().button_trigger_arm->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return state() == "Остановлено"; }, WAIT_MS));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows_frame_with_origin(TRIGGER_RECORD); }, WAIT_MS));
    const auto frozen = read_series(save(), "Метка_времени.dat");
    ASSERT_TRUE(consecutive(frozen));
    EXPECT_EQ(frozen[TRIGGER_RECORD] % EVENT_EVERY, 0);

    // Events go on; the frame stays, and changes of position and display time wait for «Пуск».
    trigger().spin_box_trigger_position->setValue(50);
    // change_time is called directly so that the new display time of 0.3 s is applied while the
    // frame stays frozen.
    form.combo_box_time_to_show->setCurrentIndex(form.combo_box_time_to_show->findText("0.3"));
    window.scope_tab().change_time();
    QTest::qWait(1000);
    EXPECT_EQ(state(), "Остановлено");
    EXPECT_EQ(read_series(save(), "Метка_времени.dat"), frozen);
    EXPECT_TRUE(shows_frame_with_origin(TRIGGER_RECORD));

    QTest::mouseClick(trigger().button_trigger_arm, Qt::LeftButton);
    EXPECT_NE(state(), "Остановлено");
    ASSERT_TRUE(QTest::qWaitFor([&] { return state() == "Остановлено"; }, WAIT_MS));
    // After re-arming, the 0.3 s frame is 6000 records long, and position 50 puts the trigger at
    // record 3000.
    const int short_frame = 6000;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return shows_frame_with_origin(short_frame / 2, short_frame); }, WAIT_MS));
    const auto again = read_series(save(), "Метка_времени.dat");
    ASSERT_TRUE(consecutive(again, short_frame));
    EXPECT_EQ(again[short_frame / 2] % EVENT_EVERY, 0);
    // The re-armed frame starts later than the frozen one, so it comes from a new event.
    EXPECT_GT(again[0], frozen[0]);

    // Another mode leaves Single at once.
    choose_mode("Ждущий");
    EXPECT_NE(state(), "Остановлено");
}

TEST_F(TriggerEndToEnd, AutoRunsFreeWithoutEventsAndTriggersWhenOneComes) {
    TreePickerDriver picker(trigger().combo_box_trigger_source);
    ASSERT_TRUE(picker.choose("Метка времени"));
    // The largest int is a level the time stamp does not reach, so Auto shows free-running frames
    // with origin -1.
    trigger().spin_box_trigger_level->setValue(std::numeric_limits<int>::max());
    choose_mode("Авто");
    EXPECT_EQ(state(), "Заполнение предыстории");
    ASSERT_TRUE(QTest::qWaitFor([&] { return state() == "Авто"; }, WAIT_MS));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows_frame_with_origin(-1); }, WAIT_MS));
    EXPECT_TRUE(consecutive(read_series(save(), "Метка_времени.dat")));

    // A level the time stamp reaches in a second: that record becomes the trigger.
    const int level =
        static_cast<int>(window.scope_tab().canvas().trace_points(0).last().y()) + 20000;
    trigger().spin_box_trigger_level->setValue(level);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows_frame_with_origin(TRIGGER_RECORD); }, WAIT_MS));
    const auto stamps = read_series(save(), "Метка_времени.dat");
    ASSERT_TRUE(consecutive(stamps));
    // The trigger record is exactly the record whose stamp reaches the level.
    EXPECT_EQ(stamps[TRIGGER_RECORD], level);
    // No further trigger: back to free-running frames.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows_frame_with_origin(-1); }, WAIT_MS));

    choose_mode("Выкл.");
    // Turning the mode off empties the state label again.
    EXPECT_EQ(state(), QString());
}

TEST_F(TriggerEndToEnd, FollowingErrorOfTheStepTriggersOutsideTheBand) {
    // Actual minus reference position of axis 1 leaves ±20000 counts (more than the overshoot after
    // it) when the reference steps.
    TreePickerDriver source(trigger().combo_box_trigger_source);
    ASSERT_TRUE(source.choose("Позиция / Ось 1", "Ось 1"));
    TreePickerDriver reference(trigger().combo_box_trigger_reference);
    ASSERT_TRUE(reference.choose("Позиция REF / Ось 1", "Ось 1"));
    trigger().combo_box_trigger_condition->setCurrentIndex(
        trigger().combo_box_trigger_condition->findText("Выход за ±уровень"));
    // The following error of axis 1 goes beyond ±20000 when the reference steps, so the trigger
    // fires at the event's first record.
    trigger().spin_box_trigger_level->setValue(20000);
    choose_mode("Ждущий");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows_frame_with_origin(TRIGGER_RECORD); }, WAIT_MS));
    const auto stamps = read_series(save(), "Метка_времени.dat");
    ASSERT_TRUE(consecutive(stamps));
    EXPECT_EQ(stamps[TRIGGER_RECORD] % EVENT_EVERY, 0);
}
