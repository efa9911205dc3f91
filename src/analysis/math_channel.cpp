/*
 * Runs one computed channel over a frame: compute evaluates the expression into out, the filter
 * then works on those values in place, and each result is finally scaled by the multiplier.
 */
#include "math_channel.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

MathChannel::MathChannel(MathExpression expression, MathFilter filter, double multiplier)
    : _expression(std::move(expression)), _filter(filter), _multiplier(multiplier) {
    if (!_expression.valid()) throw std::logic_error("A refused expression cannot be computed");
}

MathChannel MathChannel::unscaled() const {
    return MathChannel(_expression, _filter, 1);
}

void MathChannel::compute(const std::vector<const int32_t*>& inputs, size_t count,
                          double* out) const {
    _expression.evaluate(inputs, count, out);
    _filter.apply(out, count);
    constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
    for (size_t k = 0; k < count; ++k) {
        const double value = out[k] * _multiplier;
        // Any infinity, from any stage, ends up as NaN, so out holds only finite values or NaN.
        out[k] = std::isfinite(value) ? value : NOT_A_NUMBER;
    }
}
