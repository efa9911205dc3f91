/*
 * Checks how PlotData cuts parsed blocks into frames of num_blocks_to_show blocks. Blocks gather
 * in data_in_progress; when a frame is complete it becomes data_plot and the data-ready flag
 * rises. The Frames fixture feeds numbered test blocks and clears the flag after each one it sees,
 * so its result lists the blocks at which frames were published. holds_blocks checks every field
 * of the field map against field_value of the raw word and the entry's mask. Display time, auto
 * redraw and connection numbers decide when a frame starts afresh or is held back.
 */
#include <gtest/gtest.h>

#include "block_builder.h"
#include "field_value.h"
#include "plot_data.h"

namespace {

// Samples per block, 2000, which makes one block 0.1 s at 50 us per sample.
constexpr int L = PlotData::SEGMENT_LENGTH;

// Whether every field of `frame` holds exactly the values of blocks first..first+count-1.
::testing::AssertionResult holds_blocks(const PlotData& data, const std::vector<Series>& frame,
                                        int first, int count) {
    for (const auto& [name, entry] : data.os_structure.fields_map) {
        // entry.index picks the parsed series, while real_index picks the raw word it comes from
        // and mask the part of that word that is kept.
        const Series& series = frame[static_cast<size_t>(entry.index)];
        if (series.size() != count * L) {
            return ::testing::AssertionFailure()
                   << name.toStdString() << " holds " << series.size() << " values";
        }
        for (int b = 0; b < count; ++b) {
            for (int s = 0; s < L; ++s) {
                const qint32 expected =
                    field_value(test_word(first + b, s, entry.real_index), entry.mask);
                if (series[b * L + s] != expected) {
                    return ::testing::AssertionFailure()
                           << name.toStdString() << " block " << first + b << " sample " << s;
                }
            }
        }
    }
    return ::testing::AssertionSuccess();
}

class Frames : public ::testing::Test {
protected:
    // Parses stream blocks next_block, next_block + 1, ...; returns in which of them the frame
    // was published (data ready), clearing the flag after each.
    std::vector<int> feed(PlotData& data, int count) {
        std::vector<int> published;
        for (int i = 0; i < count; ++i) {
            data.parse_new_block(make_test_block(data.num_fields_raw, next_block));
            // The flag is checked after every block, so a completed frame is credited to the very
            // block that completed it.
            if (data.get_data_ready()) {
                published.push_back(next_block);
                data.set_data_ready(false);
            }
            ++next_block;
        }
        return published;
    }
    int next_block = 0;
};

TEST(FrameSize, RoundsToNearestBlock) {
    // Each block is 0.1 s and the count is the nearest whole. For example, 0.14 gives 1.4, so 1;
    // 0.16 gives 1.6, so 2; 0.04 gives 0.
    const std::pair<double, int> cases[] = {{0.1, 1},  {0.3, 3},  {0.5, 5}, {0.6, 6},  {0.7, 7},
                                            {1.0, 10}, {0.04, 0}, {0.0, 0}, {0.14, 1}, {0.16, 2}};
    for (const auto& [time, n] : cases) EXPECT_EQ(PlotData::blocks_for_time(time), n) << time;
}

TEST(PlotDataConstruction, CountsAndEmptySeries) {
    PlotData data;
    EXPECT_EQ(data.num_fields_raw, 104);
    EXPECT_EQ(data.num_fields, 205);
    // Equals the 104 raw fields × 2000 samples.
    EXPECT_EQ(data.block_size, 208000);
    // The default display time gives five blocks per frame.
    EXPECT_EQ(data.num_blocks_to_show, 5);
    EXPECT_TRUE(data.auto_redraw);
    EXPECT_FALSE(data.get_data_ready());
    // block_zero is one block's length of zeros.
    EXPECT_EQ(data.plot_2d.block_zero, Series(L, 0));
    for (int i = 0; i < data.num_fields; ++i) {
        EXPECT_TRUE(data.data_plot[static_cast<size_t>(i)].isEmpty());
        EXPECT_TRUE(data.data_in_progress[static_cast<size_t>(i)].isEmpty());
    }
}

TEST_F(Frames, FiveBlocksPerFrameAndPublishedFrameIsASnapshot) {
    PlotData data(0.5);
    EXPECT_EQ(feed(data, 4), std::vector<int>{});
    EXPECT_TRUE(data.data_plot[0].isEmpty());
    // The fifth block, block 4, completes and publishes the first frame.
    EXPECT_EQ(feed(data, 1), std::vector<int>{4});
    EXPECT_TRUE(holds_blocks(data, data.data_plot, 0, 5));

    // Copied as a reader would hold it. Field 0 of the test blocks runs 0, 1, 2, … through the
    // stream, so the copy must read j at position j.
    const Series published_time = data.data_plot[0];
    EXPECT_EQ(feed(data, 4), std::vector<int>{});
    // Four of the five blocks of the next frame are gathered, while data_plot still shows blocks 0
    // to 4.
    EXPECT_EQ(data.current_num_blocks, 4);
    EXPECT_TRUE(holds_blocks(data, data.data_plot, 0, 5)) << "later blocks changed the frame";
    EXPECT_TRUE(holds_blocks(data, data.data_in_progress, 5, 4));
    EXPECT_EQ(published_time[0], 0);
    EXPECT_EQ(feed(data, 1), std::vector<int>{9});
    EXPECT_TRUE(holds_blocks(data, data.data_plot, 5, 5));
    EXPECT_EQ(published_time.size(), 5 * L);
    EXPECT_EQ(published_time[5 * L - 1], 5 * L - 1) << "a reader's copy changed";
    // Frame 3 would reuse frame 1's buffer, but a reader still holds it.
    EXPECT_EQ(feed(data, 5), std::vector<int>{14});
    EXPECT_TRUE(holds_blocks(data, data.data_plot, 10, 5));
    for (int j = 0; j < 5 * L; ++j) ASSERT_EQ(published_time[j], j) << "a reader's copy changed";
}

TEST_F(Frames, OneAndThreeBlocksPerFrame) {
    PlotData one(0.1);
    // With one block per frame, each block publishes by itself and data_plot holds only the
    // latest.
    EXPECT_EQ(feed(one, 3), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(holds_blocks(one, one.data_plot, 2, 1));

    // Block numbering starts again for the second PlotData.
    next_block = 0;
    PlotData three(0.3);
    // At three blocks per frame, frames end at blocks 2 and 5, and block 6 begins the third.
    EXPECT_EQ(feed(three, 7), (std::vector<int>{2, 5}));
    EXPECT_TRUE(holds_blocks(three, three.data_plot, 3, 3));
    EXPECT_TRUE(holds_blocks(three, three.data_in_progress, 6, 1));
}

TEST_F(Frames, ZeroBlocksNeverPublishes) {
    PlotData data(0.04);
    EXPECT_EQ(data.num_blocks_to_show, 0);
    EXPECT_EQ(feed(data, 3), std::vector<int>{});
    EXPECT_TRUE(data.data_plot[0].isEmpty());
    // With N = 0 no frame ever completes, yet each block starts the in-progress data afresh, so
    // after three blocks it holds only block 2.
    EXPECT_TRUE(holds_blocks(data, data.data_in_progress, 2, 1));
}

TEST_F(Frames, AutoRedrawOffKeepsLastFrameUntilSwitchedOn) {
    PlotData data(0.2);
    EXPECT_EQ(feed(data, 2), std::vector<int>{1});
    data.set_auto_redraw(false);
    // While auto redraw is off, frames still close every two blocks (2 and 3, then 4 and 5)
    // without being published, so block 6 starts a new one.
    EXPECT_EQ(feed(data, 5), std::vector<int>{});
    EXPECT_TRUE(holds_blocks(data, data.data_plot, 0, 2));
    EXPECT_TRUE(holds_blocks(data, data.data_in_progress, 6, 1));
    // Block 6 arrived while off; the frame of blocks 6 and 7 completes after switching on.
    data.set_auto_redraw(true);
    EXPECT_EQ(feed(data, 1), std::vector<int>{7});
    EXPECT_TRUE(holds_blocks(data, data.data_plot, 6, 2));
}

TEST_F(Frames, DisplayTimeChangeWithAutoRedrawOnEmptiesEverything) {
    PlotData data(0.2);
    // The frame of blocks 0 and 1 is published and cleared by feed, which leaves block 2 in
    // progress.
    feed(data, 3);
    data.parse_new_block(make_test_block(data.num_fields_raw, next_block++));
    ASSERT_TRUE(data.get_data_ready());
    // With auto redraw on, a new display time drops the frame on screen, the frame in progress and
    // the ready flag.
    data.change_time_to_show(0.3);
    EXPECT_EQ(data.num_blocks_to_show, 3);
    EXPECT_EQ(data.current_num_blocks, 0);
    EXPECT_FALSE(data.get_data_ready());
    for (int i = 0; i < data.num_fields; ++i) {
        EXPECT_TRUE(data.data_plot[static_cast<size_t>(i)].isEmpty());
        EXPECT_TRUE(data.data_in_progress[static_cast<size_t>(i)].isEmpty());
    }
    const int first = next_block;
    EXPECT_EQ(feed(data, 3), std::vector<int>{first + 2});
    EXPECT_TRUE(holds_blocks(data, data.data_plot, first, 3));
}

TEST_F(Frames, DisplayTimeChangeWithAutoRedrawOffKeepsFrameInProgress) {
    PlotData data(0.5);
    data.set_auto_redraw(false);
    feed(data, 3);
    // With auto redraw off, the count and the gathered blocks stay, even though the new N of 2 is
    // already below the count of 3.
    data.change_time_to_show(0.2);
    EXPECT_EQ(data.num_blocks_to_show, 2);
    EXPECT_EQ(data.current_num_blocks, 3);
    EXPECT_TRUE(holds_blocks(data, data.data_in_progress, 0, 3));
    // The count already exceeds the new N: the next block starts a new frame.
    data.set_auto_redraw(true);
    // Block 3 starts a fresh frame because the count had reached N, and block 4 completes it.
    EXPECT_EQ(feed(data, 2), std::vector<int>{4});
    EXPECT_TRUE(holds_blocks(data, data.data_plot, 3, 2));
}

TEST_F(Frames, GrowingFrameAfterPublishLeavesPublishedFrameIntact) {
    // With auto redraw off a longer display time lets the published buffer be appended to.
    PlotData data(0.1);
    feed(data, 1);
    data.set_auto_redraw(false);
    data.change_time_to_show(0.3);
    data.set_auto_redraw(true);
    // Block 0, already published as a one-block frame, stays the first block of the three-block
    // frame that completes at block 2.
    EXPECT_EQ(feed(data, 2), std::vector<int>{2});
    EXPECT_TRUE(holds_blocks(data, data.data_plot, 0, 3));
}

// A frame never spans two connections: the first block of a new one starts the frame afresh,
// and the frame on screen stays until the next complete one.
TEST(PlotDataConnections, NewConnectionStartsTheFrameAfresh) {
    PlotData data(0.3);  // three blocks per frame
    // The second argument of parse_new_block is the connection number the block arrived on.
    const auto parse = [&](int block, std::uint64_t connection) {
        data.parse_new_block(make_test_block(data.num_fields_raw, block), connection);
    };
    for (int b = 0; b < 3; ++b) parse(b, 7);
    ASSERT_TRUE(data.get_data_ready());
    data.set_data_ready(false);
    parse(3, 7);
    parse(4, 7);
    // Connection 8 comes: blocks 3 and 4 of connection 7 never make a frame.
    parse(10, 8);
    parse(11, 8);
    EXPECT_FALSE(data.get_data_ready());
    EXPECT_TRUE(holds_blocks(data, data.data_plot, 0, 3));
    parse(12, 8);
    ASSERT_TRUE(data.get_data_ready());
    EXPECT_TRUE(holds_blocks(data, data.data_plot, 10, 3));
    // Blocks without a connection number continue the stream of the block before.
    data.set_data_ready(false);
    // Number 0 continues the previous stream. Blocks 13 (none), 14 (8, the same as before) and 15
    // (none) make one frame, because block 12 had just completed the previous one.
    parse(13, 0);
    parse(14, 8);
    parse(15, 0);
    ASSERT_TRUE(data.get_data_ready());
    EXPECT_TRUE(holds_blocks(data, data.data_plot, 13, 3));
}

TEST(PlotDataParse, BitFieldsAreZeroOrOne) {
    PlotData data(0.1);
    data.parse_new_block(make_block(
        data.num_fields_raw, [](int s, int) { return s % 2 ? qint32(-1) : qint32(0x80000000u); }));
    const Series& din_8_module_1 = data.data_plot[105];
    const Series& din_0_servo = data.data_plot[74];
    const Series& whole = data.data_plot[1];
    for (int s = 0; s < 4; ++s) {
        // This field is 1 in both words, so its bit is the top one. It reads 1, not the bit's own
        // value.
        EXPECT_EQ(din_8_module_1[s], 1);
        // This field's bit is set only in the all-ones words.
        EXPECT_EQ(din_0_servo[s], s % 2);
        // Field 1 keeps the whole word.
        EXPECT_EQ(whole[s], s % 2 ? -1 : std::numeric_limits<qint32>::min());
    }
}

TEST(PlotDataParse, WrongBlockSizeIsIgnored) {
    PlotData data(0.1);
    // 100 bytes is not block_size, so the block is dropped without being counted.
    data.parse_new_block(QByteArray(100, '\0'));
    EXPECT_FALSE(data.get_data_ready());
    EXPECT_EQ(data.current_num_blocks, 0);
}

}  // namespace
