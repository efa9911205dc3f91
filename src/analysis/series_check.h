#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Whether an input u and (for a response) an output y can be analysed with segments of the
// given length: the reason why not, as the user reads it (UTF-8), or nothing when they can.
// y may be null; with require_output a constant y is a reason too.
std::optional<std::string> series_problem(const int32_t* u, const int32_t* y, size_t n,
                                          int segment_length, bool require_output);
// The same for values that may hold no number (a computed channel's NaN): such a value is a
// reason too.
std::optional<std::string> series_problem(const double* u, const double* y, size_t n,
                                          int segment_length, bool require_output);
