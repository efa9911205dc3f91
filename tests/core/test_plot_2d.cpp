/*
 * Checks the 2D capture held in PlotData's plot_2d. It covers which eight fields the two chosen
 * axes map to, and how start, pause and stop decide which parsed blocks are added to data_2d and
 * to the time base. It also checks how calc_max_pos_error compares the captured series. The
 * fixture picks axes 1 and 2 and then feeds numbered test blocks through
 * PlotData::parse_new_block, so each captured sample can be checked against test_word of its
 * block, its sample and a raw field index. The helpers return assertion results that name the
 * first mismatch.
 */
#include <gtest/gtest.h>

#include <QMutexLocker>

#include "block_builder.h"
#include "plot_data.h"

namespace {

// Samples per block. The time checks pin it to 2000: the last time of one block, (L - 1) × 50 us,
// must be 0.09995 s.
constexpr int L = PlotData::SEGMENT_LENGTH;

class Capture : public ::testing::Test {
protected:
    // Both axes are set before every test, so the first check of fields_2d sees the mapping of
    // axes 1 and 2.
    Capture() {
        capture.change_2d_x_axis(1);
        capture.change_2d_y_axis(2);
    }

    void feed(int count) {
        for (int i = 0; i < count; ++i) {
            data.parse_new_block(make_test_block(data.num_fields_raw, next_block++));
        }
    }

    // Series s of the capture holds the field of raw index `raw` for blocks first..first+count-1.
    ::testing::AssertionResult holds(int s, int raw, int first, int count) {
        const Series& series = capture.data_2d[static_cast<size_t>(s)];
        if (series.size() != count * L) {
            return ::testing::AssertionFailure() << "series " << s << " holds " << series.size();
        }
        for (int j = 0; j < count * L; ++j) {
            // Sample j belongs to block first + j / L at position j % L. With L = 2000, j = 2001
            // is sample 1 of block first + 1. A negative raw index marks an absent field, whose
            // series must hold zeros.
            const qint32 expected = raw < 0 ? 0 : test_word(first + j / L, j % L, raw);
            if (series[j] != expected) {
                return ::testing::AssertionFailure() << "series " << s << " sample " << j;
            }
        }
        return ::testing::AssertionSuccess();
    }

    // The time base has `count` blocks and runs on from 0 in steps of 50 us.
    ::testing::AssertionResult times_run(int count) {
        if (capture.time_arr.size() != count * L) {
            return ::testing::AssertionFailure() << "time base holds " << capture.time_arr.size();
        }
        for (int k = 0; k < count * L; ++k) {
            // The tolerance absorbs rounding in the stored times. For example, k = 1999 must give
            // 0.09995 s.
            if (std::abs(capture.time_arr[k] - k * 0.00005) > 1e-12) {
                return ::testing::AssertionFailure()
                       << "time " << k << " is " << capture.time_arr[k];
            }
        }
        return ::testing::AssertionSuccess();
    }

    PlotData data{0.5};
    // The capture is a reference into data, so blocks parsed by data reach it directly.
    Plot2D& capture = data.plot_2d;
    int next_block = 0;
};

TEST_F(Capture, AxisFieldsAndAbsentFieldsOfAxes9And10) {
    // The order is that of the captured series. The raw indices that FirstBlockAfterStart reads,
    // {1, 70, 2, 71, 9, 73, 10, 74}, differ from these numbers, so fields_2d holds numbers of
    // another index space than the raw words.
    EXPECT_EQ(capture.fields_2d, (std::array<int, 8>{1, 171, 2, 172, 9, 174, 10, 175}));
    capture.change_2d_x_axis(9);
    capture.change_2d_y_axis(10);
    EXPECT_EQ(capture.axis_x_2d, 9);
    EXPECT_EQ(capture.axis_y_2d, 10);
    // For axes 9 and 10 the even entries become -1, an absent field, while the odd entries still
    // name fields.
    EXPECT_EQ(capture.fields_2d, (std::array<int, 8>{-1, 195, -1, 196, -1, 198, -1, 199}));
}

TEST_F(Capture, FirstBlockAfterStart) {
    feed(1);
    // A block parsed before start is not captured at all.
    EXPECT_TRUE(capture.data_2d[0].isEmpty()) << "captured while idle";
    capture.start();
    feed(1);
    // The first captured block after start, block 1, starts the time base at 0.
    EXPECT_TRUE(times_run(1));
    EXPECT_DOUBLE_EQ(capture.time_arr.last(), 0.09995);
    const int raws[8] = {1, 70, 2, 71, 9, 73, 10, 74};
    for (int s = 0; s < 8; ++s) EXPECT_TRUE(holds(s, raws[s], 1, 1));
}

TEST_F(Capture, PauseThenStartAppendsWithContinuingTimes) {
    capture.start();
    feed(3);
    capture.pause();
    feed(2);
    EXPECT_TRUE(holds(0, 1, 0, 3)) << "captured while paused";
    capture.start();
    const int resumed = next_block;
    feed(1);
    EXPECT_TRUE(times_run(4));
    // The resumed block goes on from where the capture stopped: 3 × 2000 × 50 us = 0.3 s. The two
    // blocks skipped while paused add no time.
    EXPECT_DOUBLE_EQ(capture.time_arr[3 * L], 0.3);
    EXPECT_NEAR(capture.time_arr.last(), 0.39995, 1e-12);
    for (int s = 0; s < 8; ++s) ASSERT_EQ(capture.data_2d[static_cast<size_t>(s)].size(), 4 * L);
    // Blocks 3 and 4 arrived while paused: the fourth captured block is the one after them.
    for (int j = 0; j < L; ++j) {
        ASSERT_EQ(capture.data_2d[0][3 * L + j], test_word(resumed, j, 1)) << j;
        ASSERT_EQ(capture.data_2d[5][3 * L + j], test_word(resumed, j, 73)) << j;
    }
}

TEST_F(Capture, StopThenStartRestarts) {
    capture.start();
    feed(3);
    // After stop, parsed blocks leave the kept capture alone until the next start.
    capture.stop();
    feed(1);
    EXPECT_TRUE(holds(0, 1, 0, 3)) << "the kept capture changed while stopped";
    capture.start();
    const int restarted = next_block;
    feed(1);
    EXPECT_TRUE(times_run(1));
    for (int s = 0; s < 8; ++s) EXPECT_EQ(capture.data_2d[static_cast<size_t>(s)].size(), L);
    // After the restart, series 4 holds only the block that followed the restart, and the time
    // base has begun again.
    EXPECT_TRUE(holds(4, 9, restarted, 1));
}

TEST_F(Capture, StartStopWithoutBlocksKeepsCapture) {
    capture.start();
    feed(2);
    capture.stop();
    // A start and stop with no block between them keeps the old capture. The capture is therefore
    // cleared by the first block after start, not by start itself.
    capture.start();
    capture.stop();
    EXPECT_TRUE(holds(0, 1, 0, 2));
    EXPECT_TRUE(times_run(2));
}

TEST_F(Capture, AxisChangeAfterStopTakesEffectOnRestart) {
    capture.start();
    feed(1);
    capture.stop();
    capture.change_2d_x_axis(3);
    // fields_2d follows the new X axis at once (field 17 for axis 3), while the stored series 0
    // keeps axis 1's data until the restart.
    EXPECT_EQ(capture.fields_2d[0], 17);
    EXPECT_TRUE(holds(0, 1, 0, 1));
    capture.start();
    feed(1);
    EXPECT_TRUE(holds(0, 17, 1, 1));
    // Series 1 moves with the X axis as well, from raw 70 to raw 76.
    EXPECT_TRUE(holds(1, 76, 1, 1));
}

TEST_F(Capture, Axis9CapturesZerosAndItsErrorIsTheLargestReference) {
    capture.change_2d_x_axis(9);
    capture.start();
    feed(2);
    // With X on axis 9, series 0 and 2 have no field and capture zeros, while series 1 and 3 hold
    // raws 94 and 95.
    EXPECT_TRUE(holds(0, -1, 0, 2));
    EXPECT_TRUE(holds(2, -1, 0, 2));
    EXPECT_TRUE(holds(1, 94, 0, 2));
    EXPECT_TRUE(holds(3, 95, 0, 2));
    qint64 largest = 0;
    // With the other side all zero, the largest error equals the largest absolute reference.
    // Widening to qint64 keeps std::abs of the lowest qint32 from overflowing.
    for (qint32 v : capture.data_2d[1]) largest = std::max(largest, std::abs(qint64{v}));
    // calc_max_pos_error is called with data.mutex held, as in every call in these tests.
    QMutexLocker locker(&data.mutex);
    EXPECT_EQ(capture.calc_max_pos_error().first, largest);
}

TEST_F(Capture, PositionErrorIn64Bits) {
    {
        QMutexLocker locker(&data.mutex);
        // An empty capture gives {0, 0}.
        EXPECT_EQ(capture.calc_max_pos_error(), (std::pair<qint64, qint64>{0, 0}));
    }
    capture.start();
    data.parse_new_block(make_block(data.num_fields_raw, [](int s, int k) -> qint32 {
        if (s == 7 && k == 1) return std::numeric_limits<qint32>::max();   // X actual
        if (s == 7 && k == 70) return std::numeric_limits<qint32>::min();  // X reference
        if (k == 9) return -5;                                             // Y actual
        if (k == 73) return s == 3 ? 20 : 0;                               // Y reference
        return 0;
    }));
    QMutexLocker locker(&data.mutex);
    // Only sample 7 differs on the X pair, and the difference INT32_MAX − INT32_MIN = 4294967295
    // needs 64 bits. On the second pair, only sample 3 differs: −5 − 20 gives 25. That value comes
    // from the raw 9 and 73 words, because the raw 2 and 71 words are zero.
    EXPECT_EQ(capture.calc_max_pos_error(), (std::pair<qint64, qint64>{4294967295LL, 25}));
}

TEST_F(Capture, UnequalLengthsCompareTheCommonPart) {
    capture.data_2d[0] = Series{10, 0, 1000};
    capture.data_2d[1] = Series{0, 3};
    QMutexLocker locker(&data.mutex);
    // Only the two common samples are compared: |10 − 0| = 10 and |0 − 3| = 3. The 1000 has no
    // partner and is ignored.
    EXPECT_EQ(capture.calc_max_pos_error().first, 10);
}

}  // namespace
