/*
 * Checks TriggerSearch::find against a table of cases and then checks it against the single-step
 * rule TriggerSearch::holds. Each case gives a condition and a level, source samples, an optional
 * reference, an optional sample from before the range, and a start index. It also gives the index
 * of the first sample that should fire, or none. Cases with a reference expect the condition to
 * apply to source minus reference taken in 64 bits, so differences beyond the 32-bit range still
 * compare correctly.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "trigger_search.h"

namespace {

using C = TriggerCondition;
// The 32-bit limits let cases probe levels and differences whose magnitude or sign does not fit a
// 32-bit sample.
constexpr std::int32_t MIN32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t MAX32 = std::numeric_limits<std::int32_t>::max();

// One table row; the `what` text is printed when the row fails, to name it.
struct Case {
    const char* what;
    C condition;
    std::int64_t level;
    std::vector<std::int32_t> source;
    // An empty reference is passed as a null pointer, so the condition is tested on the source
    // values alone.
    std::vector<std::int32_t> reference;  // empty: none
    // The sample just before `begin`; with nullopt the first searched sample has nothing to
    // compare against and cannot fire.
    std::optional<std::int64_t> previous;
    // Index where the search starts; it always ends at source.size().
    std::size_t begin;
    // nullopt means no sample in [begin, end) fires.
    std::optional<std::size_t> expected;
};

class Find : public ::testing::TestWithParam<Case> {};

TEST_P(Find, FirstSampleWhereTheConditionHolds) {
    const Case& c = GetParam();
    // The end index is the full source length, so `begin` alone narrows the range; begin == size
    // gives an empty range.
    const auto found = TriggerSearch::find(c.condition, c.level, c.source.data(),
                                           c.reference.empty() ? nullptr : c.reference.data(),
                                           c.begin, c.source.size(), c.previous);
    EXPECT_EQ(found, c.expected) << c.what;
}

// The rows fix the edge rules: a rise fires when the previous value is below the level and the
// current one is at or above it ({4, 5} at level 5 fires at 1, {5, 6, 7} never). A fall fires on
// going strictly below ({9, 5} never, {9, 5, 4} at 2). Outside fires on leaving the band |v| <=
// |L|, so 10 stays inside at level 10 and 11 fires. With a reference, {0, 1} minus {0, MIN32}
// gives 1 + 2^31 at index 1, just beyond |MIN32| = 2^31, which no lone 32-bit sample can pass.
const Case CASES[] = {
    {"rising in the middle", C::Rising, 5, {0, 4, 5, 6}, {}, std::nullopt, 0, 2},
    {"rising exactly at the level counts", C::Rising, 5, {4, 5}, {}, std::nullopt, 0, 1},
    {"starting at the level is no rise",
     C::Rising,
     5,
     {5, 6, 7},
     {},
     std::nullopt,
     0,
     std::nullopt},
    {"rise at the first sample from the block before", C::Rising, 5, {9, 0}, {}, 4, 0, 0},
    {"no previous: the first sample cannot fire", C::Rising, 5, {9, 0, 9}, {}, std::nullopt, 0, 2},
    {"rise at the last sample", C::Rising, 5, {0, 0, 0, 5}, {}, std::nullopt, 0, 3},
    {"search starts at begin", C::Rising, 5, {0, 9, 0, 9}, {}, std::nullopt, 2, 3},
    {"begin with the sample before as previous", C::Rising, 5, {0, 9, 0, 9}, {}, 0, 1, 1},
    {"falling below the level", C::Falling, 5, {9, 5, 4}, {}, std::nullopt, 0, 2},
    {"falling at the first sample", C::Falling, 5, {4}, {}, 5, 0, 0},
    {"reaching the level is no fall", C::Falling, 5, {9, 5}, {}, std::nullopt, 0, std::nullopt},
    {"either: a fall first", C::Either, 0, {3, -1, 2}, {}, std::nullopt, 0, 1},
    {"either: a rise first", C::Either, 0, {-3, 0, -2}, {}, std::nullopt, 0, 1},
    {"outside: above +|L|", C::Outside, 10, {0, 10, 11}, {}, std::nullopt, 0, 2},
    {"outside: below -|L|", C::Outside, 10, {0, -10, -11}, {}, std::nullopt, 0, 2},
    {"outside: negative level means the same band",
     C::Outside,
     -10,
     {0, -11},
     {},
     std::nullopt,
     0,
     1},
    {"outside: staying outside does not fire again",
     C::Outside,
     10,
     {20, -20, 30},
     {},
     std::nullopt,
     0,
     std::nullopt},
    {"bit at level 1", C::Rising, 1, {0, 0, 1, 1}, {}, std::nullopt, 0, 2},
    {"bit at level 0 never rises", C::Rising, 0, {0, 1, 0, 1}, {}, std::nullopt, 0, std::nullopt},
    {"bit at level 0 falls through", C::Falling, 0, {1, 1, 0}, {}, std::nullopt, 0, std::nullopt},
    {"bit at level 1 falls", C::Falling, 1, {1, 1, 0}, {}, std::nullopt, 0, 2},
    {"rise to the largest level", C::Rising, MAX32, {0, MAX32 - 1, MAX32}, {}, std::nullopt, 0, 2},
    {"fall below the smallest level never",
     C::Falling,
     MIN32,
     {0, MIN32, MAX32},
     {},
     std::nullopt,
     0,
     std::nullopt},
    {"rise from the smallest value",
     C::Rising,
     MIN32 + 1,
     {MIN32, MIN32 + 1},
     {},
     std::nullopt,
     0,
     1},
    {"outside |INT32_MIN| never within 32 bits",
     C::Outside,
     MIN32,
     {0, MIN32, MAX32},
     {},
     std::nullopt,
     0,
     std::nullopt},
    {"outside |INT32_MIN| by a difference",
     C::Outside,
     MIN32,
     {0, 1},
     {0, MIN32},
     std::nullopt,
     0,
     1},
    {"difference without overflow",
     C::Rising,
     std::int64_t{MAX32} + 1,
     {0, MAX32},
     {0, -1},
     std::nullopt,
     0,
     1},
    {"difference crossing downwards", C::Falling, -100, {0, MIN32}, {0, MAX32}, std::nullopt, 0, 1},
    {"following error grows outside the band",
     C::Outside,
     50,
     {100, 140, 200},
     {100, 100, 100},
     std::nullopt,
     0,
     2},
    {"empty range", C::Rising, 5, {0, 9}, {}, 0, 2, std::nullopt},
};

// Each row of CASES becomes its own test instance under the prefix Table.
INSTANTIATE_TEST_SUITE_P(Table, Find, ::testing::ValuesIn(CASES));

// A two-sample search with no previous value can fire only at index 1, so it finds something
// exactly when holds(c, a, b, level) is true for previous a and current b.
TEST(Holds, AgreesWithTheScanAtEveryStep) {
    // The single-step rule and the scan must never disagree, for every condition around levels
    // at and near the 32-bit limits.
    const std::int32_t values[] = {MIN32, MIN32 + 1, -2, -1, 0, 1, 2, MAX32 - 1, MAX32};
    // The level list includes MAX32 + 1, which no 32-bit sample can reach, and MIN32, whose
    // magnitude does not fit in 32 bits.
    const std::int64_t levels[] = {MIN32, -1, 0, 1, MAX32, std::int64_t{MAX32} + 1};
    // Covers every condition the table uses, crossed with every level and every ordered pair of
    // values, 4 * 6 * 9 * 9 combinations in all.
    for (C c : {C::Rising, C::Falling, C::Either, C::Outside}) {
        for (std::int64_t level : levels) {
            for (std::int32_t a : values) {
                for (std::int32_t b : values) {
                    const std::int32_t pair[] = {a, b};
                    const auto found =
                        TriggerSearch::find(c, level, pair, nullptr, 0, 2, std::nullopt);
                    EXPECT_EQ(found.has_value(), TriggerSearch::holds(c, a, b, level))
                        << static_cast<int>(c) << " " << level << " " << a << " " << b;
                }
            }
        }
    }
}

}  // namespace
