#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "block_builder.h"
#include "field_value.h"
#include "plot_data.h"
#include "trigger_engine.h"

namespace {

// Field 0 counts records, field 1 is the watched signal, field 2 a reference.
constexpr int FIELDS = 3;

struct Frame {
    std::vector<std::vector<qint32>> fields;
    int trigger_record;
};

// Collects the frames the trigger publishes, as the frame buffer would show them.
class RecordingSink : public TriggerFrameSink {
public:
    void restart_frame() override { in_progress.assign(FIELDS, {}); }
    qint32* const* append_records(int count) override {
        for (int f = 0; f < FIELDS; ++f) {
            in_progress[f].resize(in_progress[f].size() + count);
            pointers[f] = in_progress[f].data() + in_progress[f].size() - count;
        }
        return pointers;
    }
    bool publish_frame(int trigger_record) override {
        if (!publishing) return false;
        published.push_back({in_progress, trigger_record});
        return true;
    }
    std::vector<std::vector<qint32>> in_progress;
    qint32* pointers[FIELDS] = {};
    std::vector<Frame> published;
    bool publishing = true;
};

using Signal = std::function<qint32(std::int64_t record)>;

// A stream fed block by block to a trigger: field 0 counts records from 0 (from 0 again after a
// new connection), field 1 is the signal, field 2 the reference.
struct Stream {
    Stream(int segment, const TriggerSettings& settings, int blocks)
        : engine(FIELDS, segment), segment(segment) {
        engine.configure(settings, blocks);
    }

    // Feeds `blocks` blocks; returns the trigger's state after each.
    std::vector<TriggerState> feed(
        int blocks, const Signal& signal,
        const Signal& reference = [](std::int64_t) { return 0; }) {
        std::vector<TriggerState> states;
        for (int b = 0; b < blocks; ++b) {
            qint32* const* out = engine.next_block();
            for (int s = 0; s < segment; ++s, ++next) {
                out[0][s] = static_cast<qint32>(next);
                out[1][s] = signal(next);
                out[2][s] = reference(next);
            }
            engine.block_done(sink);
            states.push_back(engine.state());
        }
        return states;
    }

    const std::vector<Frame>& published() const { return sink.published; }

    TriggerEngine engine;
    RecordingSink sink;
    const int segment;
    std::int64_t next = 0;
};

TriggerSettings settings(TriggerMode mode, std::int64_t level, int position,
                         TriggerCondition condition = TriggerCondition::Rising) {
    TriggerSettings s;
    s.mode = mode;
    s.source = 1;
    s.condition = condition;
    s.level = level;
    s.position = position;
    return s;
}

// Whether the frame's record counter runs first, first + 1, ... over `length` records.
::testing::AssertionResult consecutive(const Frame& frame, std::int64_t first,
                                       std::int64_t length) {
    const auto& records = frame.fields[0];
    if (static_cast<std::int64_t>(records.size()) != length)
        return ::testing::AssertionFailure() << "frame of " << records.size() << " records";
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i] != first + static_cast<std::int64_t>(i))
            return ::testing::AssertionFailure() << "record " << i << " is " << records[i];
    }
    return ::testing::AssertionSuccess();
}

struct PositionCase {
    int segment;
    int blocks;
    int position;
    std::int64_t step_at;               // record where the signal steps from 0 to 1
    std::optional<int> trigger_record;  // nullopt: no frame
};

class TriggerPosition : public ::testing::TestWithParam<PositionCase> {};

TEST_P(TriggerPosition, TriggerRecordLandsSampleExact) {
    const PositionCase& c = GetParam();
    Stream stream(c.segment, settings(TriggerMode::Normal, 1, c.position), c.blocks);
    const std::int64_t frame = std::int64_t{c.blocks} * c.segment;
    const int total = static_cast<int>((c.step_at + frame) / c.segment) + 2;
    stream.feed(total, [&](std::int64_t r) { return r >= c.step_at ? 1 : 0; });
    if (!c.trigger_record) {
        EXPECT_TRUE(stream.published().empty());
        return;
    }
    ASSERT_EQ(stream.published().size(), 1u);
    const Frame& f = stream.published()[0];
    EXPECT_EQ(f.trigger_record, *c.trigger_record);
    EXPECT_TRUE(consecutive(f, c.step_at - *c.trigger_record, frame));
    EXPECT_EQ(f.fields[1][static_cast<std::size_t>(*c.trigger_record)], 1);
    if (*c.trigger_record > 0) {
        EXPECT_EQ(f.fields[1][*c.trigger_record - 1], 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, TriggerPosition,
    ::testing::Values(
        // 20 % of 5 blocks of 2000: record 2000 of the frame.
        PositionCase{2000, 5, 20, 5500, 2000},
        // 0 %: the frame starts at the trigger, here the first record of a block.
        PositionCase{2000, 5, 0, 4000, 0},
        // 100 %: the last record of the frame, at the last record of a block.
        PositionCase{2000, 5, 100, 11999, 9999},
        // Step at the first record of a block: the previous sample is in the block before.
        PositionCase{2000, 5, 20, 6000, 2000},
        // N = 1 and N = 100.
        PositionCase{2000, 1, 50, 3999, 1000}, PositionCase{2000, 100, 20, 250001, 40000},
        // Rounding down: 33 % of 30 records is 9.9.
        PositionCase{10, 3, 33, 47, 9},
        // Too early for its pre-trigger history: passed over.
        PositionCase{2000, 5, 20, 1500, std::nullopt}));

TEST(TriggerEngine, RecordOfTheTriggerInTheFrame) {
    EXPECT_EQ(TriggerEngine::trigger_record(0, 10000), 0);
    EXPECT_EQ(TriggerEngine::trigger_record(20, 10000), 2000);
    EXPECT_EQ(TriggerEngine::trigger_record(100, 10000), 9999);
    EXPECT_EQ(TriggerEngine::trigger_record(99, 2000), 1980);
    EXPECT_EQ(TriggerEngine::trigger_record(100, 1), 0);
}

TEST(TriggerEngine, NormalLooksForTheNextTriggerOnlyAfterTheFrame) {
    // Rising every 7 records; with 0 % the frame covers the trigger and the 9 records after it,
    // so the triggers at 14, 28, ... fall inside the frame before and are skipped.
    Stream stream(10, settings(TriggerMode::Normal, 1, 0), 1);
    stream.feed(6, [](std::int64_t r) { return r % 7 < 3 ? 1 : 0; });
    ASSERT_EQ(stream.published().size(), 4u);
    const std::int64_t starts[] = {7, 21, 35, 49};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(consecutive(stream.published()[i], starts[i], 10));
    EXPECT_EQ(stream.engine.state(), TriggerState::Waiting);
}

TEST(TriggerEngine, SingleStopsUntilArmedAgain) {
    const TriggerSettings single = settings(TriggerMode::Single, 1, 50);
    Stream stream(10, single, 2);
    const Signal square = [](std::int64_t r) { return r % 25 < 5 ? 1 : 0; };
    const auto states = stream.feed(10, square);
    ASSERT_EQ(stream.published().size(), 1u);
    EXPECT_TRUE(consecutive(stream.published()[0], 25 - 10, 20));
    EXPECT_EQ(states[1], TriggerState::Waiting);
    EXPECT_EQ(states[2], TriggerState::Capturing);
    EXPECT_EQ(states[3], TriggerState::Stopped);
    EXPECT_EQ(states.back(), TriggerState::Stopped);
    // Armed again at record 100, which rises from the sample before it, held in the history.
    stream.engine.configure(single, 2);
    EXPECT_EQ(stream.engine.state(), TriggerState::Waiting);
    stream.feed(3, square);
    ASSERT_EQ(stream.published().size(), 2u);
    EXPECT_TRUE(consecutive(stream.published()[1], 100 - 10, 20));
}

TEST(TriggerEngine, SingleWithPublishingOffWaitsForAFrameItCanShow) {
    Stream stream(10, settings(TriggerMode::Single, 1, 0), 1);
    stream.sink.publishing = false;
    stream.feed(4, [](std::int64_t r) { return r % 20 == 5 ? 1 : 0; });
    EXPECT_EQ(stream.engine.state(), TriggerState::Waiting);
    stream.sink.publishing = true;
    stream.feed(3, [](std::int64_t r) { return r % 20 == 5 ? 1 : 0; });
    ASSERT_EQ(stream.published().size(), 1u);
    EXPECT_TRUE(consecutive(stream.published()[0], 45, 10));
    EXPECT_EQ(stream.engine.state(), TriggerState::Stopped);
}

TEST(TriggerEngine, AutoFallsBackToFreeRunningFramesAfterOneDisplayTime) {
    Stream stream(10, settings(TriggerMode::Auto, 1, 20), 3);
    std::int64_t step_at = 1000;
    const Signal late_step = [&](std::int64_t r) { return r >= step_at ? 1 : 0; };
    const auto states = stream.feed(9, late_step);
    // One display time (3 blocks) without a trigger, then a free-running frame every 3 blocks.
    EXPECT_EQ(states[1], TriggerState::Waiting);
    EXPECT_EQ(states[2], TriggerState::Auto);
    ASSERT_EQ(stream.published().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(stream.published()[i].trigger_record, -1);
        EXPECT_TRUE(consecutive(stream.published()[i], 30 * static_cast<std::int64_t>(i), 30));
    }
    // A trigger ends the free run.
    step_at = 95;
    stream.feed(4, late_step);
    ASSERT_EQ(stream.published().size(), 4u);
    EXPECT_EQ(stream.published()[3].trigger_record, 6);
    EXPECT_TRUE(consecutive(stream.published()[3], 95 - 6, 30));
}

TEST(TriggerEngine, WatchesSourceMinusReference) {
    TriggerSettings s = settings(TriggerMode::Normal, 3, 0, TriggerCondition::Outside);
    s.reference = 2;
    Stream stream(10, s, 1);
    // The source alone is far outside the band throughout; its difference leaves it at 23.
    stream.feed(
        4,
        [](std::int64_t r) { return static_cast<qint32>(1000000 + r * 100 + (r >= 23 ? 4 : 0)); },
        [](std::int64_t r) { return static_cast<qint32>(1000000 + r * 100); });
    ASSERT_EQ(stream.published().size(), 1u);
    EXPECT_TRUE(consecutive(stream.published()[0], 23, 10));
}

TEST(TriggerEngine, NoFrameSpansTwoConnections) {
    Stream stream(10, settings(TriggerMode::Normal, 1, 50), 2);
    const Signal pulses = [](std::int64_t r) { return r % 10 == 3 ? 1 : 0; };
    stream.feed(3, pulses);
    // Triggered at 13, frame 3 to 22; then triggered at 23, frame 13 to 32 in progress.
    ASSERT_EQ(stream.published().size(), 1u);
    EXPECT_EQ(stream.engine.state(), TriggerState::Capturing);
    // The capture in progress is dropped, and the new stream's first trigger at 3 lacks its
    // history: the trigger at 13 is the first with 10 records before it.
    stream.engine.begin_connection();
    stream.next = 0;
    stream.feed(2, pulses);
    EXPECT_EQ(stream.published().size(), 1u);
    stream.feed(1, pulses);
    ASSERT_EQ(stream.published().size(), 2u);
    EXPECT_TRUE(consecutive(stream.published()[1], 3, 20));
}

TEST(TriggerEngine, EmptySourceWaitsForever) {
    TriggerSettings s = settings(TriggerMode::Auto, 1, 0);
    s.source = -1;
    Stream stream(10, s, 1);
    const auto states = stream.feed(5, [](std::int64_t r) { return r % 2; });
    EXPECT_TRUE(stream.published().empty());
    EXPECT_EQ(states.back(), TriggerState::Waiting);
}

TEST(TriggerEngine, OffFreesTheHistory) {
    Stream stream(2000, settings(TriggerMode::Normal, 1, 0), 10);
    stream.feed(12, [](std::int64_t) { return 0; });
    // One display time and the block being searched, and no more.
    EXPECT_EQ(stream.engine.history_bytes(), 11u * 2000 * FIELDS * sizeof(qint32));
    stream.engine.configure(settings(TriggerMode::Off, 1, 0), 10);
    EXPECT_EQ(stream.engine.history_bytes(), 0u);
    EXPECT_EQ(stream.engine.state(), TriggerState::Off);
}

// The frame buffer with the trigger on: the whole record, every field, sample-exact.
TEST(PlotDataTrigger, PublishesTheTriggeredFrameOfEveryFieldThenFreeRunsWhenOff) {
    PlotData data(0.5);
    const int L = PlotData::SEGMENT_LENGTH;
    TriggerSettings s;
    s.mode = TriggerMode::Normal;
    s.source = data.parse_field_name(QStringLiteral("Метка времени"));
    s.level = 12345;
    s.position = 20;
    data.set_trigger(s);
    int block = 0;
    auto next_block = [&] {
        data.parse_new_block(make_test_block(data.num_fields_raw, block++), 1);
    };
    while (!data.get_data_ready() && block < 20) next_block();
    ASSERT_TRUE(data.get_data_ready());
    EXPECT_EQ(block, 11);  // the frame ends at record 12345 - 2000 + 10000 - 1, in block 10
    EXPECT_EQ(data.plot_trigger_record, 2000);
    const std::int64_t first = 12345 - 2000;
    for (const auto& [name, entry] : data.os_structure.fields_map) {
        const Series& series = data.data_plot[static_cast<std::size_t>(entry.index)];
        ASSERT_EQ(series.size(), 5 * L) << name.toStdString();
        for (int i = 0; i < series.size(); ++i) {
            const std::int64_t r = first + i;
            ASSERT_EQ(series[i],
                      field_value(test_word(static_cast<int>(r / L), r % L, entry.real_index),
                                  entry.mask))
                << name.toStdString() << " record " << i;
        }
    }
    data.set_data_ready(false);
    s.mode = TriggerMode::Off;
    data.set_trigger(s);
    for (int i = 0; i < 5; ++i) next_block();
    ASSERT_TRUE(data.get_data_ready());
    EXPECT_EQ(data.plot_trigger_record, -1);
    EXPECT_EQ(data.data_plot[0].size(), 5 * L);
}

}  // namespace

TEST(TriggerEngine, FillsThePreTriggerHistoryBeforeWaiting) {
    // 29 records before the trigger: the first two blocks cannot hold them, so the triggers in
    // them (a rise every 4 records) are passed over and the state says the history is filling.
    Stream stream(10, settings(TriggerMode::Normal, 1, 100), 3);
    EXPECT_EQ(stream.engine.state(), TriggerState::Filling);
    const Signal rises = [](std::int64_t r) { return r % 4 < 2 ? 1 : 0; };
    const auto states = stream.feed(6, rises);
    EXPECT_EQ(states[0], TriggerState::Filling);
    EXPECT_EQ(states[1], TriggerState::Filling);
    EXPECT_NE(states[2], TriggerState::Filling);
    ASSERT_FALSE(stream.published().empty());
    // The first trigger taken is the first rise with its 29 records of history: at 32.
    EXPECT_TRUE(consecutive(stream.published()[0], 32 - 29, 30));
    // A new connection holds no history again; with no history needed there is nothing to fill.
    stream.engine.begin_connection();
    EXPECT_EQ(stream.engine.state(), TriggerState::Filling);
    Stream no_history(10, settings(TriggerMode::Normal, 1, 0), 3);
    EXPECT_EQ(no_history.engine.state(), TriggerState::Waiting);
}
