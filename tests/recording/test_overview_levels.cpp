#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "overview_levels.h"

namespace {

// Min/max of every run of `length` samples, the last run possibly short.
std::vector<qint32> runs_of(const std::vector<qint32>& samples, int length) {
    std::vector<qint32> rows;
    for (size_t start = 0; start < samples.size(); start += static_cast<size_t>(length)) {
        const auto end = std::min(samples.size(), start + static_cast<size_t>(length));
        const auto [low, high] =
            std::minmax_element(samples.begin() + static_cast<std::ptrdiff_t>(start),
                                samples.begin() + static_cast<std::ptrdiff_t>(end));
        rows.push_back(*low);
        rows.push_back(*high);
    }
    return rows;
}

struct Case {
    size_t samples;
    size_t piece;  // samples handed over per call
};

class OverviewLevelsTest : public ::testing::TestWithParam<Case> {};

// Every level equals the min/max of its runs of samples, whatever the pieces the samples come
// in; one-sample spikes up and down must show at every level.
TEST_P(OverviewLevelsTest, RowsAreMinAndMaxOfEveryRun) {
    const Case c = GetParam();
    std::vector<qint32> samples(c.samples);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<qint32>((i * 2654435761u) % 1000) - 500;
    for (size_t i = 37; i < samples.size(); i += 7919)
        samples[i] = (i % 2) ? 2147483647 : -2147483647 - 1;

    OverviewLevels levels;
    std::array<std::vector<qint32>, OverviewLevels::LEVELS> taken;
    for (size_t start = 0; start < samples.size(); start += c.piece) {
        levels.add(samples.data() + start, std::min(c.piece, samples.size() - start));
        // Rows are taken as they come, as the file does.
        for (int level = 0; level < OverviewLevels::LEVELS; ++level) {
            auto& rows = levels.rows(level);
            taken[static_cast<size_t>(level)].insert(taken[static_cast<size_t>(level)].end(),
                                                     rows.begin(), rows.end());
            rows.clear();
        }
    }
    levels.finish();
    for (int level = 0; level < OverviewLevels::LEVELS; ++level) {
        auto& all = taken[static_cast<size_t>(level)];
        all.insert(all.end(), levels.rows(level).begin(), levels.rows(level).end());
        const int length = OverviewLevels::LENGTHS[static_cast<size_t>(level)];
        EXPECT_EQ(all, runs_of(samples, length)) << "level " << length;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, OverviewLevelsTest,
    ::testing::Values(Case{1, 1}, Case{63, 10}, Case{64, 64}, Case{65, 2000},
                      Case{4096 * 8, 2000},             // the fourth level's first run, whole
                      Case{262144 + 64 * 3 + 5, 2000},  // every level whole once, then parts
                      Case{262144 * 2 + 1, 20000}, Case{100003, 777}));

TEST(OverviewLevels, NothingAddedGivesNoRows) {
    OverviewLevels levels;
    levels.finish();
    for (int level = 0; level < OverviewLevels::LEVELS; ++level)
        EXPECT_TRUE(levels.rows(level).empty());
}

}  // namespace
