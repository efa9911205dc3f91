#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>

#include "oscilloscope.h"
#include "plot_canvas.h"
#include "scope_canvas.h"
#include "scope_client.h"
#include "scope_tab.h"
#include "scope_table.h"
#include "standin_process.h"
#include "tree_combo_box.h"
#include "tree_picker_driver.h"
#include "window_form.h"

namespace {

constexpr int FRAME_WAIT_MS = 10000;

// Whether the trace holds a whole frame of `points` values from x = 0 to x = `time` whose y values
// climb by `step` from one point to the next (a time stamp counting records, times a multiplier).
bool shows_counting_frame(const QVector<QPointF>& trace, int points, double time, double step) {
    if (trace.size() != points || trace.first().x() != 0.0 || trace.last().x() != time)
        return false;
    for (int k = 1; k < trace.size(); ++k)
        if (qAbs(trace[k].y() - trace[k - 1].y() - step) > 1e-9 * qAbs(step)) return false;
    return true;
}

// Chooses an entry of a plain combo box with the arrow keys, as a user does.
void step_combo(QComboBox* box, const QString& text) {
    const int target = box->findText(text);
    ASSERT_GE(target, 0) << text.toStdString();
    box->setFocus();
    while (box->currentIndex() != target)
        QTest::keyClick(box, box->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
}

}  // namespace

class ScopeEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GT(server.port(), 0);
        window.resize(1400, 860);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        form.box_port_data->setValue(server.port());
    }

    void connect_window() {
        QTest::mouseClick(form.button_connect, Qt::LeftButton);
        ASSERT_NE(window.client(), nullptr);
    }

    QVector<QPointF> trace(int ch) { return window.scope_tab().canvas().trace_points(ch); }

    StandinProcess server;
    Oscilloscope window{OSC_FORM_DIR};
    WindowForm form{window};
};

TEST_F(ScopeEndToEnd, LiveScopeFollowsItsControlsAndExportsTheFrame) {
    connect_window();
    EXPECT_FALSE(form.button_connect->isEnabled());
    EXPECT_FALSE(form.line_ip_address->isEnabled());
    EXPECT_FALSE(form.box_port_data->isEnabled());
    EXPECT_TRUE(form.button_disconnect->isEnabled());
    EXPECT_TRUE(form.button_start_2d->isEnabled());
    EXPECT_FALSE(form.button_stop_2d->isEnabled());
    EXPECT_FALSE(form.button_pause_2d->isEnabled());

    // Both indicators change together once a block arrives.
    const bool indicator = form.radio_button_new_data->isChecked();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return form.radio_button_new_data->isChecked() != indicator; }, FRAME_WAIT_MS));
    EXPECT_EQ(form.radio_button_new_data_2d->isChecked(), form.radio_button_new_data->isChecked());

    // Channel 1: the record time stamp, chosen in the tree picker.
    QTest::mouseClick(ScopeRows(window).check_box_ch[0], Qt::LeftButton);
    TreePickerDriver picker(ScopeRows(window).source_choice_ch[0]);
    ASSERT_TRUE(picker.choose("Метка времени"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows_counting_frame(trace(0), 10000, 0.5, 1); },
                                FRAME_WAIT_MS));
    // Channel 2: a field under an axis heading, bound while its box is off: nothing drawn.
    TreePickerDriver picker_2(ScopeRows(window).source_choice_ch[1]);
    ASSERT_TRUE(picker_2.choose("Позиция / Ось 1", "Ось 1"));
    EXPECT_FALSE(window.scope_tab().canvas().trace_visible(1));

    step_combo(ScopeRows(window).multiply_ch[0], "10");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows_counting_frame(trace(0), 10000, 0.5, 10); },
                                FRAME_WAIT_MS));

    step_combo(form.combo_box_time_to_show, "0.3");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows_counting_frame(trace(0), 6000, 0.3, 10); },
                                FRAME_WAIT_MS));
    EXPECT_EQ(window.scope_tab().canvas().canvas()->x_range(), std::make_pair(0.0, 0.3));

    // Frozen while automatic redraw is off, live again when it is back on.
    QTest::mouseClick(form.check_box_auto_redraw, Qt::LeftButton);
    ASSERT_FALSE(form.check_box_auto_redraw->isChecked());
    const double frozen = trace(0).first().y();
    QTest::qWait(1000);
    EXPECT_EQ(trace(0).first().y(), frozen);
    QTest::mouseClick(form.check_box_auto_redraw, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return trace(0).first().y() != frozen; }, FRAME_WAIT_MS));

    // The export writes every field of the published frame; the time stamps count records.
    QTemporaryDir work;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    QTest::mouseClick(form.button_save_data, Qt::LeftButton);
    ASSERT_TRUE(QDir::setCurrent(previous));
    const QString label = form.label_save_data->text();
    ASSERT_TRUE(label.startsWith("Сохранено в: ")) << label.toStdString();
    const QDir folder(work.path() + label.mid(QString("Сохранено в: ").size()));
    const QFileInfoList files = folder.entryInfoList(QDir::Files);
    ASSERT_EQ(files.size(), 205);
    for (const QFileInfo& file : files)
        EXPECT_EQ(file.size(), 6000 * 4) << file.fileName().toStdString();
    QFile stamps(folder.filePath("Метка_времени.dat"));
    ASSERT_TRUE(stamps.open(QIODevice::ReadOnly));
    const QByteArray bytes = stamps.readAll();
    std::vector<qint32> values(bytes.size() / 4);
    std::memcpy(values.data(), bytes.constData(), bytes.size());
    for (std::size_t k = 1; k < values.size(); ++k) ASSERT_EQ(values[k], values[k - 1] + 1) << k;

    // One channel left: channel 1 keeps its trace, channel 2 is reset.
    step_combo(form.combo_box_num_ch, "1");
    EXPECT_EQ(window.scope_tab().table().rows(), 1);
    EXPECT_EQ(window.scope_tab().canvas().channel_bind(1), -1);
    EXPECT_TRUE(window.scope_tab().canvas().trace_visible(0));
}

TEST_F(ScopeEndToEnd, DisconnectAndConnectAgainResumeTheStream) {
    QTest::mouseClick(ScopeRows(window).check_box_ch[0], Qt::LeftButton);
    TreePickerDriver picker(ScopeRows(window).source_choice_ch[0]);
    ASSERT_TRUE(picker.choose("Метка времени"));
    connect_window();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows_counting_frame(trace(0), 10000, 0.5, 1); },
                                FRAME_WAIT_MS));

    QTest::mouseClick(form.button_disconnect, Qt::LeftButton);
    EXPECT_EQ(window.client(), nullptr);
    EXPECT_TRUE(form.button_connect->isEnabled());
    EXPECT_TRUE(form.line_ip_address->isEnabled());
    EXPECT_TRUE(form.box_port_data->isEnabled());
    EXPECT_FALSE(form.button_disconnect->isEnabled());
    EXPECT_FALSE(form.button_start_2d->isEnabled());
    // Nothing more arrives: the indicator stays still.
    QTest::qWait(300);
    const bool indicator = form.radio_button_new_data->isChecked();
    QTest::qWait(500);
    EXPECT_EQ(form.radio_button_new_data->isChecked(), indicator);

    const double last = trace(0).first().y();
    connect_window();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return trace(0).first().y() != last && shows_counting_frame(trace(0), 10000, 0.5, 1);
        },
        FRAME_WAIT_MS));
}

// Closing the window ends its receive loops without waiting out their receive time-out.
class ClosingTheWindow : public ::testing::TestWithParam<const char*> {};

TEST_P(ClosingTheWindow, EndsWithinASecond) {
    const QString scenario = GetParam();
    StandinProcess server(scenario == "streaming" ? QStringList()
                                                  : QStringList{"--silent-after", "4000"});
    ASSERT_GT(server.port(), 0);
    Oscilloscope window(OSC_FORM_DIR);
    WindowForm form{window};
    window.show();
    form.box_port_data->setValue(server.port());
    QTest::mouseClick(form.button_connect, Qt::LeftButton);
    ASSERT_NE(window.client(), nullptr);
    std::weak_ptr<ScopeClient> client = window.client();
    // Two blocks in (the silent server stops after them); then let the receive loop wait.
    const bool indicator = form.radio_button_new_data->isChecked();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return form.radio_button_new_data->isChecked() != indicator; }, FRAME_WAIT_MS));
    QTest::qWait(500);
    if (scenario == "disconnected while silent")
        QTest::mouseClick(form.button_disconnect, Qt::LeftButton);

    QElapsedTimer clock;
    clock.start();
    window.close();
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_TRUE(client.expired()) << "the socket stays open";
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ClosingTheWindow,
                         ::testing::Values("streaming", "silent", "disconnected while silent"));
