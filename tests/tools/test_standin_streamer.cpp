#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>
#include <cerrno>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <set>

#include "record_generator.h"
#include "standin_process.h"
#include "standin_server.h"

namespace {

// A fresh generator starts at record 0, so these bytes are what every new connection should
// receive first.
std::vector<char> generated(std::size_t records) {
    RecordGenerator generator;
    std::vector<char> bytes;
    generator.append(records, bytes);
    return bytes;
}

// Byte offset is record * record_bytes + 4 * index; for example, with 120-byte records, record 2
// and word 3 start at byte 252.
std::int32_t word(const std::vector<char>& bytes, std::size_t record, int index,
                  std::size_t record_bytes) {
    return qFromLittleEndian<std::int32_t>(bytes.data() + record * record_bytes + 4 * index);
}

}  // namespace

struct SendMode {
    const char* name;
    QStringList arguments;
};
// Lets GoogleTest print the parameter by its name instead of as raw bytes.
void PrintTo(const SendMode& mode, std::ostream* out) {
    *out << mode.name;
}

class StandinStream : public ::testing::TestWithParam<SendMode> {};

// Whatever the pace or chunking, each connection gets the generator's records from the first,
// time stamp 0, in the exact wire layout.
TEST_P(StandinStream, EachConnectionGetsTheRecordsFromTheFirst) {
    StandinProcess standin(GetParam().arguments);
    ASSERT_NE(standin.port(), 0);
    const std::size_t records = 3000;
    const auto expected = generated(records);
    // The second connection must again begin at record 0, not where the first one stopped.
    for (int connection = 0; connection < 2; ++connection) {
        RawConnection client(standin.port());
        ASSERT_TRUE(client.connected());
        const auto received = client.read(expected.size());
        // A short read means the stream ended or stalled before all the expected records arrived.
        ASSERT_EQ(received.size(), expected.size()) << "connection " << connection;
        EXPECT_EQ(0, std::memcmp(received.data(), expected.data(), expected.size()))
            << "connection " << connection;
    }
}

// The name generator turns each param.name into the test name, so names must stay unique
// identifiers. The fixed seed makes the random chunking repeat from run to run.
INSTANTIATE_TEST_SUITE_P(Modes, StandinStream,
                         ::testing::Values(SendMode{"paced", {}}, SendMode{"fast", {"--fast"}},
                                           SendMode{"random_chunks",
                                                    {"--fast", "--random-chunks", "--seed", "7"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// rate is the records per second these arguments should produce; it sets how many records the
// half-second read expects.
struct Pace {
    const char* name;
    QStringList arguments;
    double rate;
};
void PrintTo(const Pace& pace, std::ostream* out) {
    *out << pace.name;
}

class StandinPace : public ::testing::TestWithParam<Pace> {};

// The lower bound shows the pacing: the stand-in never runs ahead of its schedule. The upper
// bound catches a stand-in that stalls or falls well behind; a loaded machine makes it late by
// a fraction of a second, an instrumented build (records made several times slower) by more.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr double LATE_ALLOWANCE_S = 2.5;
#else
// Added only to the upper bound, so it widens the allowance for lateness and leaves the pacing
// check unchanged.
constexpr double LATE_ALLOWANCE_S = 0.5;
#endif

TEST_P(StandinPace, SendsAtTheRequestedRate) {
    StandinProcess standin(GetParam().arguments);
    ASSERT_NE(standin.port(), 0);
    RawConnection client(standin.port());
    RecordGenerator generator;
    // Reading the first record before starting the timer keeps process start-up and the connection
    // out of the measured time.
    ASSERT_EQ(client.read(generator.record_bytes()).size(), generator.record_bytes());
    QElapsedTimer timer;
    timer.start();
    const double seconds = 0.5;
    // For real_time this is 20000 * 0.5 = 10000 records. Elapsed time must then fall between 0.45
    // s and 0.75 + 0.5 = 1.25 s.
    const auto records = static_cast<std::size_t>(GetParam().rate * seconds);
    ASSERT_EQ(client.read(records * generator.record_bytes()).size(),
              records * generator.record_bytes());
    const double elapsed = timer.elapsed() / 1000.0;
    EXPECT_GT(elapsed, seconds * 0.9);
    EXPECT_LT(elapsed, seconds * 1.5 + LATE_ALLOWANCE_S);
}

INSTANTIATE_TEST_SUITE_P(Rates, StandinPace,
                         ::testing::Values(Pace{"real_time", {}, 20000},
                                           Pace{"triple", {"--rate-multiple", "3"}, 60000}),
                         [](const auto& info) { return std::string(info.param.name); });

// closes says whether the client should see end of stream after the records; exits says whether
// the process should then finish by itself.
struct ConnectionEnd {
    const char* name;
    const char* option;
    bool closes;
    bool exits;
};
void PrintTo(const ConnectionEnd& end, std::ostream* out) {
    *out << end.name;
}

class StandinConnectionEnd : public ::testing::TestWithParam<ConnectionEnd> {};

TEST_P(StandinConnectionEnd, EndsAfterExactlyNRecords) {
    const std::size_t records = 1234;
    // --fast avoids waiting on the pace; the option's value is the number of records to send
    // before ending.
    StandinProcess standin({"--fast", GetParam().option, QString::number(records)});
    ASSERT_NE(standin.port(), 0);
    const auto expected = generated(records);
    const int connections = GetParam().exits ? 1 : 2;
    for (int connection = 0; connection < connections; ++connection) {
        // The second argument is the read time-out that a silent server runs into.
        RawConnection client(standin.port(), 400);
        ASSERT_TRUE(client.connected());
        // Asking for one byte more than expected proves that nothing past the last record is sent:
        // exactly expected.size() must arrive.
        const auto received = client.read(expected.size() + 1);
        ASSERT_EQ(received.size(), expected.size());
        EXPECT_EQ(0, std::memcmp(received.data(), expected.data(), expected.size()));
        // A silent server keeps the connection: the read above ran into the time-out, not EOF.
        EXPECT_EQ(client.at_end(), GetParam().closes);
    }
    // With --stop-after, the process must end on its own, within 3 s, normally and with exit code
    // 0.
    if (GetParam().exits) {
        ASSERT_TRUE(standin.process().waitForFinished(3000));
        EXPECT_EQ(standin.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(standin.process().exitCode(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, StandinConnectionEnd,
                         ::testing::Values(ConnectionEnd{"drop", "--drop-after", true, false},
                                           ConnectionEnd{"silent", "--silent-after", false, false},
                                           ConnectionEnd{"stop", "--stop-after", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// extra is added to the common arguments, and reset says whether the connection ends with a reset
// rather than a close.
struct StandinCutCase {
    const char* name;
    QStringList extra;
    bool reset;
    std::size_t second_first_record;  // where the second connection's stream starts
};
void PrintTo(const StandinCutCase& cut, std::ostream* out) {
    *out << cut.name;
}

class StandinCut : public ::testing::TestWithParam<StandinCutCase> {};

// Each connection ends after exactly the given bytes, inside a record, with a close or a reset;
// the next connection starts at record 0, or goes on counting after the gap.
TEST_P(StandinCut, EndsEachConnectionAtTheByte) {
    const std::size_t cut = 1000;  // two records and part of the third
    QStringList arguments{"--fast", "--cut-at", QString::number(cut)};
    arguments += GetParam().extra;
    StandinProcess standin(arguments);
    ASSERT_NE(standin.port(), 0);
    RecordGenerator generator;
    std::vector<char> stream;
    // Generates three records past the second connection's start, enough to cover 1000 bytes from
    // either start.
    generator.append(GetParam().second_first_record + 3, stream);
    // Byte offsets where each connection's stream begins. For continue_counter, the second
    // connection starts 3 + CONTINUE_GAP_RECORDS records in: the three records begun on the first
    // connection, then the gap.
    const std::size_t starts[] = {0, GetParam().second_first_record * generator.record_bytes()};
    for (int connection = 0; connection < 2; ++connection) {
        RawConnection client(standin.port(), 2000);
        ASSERT_TRUE(client.connected());
        // Asking for twice the cut shows that no bytes beyond the cut arrive.
        const auto received = client.read(2 * cut);
        // A reset may overtake bytes not yet read; those that arrive are the stream's.
        if (GetParam().reset) {
            // After a reset, fewer bytes than the cut may arrive, and the read reports ECONNRESET.
            EXPECT_LE(received.size(), cut);
            EXPECT_EQ(client.read_error(), ECONNRESET) << "connection " << connection;
        } else {
            ASSERT_EQ(received.size(), cut) << "connection " << connection;
            EXPECT_EQ(client.read_error(), 0);
        }
        // Compares only the bytes that actually arrived, which must match the stream from this
        // connection's start.
        EXPECT_EQ(0,
                  std::memcmp(received.data(), stream.data() + starts[connection], received.size()))
            << "connection " << connection;
    }
}

INSTANTIATE_TEST_SUITE_P(Cuts, StandinCut,
                         ::testing::Values(StandinCutCase{"close", {}, false, 0},
                                           StandinCutCase{"reset", {"--reset"}, true, 0},
                                           StandinCutCase{"continue_counter",
                                                          {"--continue-counter"},
                                                          false,
                                                          3 + StandinServer::CONTINUE_GAP_RECORDS}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Standin, StopsCleanlyOnSigtermWithAClientConnected) {
    StandinProcess standin({"--fast"});
    ASSERT_NE(standin.port(), 0);
    RawConnection client(standin.port());
    ASSERT_FALSE(client.read(1000).empty());
    ::kill(static_cast<pid_t>(standin.process().processId()), SIGTERM);
    ASSERT_TRUE(standin.process().waitForFinished(2000));
    EXPECT_EQ(standin.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(standin.process().exitCode(), 0);
}

TEST(RecordGenerator, AxesFollowTheirReferenceWithASmallFollowingError) {
    RecordGenerator generator;
    const std::size_t records = 2 * RecordGenerator::RECORDS_PER_SECOND;
    const auto bytes = generated(records);
    const std::size_t size = generator.record_bytes();
    for (int axis = 1; axis <= OutputStreamerStructure::AXES_NUMBER; ++axis) {
        SCOPED_TRACE(axis);
        const int position = generator.raw_index(QStringLiteral("position_%1").arg(axis));
        const int velocity = generator.raw_index(QStringLiteral("velocity_%1").arg(axis));
        const int reference = generator.raw_index(QStringLiteral("position_ref_%1").arg(axis));
        // low and high give the stroke; worst_error is the largest gap between reference and
        // position; worst_step_error is the largest gap between the actual step and the step the
        // velocity predicts.
        std::int32_t low = INT32_MAX, high = INT32_MIN, worst_error = 0, worst_step_error = 0;
        // Stops one record short, because each step needs the next record's position.
        for (std::size_t r = 0; r + 1 < records; ++r) {
            const std::int32_t p = word(bytes, r, position, size);
            low = std::min(low, p);
            high = std::max(high, p);
            worst_error = std::max(worst_error, std::abs(word(bytes, r, reference, size) - p));
            // The velocity word agrees with the change of position from one record to the next.
            const double step = word(bytes, r + 1, position, size) - p;
            // The velocity word is per second, so dividing by the record rate gives the change per
            // record; with R records per second, a velocity word of 2R predicts a step of 2.
            const double step_from_velocity =
                word(bytes, r, velocity, size) / double(RecordGenerator::RECORDS_PER_SECOND);
            worst_step_error = std::max<std::int32_t>(
                worst_step_error, static_cast<std::int32_t>(std::abs(step - step_from_velocity)));
        }
        const std::int32_t stroke = high - low;
        // The axis must really move, must lag its reference a little but by less than 1% of the
        // stroke, and must match its velocity to within 2 counts per record.
        EXPECT_GT(stroke, 100000);
        EXPECT_GT(worst_error, 0);
        EXPECT_LT(worst_error, stroke / 100);
        EXPECT_LE(worst_step_error, 2);
    }
    // Sampling every 997th record checks that the time stamp equals the record index, counted from
    // 0.
    for (std::size_t r = 0; r < records; r += 997)
        ASSERT_EQ(word(bytes, r, generator.raw_index("timestamp"), size), std::int32_t(r));
}

TEST(RecordGenerator, DigitalBitsToggleAtDistinctRates) {
    RecordGenerator generator;
    OutputStreamerStructure layout;
    const std::size_t records = 2 * RecordGenerator::RECORDS_PER_SECOND;
    const auto bytes = generated(records);
    std::set<std::size_t> first_toggles;
    int mapped_bits = 0;
    // Only fields with a bit map are checked. Every described bit must toggle, and no bit outside
    // the map may ever be set.
    for (const auto& [key, field] : layout.structure) {
        if (!field.has_map()) continue;
        const int index = generator.raw_index(key);
        std::uint32_t mapped = 0;
        for (const auto& [bit, descriptor] : field.map) {
            mapped |= 1u << bit;
            ++mapped_bits;
            std::size_t first = 0;
            // Record 0 cannot toggle, so first stays 0 only when the bit never changes within the
            // two seconds.
            for (std::size_t r = 1; r < records && first == 0; ++r)
                if (((word(bytes, r, index, generator.record_bytes()) ^
                      word(bytes, r - 1, index, generator.record_bytes())) >>
                     bit) &
                    1)
                    first = r;
            EXPECT_NE(first, 0u) << descriptor.name.toStdString() << " never toggles";
            first_toggles.insert(first);
        }
        for (std::size_t r = 0; r < records; ++r)
            ASSERT_EQ(std::uint32_t(word(bytes, r, index, generator.record_bytes())) & ~mapped, 0u)
                << "unmapped bit set in " << key.toStdString();
    }
    // The set drops repeated records, so an equal size means no two bits first toggle on the same
    // record.
    EXPECT_EQ(first_toggles.size(), static_cast<std::size_t>(mapped_bits));
}

TEST(RecordGenerator, EventsPulseTheInputAndStepAxisOneOnlyWhenAsked) {
    const std::uint64_t period = 3000;
    // 12500 records: four full event periods and part of a fifth.
    const std::size_t records = 4 * period + 500;
    RecordGenerator events;
    events.set_event_period(period);
    std::vector<char> with;
    events.append(records, with);
    const auto without = generated(records);
    const std::size_t size = events.record_bytes();
    OutputStreamerStructure layout;
    int din_word = -1;
    std::uint32_t din_mask = 0;
    // Finds the word and bit of the event input by its descriptor name in the layout.
    for (const auto& [key, field] : layout.structure)
        for (const auto& [bit, descriptor] : field.map)
            if (descriptor.name == RecordGenerator::EVENT_INPUT) {
                din_word = events.raw_index(key);
                din_mask = 1u << bit;
            }
    ASSERT_GE(din_word, 0);
    const int reference = events.raw_index(QStringLiteral("position_ref_1"));
    const int position = events.raw_index(QStringLiteral("position_1"));
    std::int32_t overshoot = 0;
    for (std::size_t r = 0; r < records; ++r) {
        const bool high = (std::uint32_t(word(with, r, din_word, size)) & din_mask) != 0;
        // The input is high for the first EVENT_PULSE records of each period, starting with the
        // second period; records 0 to 2999 carry no pulse.
        EXPECT_EQ(high, r >= period && r % period < RecordGenerator::EVENT_PULSE) << r;
        // The step: up at odd events, back at even ones; the other fields are as without events.
        const std::int32_t step = (r / period) % 2 == 1 ? RecordGenerator::EVENT_STEP : 0;
        ASSERT_EQ(word(with, r, reference, size) - word(without, r, reference, size), step) << r;
        const std::int32_t response =
            word(with, r, position, size) - word(without, r, position, size);
        // Overshoot is measured only while the first step, records 3000–5999, is applied.
        if (r / period == 1) overshoot = std::max(overshoot, response - step);
        // On the last record of each period (r % 3000 == 2999) the axis must have settled: within
        // 2% of the step plus 2 counts, or within 2 counts of zero when no step is applied.
        if (r % period == period - 1) {
            EXPECT_NEAR(response, step, step / 50 + 2) << r;
        }
        ASSERT_EQ(word(with, r, events.raw_index("timestamp"), size), std::int32_t(r));
    }
    // The axis answers through its dynamics: it overshoots and then settles on the new reference.
    EXPECT_GT(overshoot, RecordGenerator::EVENT_STEP / 20);
    // Bytes other than axis 1's motion words and the event input are untouched.
    const int velocity = events.raw_index(QStringLiteral("velocity_1"));
    // Every other word must match the stream generated without events.
    for (std::size_t r = 0; r < records; ++r)
        for (int k = 0; k < events.record_words(); ++k)
            if (k != din_word && k != reference && k != position && k != velocity) {
                ASSERT_EQ(word(with, r, k, size), word(without, r, k, size)) << r << " " << k;
            }
}
