#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// Figures of one series between two cursors, in displayed units (raw value x scale): the values
// at the cursors, their difference, and the statistics of the samples between them, both ends
// included. RMS is the root of the mean square, not the deviation about the mean.
struct SpanStatistics {
    double at_a = 0;
    double at_b = 0;
    double difference = 0;  // at_b - at_a
    double min = 0;
    double max = 0;
    double range = 0;  // max - min
    double mean = 0;
    double rms = 0;

    // values[0, count); index_a and index_b in either order. Nothing when either index lies
    // outside the series.
    static std::optional<SpanStatistics> of(const int32_t* values, size_t count, size_t index_a,
                                            size_t index_b, double scale);
    static std::optional<SpanStatistics> of(const double* values, size_t count, size_t index_a,
                                            size_t index_b, double scale);
};
