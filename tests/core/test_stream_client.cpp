#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QSemaphore>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <system_error>
#include <vector>

#include "log_capture.h"
#include "output_streamer_structure.h"
#include "plot_data.h"
#include "process_thread.h"
#include "record_generator.h"
#include "scope_client.h"
#include "standin_process.h"
#include "stream_test_server.h"

namespace {

const int WORD_SIZE = static_cast<int>(OutputStreamerStructure().structure.size());
constexpr int SEGMENT_LENGTH = PlotData::SEGMENT_LENGTH;
const std::size_t BLOCK_BYTES =
    std::size_t(WORD_SIZE) * SEGMENT_LENGTH * OutputStreamerStructure::FIELD_LENGTH_BYTES;
const QString LOCALHOST = QStringLiteral("127.0.0.1");
const QString LOST_LINE = QStringLiteral("In receiving new data: ");

bool wait_until(const std::function<bool()>& condition, int timeout_ms) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeout_ms) return false;
        QThread::msleep(2);
    }
    return true;
}

// Runs a client's receive loop on its own worker; aborts the loop if the test has not ended it.
class ReceiveLoop {
public:
    explicit ReceiveLoop(std::shared_ptr<ScopeClient> client) : _client(std::move(client)) {
        _worker.start();
        _worker.add_task([this] {
            _thread = pthread_self();
            _started.release();
        });
        _worker.add_task([this, client = _client] {
            client->work();
            _ended.release();
        });
    }
    ~ReceiveLoop() {
        _client->abort_receive();
        _worker.stop_thread();
        _worker.wait();
    }
    bool wait_ended(int timeout_ms) { return _ended.tryAcquire(1, timeout_ms); }
    // CPU time the loop's thread has used so far.
    double cpu_seconds() {
        if (_started.tryAcquire(1, 5000)) _started.release();
        clockid_t clock;
        timespec now{};
        if (pthread_getcpuclockid(_thread, &clock) != 0 || clock_gettime(clock, &now) != 0)
            return -1;
        return now.tv_sec + now.tv_nsec * 1e-9;
    }

private:
    std::shared_ptr<ScopeClient> _client;
    ProcessThread _worker;
    QSemaphore _started, _ended;
    pthread_t _thread{};
};

std::shared_ptr<ScopeClient> connected_client(int port, int receive_timeout_ms = 10000) {
    auto client = std::make_shared<ScopeClient>(LOCALHOST, WORD_SIZE, SEGMENT_LENGTH, port, 2000,
                                                receive_timeout_ms);
    client->connect_to_server(LOCALHOST, port);
    return client;
}

// The blocks, end to end, must be the server's global stream from its first byte.
void expect_stream_prefix(const std::vector<QByteArray>& blocks, int block_length) {
    std::size_t offset = 0;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        ASSERT_EQ(blocks[b].size(), block_length) << "block " << b;
        const auto expected = StreamTestServer::stream_bytes(offset, block_length);
        ASSERT_EQ(0, std::memcmp(blocks[b].constData(), expected.data(), expected.size()))
            << "block " << b << " differs from the stream";
        offset += block_length;
    }
}

// Takes blocks with their connections the way the GUI timer does, until `count` have come or the
// time is up.
std::vector<ReadyBlock> take_tagged_blocks(ScopeClient& client, std::size_t count, int timeout_ms) {
    std::vector<ReadyBlock> blocks;
    wait_until(
        [&] {
            if (auto block = client.get_ready_block()) blocks.push_back(*block);
            return blocks.size() >= count;
        },
        timeout_ms);
    return blocks;
}

// The same, blocks alone.
std::vector<QByteArray> take_blocks(ScopeClient& client, std::size_t count, int timeout_ms) {
    std::vector<QByteArray> blocks;
    for (ReadyBlock& block : take_tagged_blocks(client, count, timeout_ms))
        blocks.push_back(std::move(block.bytes));
    return blocks;
}

// Block b must be the server's global stream from byte starts[b] on.
void expect_stream_slices(const std::vector<ReadyBlock>& blocks,
                          const std::vector<std::size_t>& starts) {
    ASSERT_EQ(blocks.size(), starts.size());
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        ASSERT_EQ(std::size_t(blocks[b].bytes.size()), BLOCK_BYTES) << "block " << b;
        const auto expected = StreamTestServer::stream_bytes(starts[b], BLOCK_BYTES);
        ASSERT_EQ(0, std::memcmp(blocks[b].bytes.constData(), expected.data(), expected.size()))
            << "block " << b << " is not the stream from byte " << starts[b];
    }
}

}  // namespace

struct ChunkingCase {
    const char* name;
    std::vector<std::size_t> pattern;  // chunk sizes, repeated over the stream; 0 is one block + 1
};
void PrintTo(const ChunkingCase& chunking, std::ostream* out) {
    *out << chunking.name;
}

class ScopeClientChunking : public ::testing::TestWithParam<ChunkingCase> {};

TEST_P(ScopeClientChunking, SameStreamGivesSameBlocksInOrder) {
    ScopeClient client(LOCALHOST, WORD_SIZE, SEGMENT_LENGTH);
    const std::size_t block = client.block_length;
    const std::size_t total = 3 * block + 123;
    const auto stream = StreamTestServer::stream_bytes(0, total);

    std::vector<QByteArray> blocks;
    auto take = [&] {
        if (auto ready = client.get_ready_bytes()) blocks.push_back(*ready);
    };
    std::size_t offset = 0;
    for (std::size_t i = 0; offset < total; ++i) {
        std::size_t size = GetParam().pattern[i % GetParam().pattern.size()];
        if (size == 0) size = block + 1;
        size = std::min(size, total - offset);
        client.data_handler(stream.data() + offset, size);
        offset += size;
        take();
    }
    // Blocks still buffered move one per chunk, as empty chunks arrive.
    for (int i = 0; i < 4; ++i) {
        client.data_handler(nullptr, 0);
        take();
    }

    ASSERT_EQ(blocks.size(), total / block);
    expect_stream_prefix(blocks, client.block_length);
}

INSTANTIATE_TEST_SUITE_P(Chunks, ScopeClientChunking,
                         ::testing::Values(ChunkingCase{"single_bytes", {1}},
                                           ChunkingCase{"thousand", {1000}},
                                           ChunkingCase{"block_plus_one", {0}},
                                           ChunkingCase{"mixed", {1, 999, 0, 4096, 7, 65536}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Over a real socket, from the stand-in streamer sending in random chunk sizes: the blocks are
// the records it generated, cut at exact block boundaries.
TEST(ScopeClient, BlocksFromTheStandinAreItsRecordsInOrder) {
    StandinProcess standin({"--fast", "--random-chunks", "--seed", "3"});
    ASSERT_NE(standin.port(), 0);
    auto client = connected_client(standin.port());
    ReceiveLoop loop(client);
    const auto blocks = take_blocks(*client, 3, 10000);
    ASSERT_EQ(blocks.size(), 3u);

    RecordGenerator generator;
    std::vector<char> expected(static_cast<std::size_t>(client->block_length));
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        generator.generate(SEGMENT_LENGTH, expected.data());
        ASSERT_EQ(blocks[b].size(), client->block_length);
        EXPECT_EQ(0, std::memcmp(blocks[b].constData(), expected.data(), expected.size()))
            << "block " << b;
    }
}

TEST(ScopeClient, BufferedBlocksHandOverOneAtATime) {
    ScopeClient client(LOCALHOST, 2, 8);  // 64-byte blocks
    const std::size_t block = client.block_length;
    const auto stream = StreamTestServer::stream_bytes(0, 2 * block + 5);

    EXPECT_FALSE(client.get_ready_bytes().has_value());
    client.data_handler(stream.data(), stream.size());
    EXPECT_TRUE(client.check_block_ready());
    // A further chunk does not replace the block that waits.
    client.data_handler(nullptr, 0);

    auto first = client.get_ready_bytes();
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(client.get_ready_bytes().has_value());
    EXPECT_FALSE(client.check_block_ready());

    client.data_handler(nullptr, 0);
    auto second = client.get_ready_bytes();
    ASSERT_TRUE(second.has_value());
    expect_stream_prefix({*first, *second}, client.block_length);

    client.data_handler(nullptr, 0);
    EXPECT_FALSE(client.get_ready_bytes().has_value());
}

struct ConnectFailure {
    const char* name;
    QString address;
    enum { REFUSED, TIMED_OUT, BAD_ADDRESS } kind;
};
void PrintTo(const ConnectFailure& failure, std::ostream* out) {
    *out << failure.name;
}

class OSClientConnectFailure : public ::testing::TestWithParam<ConnectFailure> {};

TEST_P(OSClientConnectFailure, IsRaisedToTheCallerWithinTheTimeOut) {
    const int connect_timeout_ms = 300;
    int port = 0;
    // A listener with a full accept queue: the kernel drops further connection requests, so a
    // connect can only time out.
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    int queued = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
    port = ntohs(address.sin_port);
    if (GetParam().kind == ConnectFailure::TIMED_OUT) {
        ASSERT_EQ(::listen(listener, 0), 0);
        ASSERT_EQ(::connect(queued, reinterpret_cast<sockaddr*>(&address), size), 0);
    }

    ScopeClient client(GetParam().address, WORD_SIZE, SEGMENT_LENGTH, port, connect_timeout_ms);
    QElapsedTimer timer;
    timer.start();
    try {
        client.connect_to_server(GetParam().address, port);
        ADD_FAILURE() << "connected";
    } catch (const std::system_error& error) {
        const std::errc expected[] = {std::errc::connection_refused, std::errc::timed_out,
                                      std::errc::invalid_argument};
        EXPECT_EQ(error.code(), std::make_error_code(expected[GetParam().kind])) << error.what();
    }
    EXPECT_LT(timer.elapsed(), connect_timeout_ms + 700);
    ::close(queued);
    ::close(listener);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, OSClientConnectFailure,
    ::testing::Values(ConnectFailure{"refused", LOCALHOST, ConnectFailure::REFUSED},
                      ConnectFailure{"timed_out", LOCALHOST, ConnectFailure::TIMED_OUT},
                      ConnectFailure{"bad_address", "300.1.2.3", ConnectFailure::BAD_ADDRESS},
                      ConnectFailure{"host_name", "localhost", ConnectFailure::BAD_ADDRESS}),
    [](const auto& info) { return std::string(info.param.name); });

struct LossCase {
    const char* name;
    StreamTestServer::End end;
};
void PrintTo(const LossCase& loss, std::ostream* out) {
    *out << loss.name;
}

class ScopeClientReconnection : public ::testing::TestWithParam<LossCase> {};

// The first connection ends (dropped, or silent past the receive time-out) in the middle of a
// record; the client reconnects, drops the incomplete block's bytes and cuts the new connection's
// stream from its first byte.
TEST_P(ScopeClientReconnection, NewConnectionStartsANewBlock) {
    LogCapture log;
    const std::size_t first = BLOCK_BYTES + 4161;  // a block and part of a record
    StreamTestServer server({{first, GetParam().end}, {0, StreamTestServer::End::STREAM}});
    auto client = connected_client(server.port(), 300);
    ReceiveLoop loop(client);

    const auto blocks = take_tagged_blocks(*client, 3, 8000);
    ASSERT_EQ(blocks.size(), 3u);
    expect_stream_slices(blocks, {0, first, first + BLOCK_BYTES});
    EXPECT_EQ(blocks[1].connection, blocks[2].connection);
    EXPECT_GT(blocks[1].connection, blocks[0].connection);
    EXPECT_EQ(server.accepted(), 2);
    EXPECT_EQ(log.count_containing(LOST_LINE), 1) << log.error_lines().join("\n").toStdString();
    // The client's lines go through the root logger: the loss at error level, the bytes
    // dropped at warning level, so that both show at the default level.
    EXPECT_TRUE(LogCapture::match_in_order(
        log.lines_of("root"),
        {LogCapture::line_pattern_starting("ERROR", "root", LOST_LINE),
         LogCapture::line_pattern(
             "WARNING", "root",
             "Reconnected to the server; 4161 bytes of an incomplete block dropped.")}))
        << log.lines().join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Losses, ScopeClientReconnection,
                         ::testing::Values(LossCase{"dropped", StreamTestServer::End::DROP},
                                           LossCase{"silent", StreamTestServer::End::SILENT}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CutCase {
    const char* name;
    std::size_t first_bytes;  // what the first connection sends before it is dropped
};
void PrintTo(const CutCase& cut, std::ostream* out) {
    *out << cut.name;
}

class ScopeClientCut : public ::testing::TestWithParam<CutCase> {};

// Nothing is taken until the second connection streams, so whole blocks of the first wait in the
// slot and the buffer across the loss: all of them are handed over, in order, before the second
// connection's blocks, and every block comes whole from one connection.
TEST_P(ScopeClientCut, BlocksComeWholeFromOneConnectionInOrder) {
    LogCapture log;
    const std::size_t first = GetParam().first_bytes;
    StreamTestServer server(
        {{first, StreamTestServer::End::DROP}, {0, StreamTestServer::End::STREAM}});
    auto client = connected_client(server.port(), 300);
    ReceiveLoop loop(client);
    ASSERT_TRUE(wait_until([&] { return server.accepted() == 2; }, 5000));
    QThread::msleep(100);

    const std::size_t whole = first / BLOCK_BYTES;
    const auto blocks = take_tagged_blocks(*client, whole + 2, 8000);
    ASSERT_EQ(blocks.size(), whole + 2);
    std::vector<std::size_t> starts;
    for (std::size_t b = 0; b < whole; ++b) starts.push_back(b * BLOCK_BYTES);
    starts.push_back(first);
    starts.push_back(first + BLOCK_BYTES);
    expect_stream_slices(blocks, starts);
    for (std::size_t b = 1; b < whole; ++b) EXPECT_EQ(blocks[b].connection, blocks[0].connection);
    if (whole > 0) {
        EXPECT_GT(blocks[whole].connection, blocks[0].connection);
    }
    EXPECT_EQ(blocks[whole + 1].connection, blocks[whole].connection);
    const std::size_t dropped = first % BLOCK_BYTES;
    EXPECT_EQ(log.lines_of("root").filter(QStringLiteral("[WARNING/root:")).size(),
              dropped > 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, ScopeClientCut,
    ::testing::Values(CutCase{"block_boundary", 2 * BLOCK_BYTES},
                      CutCase{"between_records", 2 * BLOCK_BYTES + 7 * WORD_SIZE * 4},
                      CutCase{"inside_a_record", 2 * BLOCK_BYTES + 7 * WORD_SIZE * 4 + 13},
                      CutCase{"inside_the_first_block", 1001}),
    [](const auto& info) { return std::string(info.param.name); });

// A sender far faster than the taker: the loop stops reading while the backlog is full, so the
// buffer stays within its bound (plus one receive), and every byte sent still arrives in order.
TEST(ScopeClientBacklog, BoundedUnderAFastSenderAndNothingLost) {
    // The taker takes nothing until the receive loop has stopped reading at the bound, whatever
    // the speed of either side: the backlog is made, not hoped for.
    class WatchedClient : public ScopeClient {
    public:
        using ScopeClient::ScopeClient;
        void data_handler(const char* data, std::size_t size) override {
            // Offered nothing new with the backlog at the bound: the loop waits for the taker.
            if (size == 0 && _buffered_bytes() >= limit) held_at_bound = true;
            ScopeClient::data_handler(data, size);
            peak = std::max(peak.load(), _buffered_bytes());
        }
        std::size_t limit = 0;
        std::atomic<std::size_t> peak{0};
        std::atomic<bool> held_at_bound{false};
    };
    const std::size_t limit = 3 * BLOCK_BYTES;
    const std::size_t blocks_sent = 24;
    StreamTestServer server({{blocks_sent * BLOCK_BYTES, StreamTestServer::End::SILENT}});
    auto client = std::make_shared<WatchedClient>(LOCALHOST, WORD_SIZE, SEGMENT_LENGTH,
                                                  server.port(), 2000, 10000, limit);
    client->limit = limit;
    client->connect_to_server(LOCALHOST, server.port());
    ReceiveLoop loop(client);

    ASSERT_TRUE(wait_until([&] { return client->held_at_bound.load(); }, 30000))
        << "the loop never stopped reading; backlog " << client->peak.load() << " bytes";
    // Still held a while: a loop that went on reading would by now be past the bound.
    QThread::msleep(300);
    EXPECT_LE(client->peak.load(), limit + OSClient::RECEIVE_CHUNK_BYTES);
    std::vector<QByteArray> blocks;
    wait_until(
        [&] {
            if (auto block = client->get_ready_bytes()) blocks.push_back(*block);
            return blocks.size() >= blocks_sent;
        },
        30000);
    ASSERT_EQ(blocks.size(), blocks_sent);
    expect_stream_prefix(blocks, client->block_length);
    EXPECT_LE(client->peak.load(), limit + OSClient::RECEIVE_CHUNK_BYTES);
}

// A server that closes in order and then stays away costs the loop almost no CPU; the loop
// keeps its whole blocks, picks the stream up again when the server returns, and ends at once on
// a disconnect request made while it waits to retry.
TEST(ScopeClientReconnection, ServerAwayDoesNotSpinAndStreamResumes) {
    LogCapture log;
    const std::size_t first = BLOCK_BYTES / 2 + 3;
    auto server = std::make_unique<StreamTestServer>(
        std::vector<StreamTestServer::Session>{{first, StreamTestServer::End::DROP}});
    const int port = server->port();
    auto client = connected_client(port, 300);
    ReceiveLoop loop(client);
    ASSERT_TRUE(wait_until([&] { return server->finished(); }, 2000));
    server.reset();

    const double cpu_before = loop.cpu_seconds();
    QThread::msleep(1500);
    EXPECT_LT(loop.cpu_seconds() - cpu_before, 0.05);
    EXPECT_EQ(log.count_containing(LOST_LINE), 1);
    EXPECT_FALSE(client->check_block_ready());
    EXPECT_EQ(client->link_state(), OSClient::LinkState::RECONNECTING);

    server = std::make_unique<StreamTestServer>(
        std::vector<StreamTestServer::Session>{{0, StreamTestServer::End::STREAM}}, port, first);
    const auto blocks = take_tagged_blocks(*client, 2, 5000);
    ASSERT_EQ(blocks.size(), 2u);
    expect_stream_slices(blocks, {first, first + BLOCK_BYTES});
    EXPECT_EQ(client->link_state(), OSClient::LinkState::CONNECTED);

    server.reset();
    ASSERT_TRUE(wait_until([&] { return log.count_containing(LOST_LINE) == 2; }, 2000));
    QThread::msleep(100);
    QElapsedTimer timer;
    timer.start();
    client->disconnect_from_server();
    ASSERT_TRUE(loop.wait_ended(2000));
    EXPECT_LT(timer.elapsed(), 300);
}

struct PendingCase {
    const char* name;
    bool abort;
};
void PrintTo(const PendingCase& pending, std::ostream* out) {
    *out << pending.name;
}

class OSClientPendingReceive : public ::testing::TestWithParam<PendingCase> {};

// Disconnect waits for the pending receive (here a 1 s time-out); abort ends it at once. Either
// way the loop ends without reconnecting and the socket is closed.
TEST_P(OSClientPendingReceive, EndsTheLoopAndClosesTheSocket) {
    LogCapture log;
    StreamTestServer server({{0, StreamTestServer::End::SILENT}});
    const int receive_timeout_ms = 1000;
    auto client = connected_client(server.port(), receive_timeout_ms);
    ReceiveLoop loop(client);
    QThread::msleep(100);

    QElapsedTimer timer;
    timer.start();
    if (GetParam().abort)
        client->abort_receive();
    else
        client->disconnect_from_server();
    ASSERT_TRUE(loop.wait_ended(receive_timeout_ms + 2000));
    if (GetParam().abort)
        EXPECT_LT(timer.elapsed(), 200);
    else
        EXPECT_GT(timer.elapsed(), receive_timeout_ms / 2);

    EXPECT_TRUE(wait_until([&] { return server.closed_by_peer() == 1; }, 1000));
    EXPECT_EQ(server.accepted(), 1);
    EXPECT_EQ(log.count_containing(LOST_LINE), 0);
}

INSTANTIATE_TEST_SUITE_P(Requests, OSClientPendingReceive,
                         ::testing::Values(PendingCase{"disconnect", false},
                                           PendingCase{"abort", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OSClient, DestructionClosesTheSocket) {
    StreamTestServer server({{0, StreamTestServer::End::SILENT}});
    auto client = connected_client(server.port());
    ASSERT_TRUE(wait_until([&] { return server.accepted() == 1; }, 1000));
    EXPECT_EQ(server.closed_by_peer(), 0);
    client.reset();
    EXPECT_TRUE(wait_until([&] { return server.closed_by_peer() == 1; }, 1000));
}
