#pragma once

#include <cstddef>

// Lookups on the ascending time stamps of a series' samples.
struct SampleTimes {
    // Index of the sample nearest to time t (the earlier on a tie); 0 for an empty series.
    static size_t nearest(const double* times, size_t count, double t);
};
