/*
 * Finds where a watched value, the source minus an optional reference, meets a level condition.
 * holds tests one step; find seeds the previous value and hands a condition-specific lambda to
 * scan, which walks samples in 64-bit arithmetic and returns the first index whose step from the
 * previous value qualifies. Passing previous in lets a crossing between two blocks be found.
 */
#include "trigger_search.h"

#include <cstdlib>

namespace TriggerSearch {

namespace {

// Negation is done in 64 bits, so a 32-bit value, a difference of two, or the most negative 32-bit
// level keeps its magnitude.
std::int64_t magnitude(std::int64_t v) {
    return v < 0 ? -v : v;
}

// The scan loops per condition, so the test inside is a single comparison pair.
template <typename Step>
std::optional<std::size_t> scan(const std::int32_t* source, const std::int32_t* reference,
                                std::size_t begin, std::size_t end, std::int64_t previous,
                                Step step) {
    if (reference) {
        for (std::size_t i = begin; i < end; ++i) {
            const std::int64_t v = std::int64_t{source[i]} - std::int64_t{reference[i]};
            // previous is updated only after the test, so each step compares sample i with the
            // sample before it.
            if (step(previous, v)) return i;
            previous = v;
        }
    } else {
        for (std::size_t i = begin; i < end; ++i) {
            const std::int64_t v = source[i];
            if (step(previous, v)) return i;
            previous = v;
        }
    }
    return std::nullopt;
}

}  // namespace

bool holds(TriggerCondition condition, std::int64_t previous, std::int64_t current,
           std::int64_t level) {
    switch (condition) {
        case TriggerCondition::Rising:
            return previous < level && current >= level;
        case TriggerCondition::Falling:
            return previous >= level && current < level;
        case TriggerCondition::Either:
            // True when exactly one side lies below the level; with level 0, both -1 to 0 and 0 to
            // -1 meet it.
            return (previous < level) != (current < level);
        case TriggerCondition::Outside: {
            const std::int64_t band = magnitude(level);
            return magnitude(previous) <= band && magnitude(current) > band;
        }
    }
    return false;
}

std::optional<std::size_t> find(TriggerCondition condition, std::int64_t level,
                                const std::int32_t* source, const std::int32_t* reference,
                                std::size_t begin, std::size_t end,
                                std::optional<std::int64_t> previous) {
    if (begin >= end) return std::nullopt;
    // Without a previous value, sample begin only seeds it and cannot trigger itself; a one-sample
    // range then returns nothing.
    if (!previous) {
        previous = watched(source, reference, begin);
        ++begin;
    }
    switch (condition) {
        case TriggerCondition::Rising:
            return scan(
                source, reference, begin, end, *previous,
                [level](std::int64_t p, std::int64_t v) { return p < level && v >= level; });
        case TriggerCondition::Falling:
            return scan(
                source, reference, begin, end, *previous,
                [level](std::int64_t p, std::int64_t v) { return p >= level && v < level; });
        case TriggerCondition::Either:
            return scan(
                source, reference, begin, end, *previous,
                [level](std::int64_t p, std::int64_t v) { return (p < level) != (v < level); });
        case TriggerCondition::Outside: {
            // Level -5 gives band 5: a step from 5 to -6 triggers, as does one from 5 to 6.
            const std::int64_t band = magnitude(level);
            return scan(source, reference, begin, end, *previous,
                        [band](std::int64_t p, std::int64_t v) {
                            return magnitude(p) <= band && magnitude(v) > band;
                        });
        }
    }
    return std::nullopt;
}

}  // namespace TriggerSearch
