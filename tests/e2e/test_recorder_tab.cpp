// The recorder tab of the real window against the stand-in streamer: what it records is what was
// sent, its choices reach the files, and every way a recording ends leaves a clean file.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "generator_check.h"
#include "oscilloscope.h"
#include "recorder_tab.h"
#include "recording_event.h"
#include "recording_read.h"
#include "scope_tab.h"
#include "scope_table.h"
#include "standin_process.h"
#include "tree_picker_driver.h"
#include "window_form.h"

namespace {

// Twenty seconds, the limit for every wait on the label or the recorder's progress.
constexpr int WAIT_MS = 20000;
// Records of the stream a test lets the recorder write: half a second.
constexpr qint64 RECORDS_WANTED = 10000;
// The time stamp field as named inside the recording files.
const QString TIMESTAMP = QStringLiteral("Метка_времени");
const QString RECORDED = QStringLiteral("Записано: ");
// The exact style sheet the state label gets on a refusal; compared verbatim.
const QString ERROR_STYLE = QStringLiteral("background: #ffd6d6;");

// Members initialise in declaration order: the old working directory is saved before the temporary
// one exists, and each widget pointer is found during construction, after the window and form it
// depends on.
class RecorderTabTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(work.isValid());
        // The recorder writes under data_saved in the current directory, so each test starts in a
        // fresh temporary one.
        ASSERT_TRUE(QDir::setCurrent(work.path()));
        ASSERT_NE(standin.port(), 0);
        window.resize(1200, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_FALSE(start->isEnabled()) << "start is offered while disconnected";
        form.box_port_data->setValue(standin.port());
        QTest::mouseClick(form.button_connect, Qt::LeftButton);
        ASSERT_NE(window.client(), nullptr);
        ASSERT_TRUE(start->isEnabled());
    }

    // Restores the working directory before the temporary one is removed by its destructor.
    void TearDown() override { QDir::setCurrent(_previous); }

    template <typename T>
    T* find(const char* name) {
        return form_widget<T>(&window, QString::fromLatin1(name));
    }

    // Waits until the label tells that the stream is being written and the files hold at
    // least `records`.
    void record_until(qint64 records) {
        // A «Запись: » prefix with an empty style sheet means writing is under way and no error is
        // shown.
        ASSERT_TRUE(QTest::qWaitFor([&] { return state->text().startsWith("Запись: "); }, WAIT_MS))
            << state->text().toStdString();
        EXPECT_TRUE(state->styleSheet().isEmpty());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return window.recorder_tab().progress().records >= records; }, WAIT_MS));
    }

    // The file named by «Записано: <файл>» once the recording has ended.
    QString recorded_file() {
        // Gives an empty string on a timeout; callers assert the path is not empty.
        if (!QTest::qWaitFor([&] { return state->text().startsWith(RECORDED); }, WAIT_MS))
            return QString();
        return state->text().mid(RECORDED.size());
    }

    QStringList files() const {
        // Only the .h5 files in data_saved count as recordings.
        return QDir(work.filePath("data_saved")).entryList({"*.h5"}, QDir::Files);
    }

    const QString _previous = QDir::currentPath();
    QTemporaryDir work;
    StandinProcess standin;
    Oscilloscope window{OSC_FORM_DIR};
    WindowForm form{window};
    // Found when the fixture is built, before SetUp runs.
    QComboBox* fields = find<QComboBox>("combo_box_record_fields");
    QComboBox* mode = find<QComboBox>("combo_box_record_mode");
    QPushButton* start = find<QPushButton>("button_record_start");
    QPushButton* stop = find<QPushButton>("button_record_stop");
    QPushButton* mark = find<QPushButton>("button_record_mark");
    QLabel* state = find<QLabel>("label_record_state");
};

TEST_F(RecorderTabTest, StartMarkStopRecordsEveryFieldAsSent) {
    EXPECT_EQ(find<QTabWidget>("tab_widget")->tabText(3), QStringLiteral("Запись на диск"));
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_FALSE(start->isEnabled());
    // Mark is pressed halfway through, so its sample must fall strictly inside the file.
    record_until(RECORDS_WANTED / 2);
    QTest::mouseClick(mark, Qt::LeftButton);
    record_until(RECORDS_WANTED);
    QTest::mouseClick(stop, Qt::LeftButton);
    const QString path = recorded_file();
    ASSERT_FALSE(path.isEmpty()) << state->text().toStdString();
    EXPECT_TRUE(start->isEnabled());
    // The one .h5 file in data_saved is the one the label names.
    EXPECT_EQ(files(), QStringList{QFileInfo(path).fileName()});

    const RecordingRead file(path);
    ASSERT_TRUE(file.is_open());
    EXPECT_EQ(file.members("/fields").size(), 205);
    const qint64 length = file.field_length(TIMESTAMP);
    EXPECT_GE(length, RECORDS_WANTED);
    EXPECT_EQ(GeneratorCheck::mismatches(file), 0);
    // The time stamp counts records: the file holds one unbroken run of the stream.
    const std::vector<std::int32_t> stamps = file.field(TIMESTAMP);
    ASSERT_EQ(static_cast<qint64>(stamps.size()), length);
    // With 10000 stamps starting at 500, the last must be 10499: each record of the run is present
    // once.
    EXPECT_EQ(stamps.back() - stamps.front(), length - 1);
    EXPECT_EQ(file.number_attribute("/", "closed_cleanly"), 1);
    EXPECT_EQ(file.text_attribute("/", "source"),
              QStringLiteral("127.0.0.1:%1").arg(standin.port()));
    EXPECT_EQ(file.text_attribute("/", "mode"), QStringLiteral("continuous"));
    const std::vector<RecordingEvent> events = file.events();
    // The first MARK event found; its sample index must lie strictly inside the file.
    const auto marked = std::find_if(events.begin(), events.end(), [](const RecordingEvent& e) {
        return e.kind == RecordingEventKind::MARK;
    });
    ASSERT_NE(marked, events.end());
    EXPECT_GT(marked->sample, 0);
    EXPECT_LT(marked->sample, length);
}

TEST_F(RecorderTabTest, ScopeChannelsRecordTheirFieldsAndTheTimeStamp) {
    const ScopeRows table(window);
    QTest::mouseClick(table.check_box_ch[0], Qt::LeftButton);
    TreePickerDriver picker(table.source_choice_ch[0]);
    ASSERT_TRUE(picker.choose(QStringLiteral("Позиция / Ось 1"), QStringLiteral("Ось 1")));
    // A bound channel left unticked is not recorded.
    TreePickerDriver unticked(table.source_choice_ch[1]);
    ASSERT_TRUE(unticked.choose(QStringLiteral("Скорость / Ось 1"), QStringLiteral("Ось 1")));
    // A click toggles the box, so it is clicked only when it is ticked.
    if (table.check_box_ch[1]->isChecked())
        QTest::mouseClick(table.check_box_ch[1], Qt::LeftButton);

    fields->setCurrentIndex(fields->findText(QStringLiteral("Каналы осциллографа")));
    QTest::mouseClick(start, Qt::LeftButton);
    record_until(RECORDS_WANTED);
    QTest::mouseClick(stop, Qt::LeftButton);
    const QString path = recorded_file();
    ASSERT_FALSE(path.isEmpty()) << state->text().toStdString();

    const RecordingRead file(path);
    QStringList members = file.members("/fields");
    members.sort();
    // Sorted before comparison; the field name is stored with its separators turned into
    // underscores.
    EXPECT_EQ(members, (QStringList{TIMESTAMP, QStringLiteral("Позиция_Ось_1")}));
    EXPECT_GE(file.field_length(TIMESTAMP), RECORDS_WANTED);
    EXPECT_EQ(GeneratorCheck::mismatches(file), 0);
}

TEST_F(RecorderTabTest, EventModeWithoutTriggerFieldIsRefusedWithReason) {
    // The test relies on no trigger source being set, shown by −1.
    ASSERT_EQ(window.scope_tab().trigger_settings().source, -1);
    mode->setCurrentIndex(mode->findText(QStringLiteral("По событию")));
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_TRUE(state->text().startsWith(QStringLiteral("Запись не начата: ")))
        << state->text().toStdString();
    // The refusal must carry a reason after its prefix.
    EXPECT_GT(state->text().size(), QStringLiteral("Запись не начата: ").size());
    EXPECT_EQ(state->styleSheet(), ERROR_STYLE);
    EXPECT_TRUE(start->isEnabled());
    EXPECT_FALSE(stop->isEnabled());
    // The pause gives a wrongly started recorder time to create a file before the directory is
    // checked.
    QTest::qWait(300);
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(RecorderTabTest, DisconnectEndsTheRecordingCleanly) {
    QTest::mouseClick(start, Qt::LeftButton);
    record_until(RECORDS_WANTED);
    // Disconnect ends the recording before it returns, so the label is read at once.
    QTest::mouseClick(form.button_disconnect, Qt::LeftButton);
    // Ended before Disconnect returns: no waiting for the label.
    ASSERT_TRUE(state->text().startsWith(RECORDED)) << state->text().toStdString();
    // Both buttons are off after Disconnect, since there is no stream to record.
    EXPECT_FALSE(start->isEnabled());
    EXPECT_FALSE(stop->isEnabled());
    const RecordingRead file(state->text().mid(RECORDED.size()));
    EXPECT_EQ(file.number_attribute("/", "closed_cleanly"), 1);
    EXPECT_GE(file.field_length(TIMESTAMP), RECORDS_WANTED);
    EXPECT_EQ(GeneratorCheck::mismatches(file), 0);
}

TEST_F(RecorderTabTest, ClosingTheWindowEndsTheRecordingCleanly) {
    QTest::mouseClick(start, Qt::LeftButton);
    record_until(RECORDS_WANTED);
    // Closing ends the recording before close returns, so the files are listed at once.
    window.close();
    const QStringList made = files();
    ASSERT_EQ(made.size(), 1);
    const RecordingRead file(work.filePath("data_saved/" + made.first()));
    EXPECT_EQ(file.number_attribute("/", "closed_cleanly"), 1);
    EXPECT_EQ(GeneratorCheck::mismatches(file), 0);
}

}  // namespace
