// The real window against a stand-in streamer whose connections end anywhere: every frame shown
// or exported comes from one connection and holds exactly what was sent; the link state label
// tells what the link is doing.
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
#include <cstring>
#include <set>
#include <vector>

#include "acquisition_session.h"
#include "export_check.h"
#include "oscilloscope.h"
#include "plot_data.h"
#include "record_generator.h"
#include "scope_canvas.h"
#include "scope_client.h"
#include "standin_process.h"
#include "standin_server.h"
#include "window_form.h"

namespace {

constexpr int WAIT_MS = 20000;
const QString SAVED = QStringLiteral("Сохранено в: ");

Series published_stamps(const AcquisitionSession& session) {
    return session.published_series(0);
}

// Exports the published frame into `work`; returns the export's folder, or an empty path.
QString export_frame(Oscilloscope& window, const QTemporaryDir& work) {
    const QString previous = QDir::currentPath();
    if (!QDir::setCurrent(work.path())) return QString();
    const WindowForm form(window);
    QTest::mouseClick(form.button_save_data, Qt::LeftButton);
    QDir::setCurrent(previous);
    const QString label = form.label_save_data->text();
    if (!label.startsWith(SAVED)) return QString();
    return work.path() + label.mid(SAVED.size());
}

// Whether the export is the stand-in's stream as sent, starting at one of `starts`.
::testing::AssertionResult export_is_as_sent(const QString& folder, int length,
                                             const std::set<qint64>& starts) {
    const qint64 first = ExportCheck::first_stamp(folder);
    if (!starts.count(first))
        return ::testing::AssertionFailure() << "the frame starts at record " << first
                                             << ", not at the start of a connection";
    ExportCheck check;
    const QString fault = check.check(folder);
    if (!fault.isEmpty()) return ::testing::AssertionFailure() << fault.toStdString();
    QFile stamps(QDir(folder).filePath(QStringLiteral("Метка_времени.dat")));
    if (stamps.size() != 4 * length)
        return ::testing::AssertionFailure() << stamps.size() << " bytes of stamps";
    return ::testing::AssertionSuccess();
}

class StreamIntegrity : public ::testing::Test {
protected:
    void open_window(int port) {
        window.resize(1200, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        form.box_port_data->setValue(port);
        QTest::mouseClick(form.button_connect, Qt::LeftButton);
        ASSERT_NE(window.client(), nullptr);
    }

    Oscilloscope window{OSC_FORM_DIR};

    WindowForm form{window};
};

}  // namespace

// Each connection is cut 54 records and 36 bytes past its 7th block. A frame of 5 blocks fills
// from each connection's first block; the 2 blocks left over never join the next connection's.
TEST_F(StreamIntegrity, CutInsideARecordGivesFramesOfOneConnectionAsSent) {
    const RecordGenerator generator;
    const std::size_t block_bytes = PlotData::SEGMENT_LENGTH * generator.record_bytes();
    const std::size_t cut = 7 * block_bytes + 54 * generator.record_bytes() + 36;
    StandinProcess server(
        {"--rate-multiple", "4", "--cut-at", QString::number(cut), "--continue-counter"});
    ASSERT_GT(server.port(), 0);
    // Where each connection's stream starts: the cut record is counted, then the gap.
    std::set<qint64> starts;
    const qint64 per_connection =
        static_cast<qint64>((cut + generator.record_bytes() - 1) / generator.record_bytes());
    for (qint64 k = 0, start = 0; k < 50;
         ++k, start += per_connection + StandinServer::CONTINUE_GAP_RECORDS)
        starts.insert(start);
    open_window(server.port());

    const int length = 5 * PlotData::SEGMENT_LENGTH;
    QTemporaryDir work;
    std::set<qint64> exported;
    for (qint64 after : {*std::next(starts.begin()), *std::next(starts.begin(), 3)}) {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const Series stamps = published_stamps(window.session());
                return !stamps.isEmpty() && stamps.first() >= after;
            },
            WAIT_MS))
            << "no frame from connection starting at " << after;
        const QString folder = export_frame(window, work);
        ASSERT_FALSE(folder.isEmpty()) << form.label_save_data->text().toStdString();
        EXPECT_TRUE(export_is_as_sent(folder, length, starts));
        exported.insert(ExportCheck::first_stamp(folder));
        QDir(folder).removeRecursively();
    }
    EXPECT_EQ(exported.size(), 2u);
}

// Disconnect in the middle of a frame, then Connect: the old frame stays on screen and the next
// frame holds nothing of the old connection.
TEST_F(StreamIntegrity, DisconnectAndConnectNeverShowAMixedFrame) {
    StandinProcess server({"--rate-multiple", "2", "--continue-counter"});
    ASSERT_GT(server.port(), 0);
    open_window(server.port());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !published_stamps(window.session()).isEmpty(); }, WAIT_MS));
    const Series first = published_stamps(window.session());
    // Into the middle of the next frame: 0.5 s frames at twice the real rate take 0.25 s.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return published_stamps(window.session()).first() != first.first(); }, WAIT_MS));
    QTest::qWait(120);
    QTest::mouseClick(form.button_disconnect, Qt::LeftButton);
    QTest::qWait(200);
    const Series shown = published_stamps(window.session());
    QTest::mouseClick(form.button_connect, Qt::LeftButton);
    ASSERT_NE(window.client(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return published_stamps(window.session()).first() != shown.first(); }, WAIT_MS));
    const Series next = published_stamps(window.session());
    ASSERT_EQ(next.size(), 5 * PlotData::SEGMENT_LENGTH);
    EXPECT_GT(next.first(), shown.last() + 1) << "the new connection counts on after a gap";
    for (int i = 1; i < next.size(); ++i) ASSERT_EQ(next[i], next[i - 1] + 1) << "sample " << i;
}

// Blocks, then a silent server: the seconds without data count up; the server goes away: lost
// and reconnecting; the user disconnects: empty again.
TEST_F(StreamIntegrity, LinkStateLabelFollowsTheLink) {
    auto server = std::make_unique<StandinProcess>(QStringList{"--silent-after", "2000"});
    ASSERT_GT(server->port(), 0);
    QLabel* label = form.label_connection_state;
    EXPECT_TRUE(label->text().isEmpty());
    open_window(server->port());
    EXPECT_TRUE(label->text().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return label->text() == "Нет данных: 1 с"; }, WAIT_MS));
    EXPECT_FALSE(label->styleSheet().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return label->text() == "Нет данных: 2 с"; }, 3000));
    server.reset();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return label->text() == "Нет связи, переподключение…"; }, 3000));
    QTest::qWait(1500);
    EXPECT_EQ(label->text(), "Нет связи, переподключение…") << "refused attempts keep it";
    QTest::mouseClick(form.button_disconnect, Qt::LeftButton);
    QTest::qWait(50);
    EXPECT_TRUE(label->text().isEmpty());
    EXPECT_TRUE(label->styleSheet().isEmpty());
}
