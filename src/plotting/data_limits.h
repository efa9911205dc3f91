#pragma once

#include <utility>

// Data limits of one axis gathered from several traces, and the range fitted to them:
// widened at each end by MARGIN of the span. A span of zero is widened by MARGIN of the
// value (or by MARGIN itself at zero), so that a single point still gets a usable range.
class DataLimits {
public:
    static constexpr double MARGIN = 0.05;

    void add(double lower, double upper);
    bool empty() const { return _empty; }
    double lower() const { return _lower; }
    double upper() const { return _upper; }
    std::pair<double, double> fitted() const { return fitted_range(_lower, _upper); }

    static std::pair<double, double> fitted_range(double lower, double upper);

private:
    bool _empty = true;
    double _lower = 0;
    double _upper = 0;
};
