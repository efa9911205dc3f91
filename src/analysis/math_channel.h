#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "math_expression.h"
#include "math_filter.h"

// One computed channel as applied: its expression over the record's fields, the filter after it
// and the multiplier of the result. A plain value: copies are independent and compute() only
// reads it, so a copy may be computed on a worker while the window changes the original.
class MathChannel {
public:
    // Throws std::logic_error for a refused expression.
    MathChannel(MathExpression expression, MathFilter filter, double multiplier = 1);

    const MathExpression& expression() const { return _expression; }
    double multiplier() const { return _multiplier; }
    // The same channel with a multiplier of 1: the values themselves, unscaled for display.
    MathChannel unscaled() const;

    // inputs[k] holds `count` raw samples of expression().fields()[k]. out[0, count) receives the
    // expression's values, filtered, times the multiplier; NaN wherever one is not finite.
    void compute(const std::vector<const int32_t*>& inputs, size_t count, double* out) const;

private:
    MathExpression _expression;
    MathFilter _filter;
    double _multiplier;
};
