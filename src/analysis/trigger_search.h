#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// What a trigger waits for in the watched value v against the level L.
enum class TriggerCondition {
    Rising,   // previous v < L, this v >= L
    Falling,  // previous v >= L, this v < L
    Either,   // rising or falling
    Outside,  // previous |v| <= |L|, this |v| > |L|
};

// The condition search on one series: pure, 64-bit throughout, so a difference of two 32-bit
// fields and the magnitude of the most negative 32-bit level never overflow.
namespace TriggerSearch {

// Whether the step from `previous` to `current` meets the condition at `level`.
bool holds(TriggerCondition condition, std::int64_t previous, std::int64_t current,
           std::int64_t level);

// The watched value of sample i: source minus reference, or the source alone without one.
inline std::int64_t watched(const std::int32_t* source, const std::int32_t* reference,
                            std::size_t i) {
    return reference ? std::int64_t{source[i]} - std::int64_t{reference[i]}
                     : std::int64_t{source[i]};
}

// First sample i in [begin, end) of the series where the condition holds between the sample
// before and sample i, or nullopt. The sample before `begin` is `previous` (it may come from the
// block before); without it, sample `begin` only serves as the previous one of the next.
// `reference` may be null.
std::optional<std::size_t> find(TriggerCondition condition, std::int64_t level,
                                const std::int32_t* source, const std::int32_t* reference,
                                std::size_t begin, std::size_t end,
                                std::optional<std::int64_t> previous);

}  // namespace TriggerSearch
