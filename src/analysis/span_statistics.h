#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// Raw sums of a span of integer samples read in pieces: each piece summed, the pieces merged,
// then turned into figures by SpanStatistics::of_sums.
struct SpanSums {
    double min = 0;
    double max = 0;
    double sum = 0;
    double sum_squares = 0;
    size_t count = 0;

    // values[0, count).
    static SpanSums of(const int32_t* values, size_t count);
    void merge(const SpanSums& other);
};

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
    // From the raw values at the cursors and the raw sums of the samples between them.
    static SpanStatistics of_sums(double raw_a, double raw_b, const SpanSums& sums, double scale);
};
