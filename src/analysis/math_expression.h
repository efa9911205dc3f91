#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mu {
class ParserByteCode;
}

// A math channel's expression: fields in square brackets by their friendly names
// ("[Позиция REF / Ось 1] - [Позиция / Ось 1]"), numbers, + - * / ^, parentheses and the
// functions abs, sqrt, sin, cos, sign (one argument), min and max (two). ^ binds tighter than a
// sign and groups to the right: -a^b is -(a^b), a^b^c is a^(b^c). muParser reads the grammar;
// its compiled form is then run here over whole arrays of samples, a block of them per step, on
// the calling thread alone (muParser's own bulk mode is not used: Debian builds it on OpenMP,
// whose threads neither the scope's worker nor the thread sanitizer expect).
//
// Parse once when the expression is applied, then evaluate every frame. A parsed expression is
// a plain value: copies are independent, and evaluate() only reads it, so one expression may be
// evaluated on several threads at once.
class MathExpression {
public:
    // Refuses nothing offered and longer than this, in characters.
    static constexpr int MAX_LENGTH = 500;

    // An empty, refused expression.
    MathExpression();

    // field_names[i] is the friendly name of field i (the layout's list, in field-index order).
    // Never throws for any text; a refused text gives an expression with valid() false.
    static MathExpression parse(const std::string& text,
                                const std::vector<std::string>& field_names);

    bool valid() const { return _reason.empty(); }
    // Why the text was refused, in Russian (empty when valid), and the character position it is
    // about, counted from 0 (-1 when the reason names no place).
    const std::string& reason() const { return _reason; }
    int error_position() const { return _error_position; }

    const std::string& text() const { return _text; }
    // The field indexes the expression reads, ascending, each once.
    const std::vector<int>& fields() const { return _fields; }

    // inputs[k] holds `count` raw samples of fields()[k]; the result of each sample goes to
    // out[0, count). Division by zero, sqrt of a negative number and overflow give infinities
    // or NaN there. Throws std::logic_error on a refused expression and std::invalid_argument
    // when inputs does not match fields().
    void evaluate(const std::vector<const int32_t*>& inputs, size_t count, double* out) const;
    std::vector<double> evaluate(const std::vector<const int32_t*>& inputs, size_t count) const;

private:
    struct Step {
        enum class What { FIELD, CONSTANT, UNARY, BINARY } what;
        int slot = 0;      // FIELD: position in fields()
        double scale = 1;  // FIELD: sample * scale + value
        double value = 0;  // CONSTANT: the value; FIELD: the offset
        void (*unary)(double*, size_t) = nullptr;
        void (*binary)(double*, const double*, size_t) = nullptr;
    };

    void _refuse(std::string reason, int position);
    // Takes muParser's compiled form; refuses the expression when it holds anything else than
    // the fields, numbers and operations offered, or does not leave exactly one value.
    void _compile(const mu::ParserByteCode& rpn, const std::vector<double>& slots);

    std::string _text;
    std::string _reason;
    int _error_position = -1;
    std::vector<int> _fields;
    std::vector<Step> _steps;
    size_t _depth = 0;  // values held at once while evaluating
};
