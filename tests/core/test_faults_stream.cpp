// A stream that ends or falls silent right after a burst: the whole blocks that arrived while the
// ready slot was full must still be handed over, without waiting for a chunk that may never come.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>
#include <cstring>
#include <memory>
#include <vector>

#include "plot_data.h"
#include "process_thread.h"
#include "scope_client.h"
#include "stream_test_server.h"

namespace {

const QString LOCALHOST = QStringLiteral("127.0.0.1");

struct BurstEnd {
    const char* name;
    StreamTestServer::End end;
};
void PrintTo(const BurstEnd& end, std::ostream* out) { *out << end.name; }

class BurstThenQuiet : public ::testing::TestWithParam<BurstEnd> {};

}  // namespace

TEST_P(BurstThenQuiet, EveryBufferedBlockIsHandedOver) {
    const int raw_fields = PlotData().num_fields_raw;
    const std::size_t block = static_cast<std::size_t>(raw_fields) * PlotData::SEGMENT_LENGTH * 4;
    const int blocks = 6;
    // The burst arrives long before the first block is taken; then the server goes quiet.
    StreamTestServer server({{blocks * block, GetParam().end}});
    auto client = std::make_shared<ScopeClient>(LOCALHOST, raw_fields, PlotData::SEGMENT_LENGTH,
                                                server.port(), 2000, 10000);
    client->connect_to_server(LOCALHOST, server.port());
    ProcessThread worker;
    worker.start();
    worker.add_task(&ScopeClient::work, client);
    QElapsedTimer clock;
    clock.start();
    while (server.bytes_sent() < blocks * block && clock.elapsed() < 5000) QThread::msleep(5);
    QThread::msleep(200);

    std::vector<QByteArray> taken;
    while (taken.size() < static_cast<std::size_t>(blocks) && clock.elapsed() < 8000) {
        if (auto ready = client->get_ready_bytes()) taken.push_back(*ready);
        QThread::msleep(1);
    }
    // Well within the 10 s receive time-out: no reconnection brought them.
    EXPECT_LT(clock.elapsed(), 8000);
    ASSERT_EQ(taken.size(), static_cast<std::size_t>(blocks));
    for (int b = 0; b < blocks; ++b) {
        const auto expected = StreamTestServer::stream_bytes(b * block, block);
        EXPECT_EQ(0, std::memcmp(taken[b].constData(), expected.data(), block)) << "block " << b;
    }
    client->abort_receive();
    worker.stop_thread();
    worker.wait();
}

INSTANTIATE_TEST_SUITE_P(Ends, BurstThenQuiet,
                         ::testing::Values(BurstEnd{"silent", StreamTestServer::End::SILENT},
                                           BurstEnd{"closed", StreamTestServer::End::DROP}),
                         [](const auto& info) { return std::string(info.param.name); });
