/*
 * Binary search over ascending time stamps for the sample nearest a time, clamped to the first or
 * last sample.
 */
#include "sample_times.h"

#include <algorithm>
#include <cmath>

size_t SampleTimes::nearest(const double* times, size_t count, double t) {
    if (count == 0 || std::isnan(t)) return 0;
    const double* after = std::lower_bound(times, times + count, t);
    if (after == times) return 0;
    if (after == times + count) return count - 1;
    const size_t k = static_cast<size_t>(after - times);
    // Times 1 and 3 with t = 2 tie at distance 1, so index 0 wins.
    return (t - times[k - 1] <= times[k] - t) ? k - 1 : k;
}
