// The real window under stream faults: a burst far faster than real time, Disconnect and Connect
// pressed in quick succession, and closing the window afterwards, while the server is away.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <memory>
#include <vector>

#include "acquisition_session.h"
#include "oscilloscope.h"
#include "plot_data.h"
#include "scope_canvas.h"
#include "scope_client.h"
#include "standin_process.h"
#include "window_form.h"

namespace {

// A burst is taken faster than half of real time; an instrumented build runs the parse several
// times slower, so there it is only checked to be taken whole and in order.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool BURST_CHECKS_SPEED = false;
constexpr int BURST_TIMEOUT_MS = 30000;
#else
constexpr bool BURST_CHECKS_SPEED = true;
constexpr int BURST_TIMEOUT_MS = 8000;
#endif

// Counts the blocks the window takes: each one flips the new-data indicator.
class BlockCounter {
public:
    explicit BlockCounter(QRadioButton* indicator) {
        QObject::connect(indicator, &QRadioButton::toggled, [this] { ++_count; });
    }
    int count() const { return _count; }

private:
    int _count = 0;
};

// The published frame's time stamps, or nothing.
Series published_stamps(const AcquisitionSession& session) {
    return session.published_series(0);
}

// Whether the stamps count up by one from `first`.
::testing::AssertionResult counts_from(const Series& stamps, qint32 first, int length) {
    if (stamps.size() != length)
        return ::testing::AssertionFailure() << stamps.size() << " stamps, not " << length;
    for (int i = 0; i < stamps.size(); ++i) {
        if (stamps[i] != first + i)
            return ::testing::AssertionFailure() << "stamp " << i << " is " << stamps[i];
    }
    return ::testing::AssertionSuccess();
}

void set_display_time(Oscilloscope& window, const QString& seconds) {
    QComboBox* box = WindowForm(window).combo_box_time_to_show;
    box->setCurrentIndex(box->findText(seconds));
    ASSERT_EQ(box->currentText(), seconds);
    emit box->activated(box->currentIndex());
}

// Closing the window ends every receive loop at once and closes every socket.
void expect_orderly_close(Oscilloscope& window,
                          const std::vector<std::weak_ptr<ScopeClient>>& clients) {
    QElapsedTimer clock;
    clock.start();
    window.close();
    EXPECT_LT(clock.elapsed(), 1000);
    for (const auto& client : clients) EXPECT_TRUE(client.expired()) << "a socket stays open";
}

}  // namespace

// 100 blocks (10 s of stream) sent as fast as the socket takes them: the window takes and parses
// every one, in order, into one 10 s frame. The stand-in then exits, so the client is retrying a
// server that is away when the window is closed.
TEST(WindowFaults, BurstFasterThanRealTimeIsParsedWholeAndInOrder) {
    const int blocks = 100;
    StandinProcess server(
        {"--fast", "--stop-after", QString::number(blocks * PlotData::SEGMENT_LENGTH)});
    ASSERT_GT(server.port(), 0);
    Oscilloscope window(OSC_FORM_DIR);
    WindowForm form{window};
    window.show();
    set_display_time(window, QStringLiteral("10"));
    BlockCounter taken(form.radio_button_new_data);
    form.box_port_data->setValue(server.port());

    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(form.button_connect, Qt::LeftButton);
    ASSERT_NE(window.client(), nullptr);
    std::weak_ptr<ScopeClient> client = window.client();
    const int length = blocks * PlotData::SEGMENT_LENGTH;
    ASSERT_TRUE(QTest::qWaitFor([&] { return published_stamps(window.session()).size() == length; },
                                BURST_TIMEOUT_MS))
        << taken.count() << " blocks taken";
    if (BURST_CHECKS_SPEED) {
        EXPECT_LT(clock.elapsed(), 5000) << "10 s of stream took longer than half of real time";
    }
    EXPECT_EQ(taken.count(), blocks);
    EXPECT_TRUE(counts_from(published_stamps(window.session()), 0, length));

    QTest::qWait(300);
    EXPECT_EQ(taken.count(), blocks) << "blocks after the end of the stream";
    expect_orderly_close(window, {client});
}

// Disconnect and Connect pressed one right after the other, several times, against a server that
// serves one client after another: each new receive loop starts once the old one has let go of
// its connection, frames resume from the first record of the last connection, and no client is
// left holding a socket when the window closes.
TEST(WindowFaults, DisconnectAndConnectInQuickSuccession) {
    StandinProcess server;
    ASSERT_GT(server.port(), 0);
    Oscilloscope window(OSC_FORM_DIR);
    WindowForm form{window};
    window.show();
    BlockCounter taken(form.radio_button_new_data);
    form.box_port_data->setValue(server.port());
    QTest::mouseClick(form.button_connect, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return taken.count() >= 2; }, 5000));

    std::vector<std::weak_ptr<ScopeClient>> clients{window.client()};
    for (int i = 0; i < 5; ++i) {
        QTest::mouseClick(form.button_disconnect, Qt::LeftButton);
        QTest::mouseClick(form.button_connect, Qt::LeftButton);
        ASSERT_NE(window.client(), nullptr) << "cycle " << i;
        clients.push_back(window.client());
    }
    EXPECT_FALSE(form.button_connect->isEnabled());
    EXPECT_TRUE(form.button_disconnect->isEnabled());

    // A frame of 0.5 s (5 blocks) of the last connection: whole blocks of one stream.
    const int frame = 5 * PlotData::SEGMENT_LENGTH;
    const int before = taken.count();
    ASSERT_TRUE(QTest::qWaitFor([&] { return taken.count() >= before + 12; }, 10000))
        << "blocks stopped after the quick reconnections";
    const Series stamps = published_stamps(window.session());
    ASSERT_FALSE(stamps.isEmpty());
    EXPECT_EQ(stamps.first() % PlotData::SEGMENT_LENGTH, 0);
    EXPECT_TRUE(counts_from(stamps, stamps.first(), frame));
    // The first five clients have ended their loops and closed their sockets.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (std::size_t i = 0; i + 1 < clients.size(); ++i)
                if (!clients[i].expired()) return false;
            return true;
        },
        3000));
    expect_orderly_close(window, clients);
}
