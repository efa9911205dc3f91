/*
 * Decides whether an input and an optional output series can be analysed, returning the
 * user-facing reason when they cannot. The double overload first refuses samples that are not
 * finite; both overloads then share one template that tests the length, then the input's
 * constancy, then the output's, so the first failing test supplies the message.
 */
#include "series_check.h"

#include <algorithm>
#include <cmath>

namespace {
template <typename T>
bool constant(const T* values, size_t n) {
    // The first value is read before the scan, so at least one value is needed.
    return std::all_of(values, values + n, [first = values[0]](T v) { return v == first; });
}

bool all_finite(const double* values, size_t n) {
    return std::all_of(values, values + n, [](double v) { return std::isfinite(v); });
}

template <typename T>
std::optional<std::string> problem(const T* u, const T* y, size_t n, int segment_length,
                                   bool require_output) {
    if (n < static_cast<size_t>(segment_length)) {
        return "Мало отсчётов: есть " + std::to_string(n) + ", для одного сегмента нужно " +
               std::to_string(segment_length);
    }
    // A constant input is refused even when no output is given.
    if (constant(u, n)) return std::string("Расчёт невозможен: вход постоянен");
    // The output is tested only with require_output, and a null y passes.
    if (require_output && y && constant(y, n))
        return std::string("Расчёт невозможен: выход постоянен");
    return std::nullopt;
}
}  // namespace

std::optional<std::string> series_problem(const int32_t* u, const int32_t* y, size_t n,
                                          int segment_length, bool require_output) {
    return problem(u, y, n, segment_length, require_output);
}

std::optional<std::string> series_problem(const double* u, const double* y, size_t n,
                                          int segment_length, bool require_output) {
    // Finiteness is checked before constancy because a NaN never equals the first value and would
    // make a series look varied.
    if (!all_finite(u, n))
        return std::string("Расчёт невозможен: у входа есть отсчёты без значения");
    if (y && !all_finite(y, n))
        return std::string("Расчёт невозможен: у выхода есть отсчёты без значения");
    return problem(u, y, n, segment_length, require_output);
}
