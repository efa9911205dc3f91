/*
 * Merges per-trace limits and widens a range for fitting, e.g. (0, 10) fits to (-0.5, 10.5) and a
 * lone 4 to (3.8, 4.2).
 */
#include "data_limits.h"

#include <algorithm>
#include <cmath>

void DataLimits::add(double lower, double upper) {
    // The first range replaces the zero defaults, so limits away from zero are not stretched to
    // include it.
    if (_empty) {
        _lower = lower;
        _upper = upper;
        _empty = false;
        return;
    }
    _lower = std::min(_lower, lower);
    _upper = std::max(_upper, upper);
}

std::pair<double, double> DataLimits::fitted_range(double lower, double upper) {
    const double span = upper - lower;
    if (span > 0) return {lower - MARGIN * span, upper + MARGIN * span};
    const double widen = lower != 0 ? MARGIN * std::abs(lower) : MARGIN;
    return {lower - widen, upper + widen};
}
