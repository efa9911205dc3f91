#include "series_check.h"

#include <algorithm>

namespace {
bool constant(const int32_t* values, size_t n) {
    return std::all_of(values, values + n, [first = values[0]](int32_t v) { return v == first; });
}
}  // namespace

std::optional<std::string> series_problem(const int32_t* u, const int32_t* y, size_t n,
                                          int segment_length, bool require_output) {
    if (n < static_cast<size_t>(segment_length)) {
        return "Мало отсчётов: есть " + std::to_string(n) + ", для одного сегмента нужно " +
               std::to_string(segment_length);
    }
    if (constant(u, n)) return std::string("Расчёт невозможен: вход постоянен");
    if (require_output && y && constant(y, n))
        return std::string("Расчёт невозможен: выход постоянен");
    return std::nullopt;
}
