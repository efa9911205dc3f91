/*
 * Turns a math channel's text into array steps. MathLexer tokenises and checks the text. parse
 * writes the tokens as a formula, with fields as muParser variables f<i> and numbers as constants
 * k<n>. A parser offered only the operation table compiles that formula, and _compile maps the
 * bytecode back onto Steps by matching each call's function pointer to a table row. evaluate runs
 * the steps as a stack of CHUNK-sized arrays, one block of samples at a time. Any refusal leaves a
 * reason and a position and empties the steps.
 */
#include "math_expression.h"

#include <muParser.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "math_lexer.h"

namespace {

// Samples worked on per step: the few arrays an expression holds at once stay in the cache.
constexpr size_t CHUNK = 512;
// A compiled form that holds anything but the offered words, or leaves no single value.
const char* const UNREADABLE = "синтаксическая ошибка";

using Unary = double (*)(double);
using Binary = double (*)(double, double);
using UnaryArray = void (*)(double*, size_t);
using BinaryArray = void (*)(double*, const double*, size_t);

// Runs a scalar operation along an array in place; evaluate calls these array forms, while the
// scalar forms go to muParser.
template <Unary F>
void on_array(double* x, size_t n) {
    for (size_t i = 0; i < n; ++i) x[i] = F(x[i]);
}

template <Binary F>
void on_arrays(double* x, const double* y, size_t n) {
    for (size_t i = 0; i < n; ++i) x[i] = F(x[i], y[i]);
}

double plus(double a, double b) {
    return a + b;
}
double minus(double a, double b) {
    return a - b;
}
double times(double a, double b) {
    return a * b;
}
double divided(double a, double b) {
    return a / b;
}
double power(double a, double b) {
    return std::pow(a, b);
}
double squared(double a) {
    return a * a;
}
double negated(double a) {
    return -a;
}
double same(double a) {
    return a;
}
double absolute(double a) {
    return std::fabs(a);
}
double root(double a) {
    return std::sqrt(a);
}
double sine(double a) {
    return std::sin(a);
}
double cosine(double a) {
    return std::cos(a);
}
// 0 and NaN are their own sign.
double sign(double a) {
    return a > 0 ? 1.0 : (a < 0 ? -1.0 : a);
}
// A NaN on either side is kept, so a gap stays a gap.
double smaller(double a, double b) {
    return (std::isnan(a) || a < b) ? a : b;
}
double larger(double a, double b) {
    return (std::isnan(a) || a > b) ? a : b;
}

// A row of the offered operations: the scalar function is registered with muParser and later
// identifies the compiled call, and the matching array function does the work in evaluate.
struct Operation {
    enum class Kind { BINARY, SIGN, FUNCTION };
    const char* name;
    Kind kind;
    int arity;
    int precedence;  // operators and signs
    bool to_right;   // a binary operator that groups to the right
    Unary unary;
    Binary binary;
    UnaryArray unary_array;
    BinaryArray binary_array;
};

// Both forms come from the one function F, so muParser's result and the evaluated result agree.
template <Unary F>
Operation one(const char* name, Operation::Kind kind, int precedence = 0) {
    return {name, kind, 1, precedence, false, F, nullptr, &on_array<F>, nullptr};
}

template <Binary F>
Operation two(const char* name, Operation::Kind kind, int precedence = 0, bool to_right = false) {
    return {name, kind, 2, precedence, to_right, nullptr, F, nullptr, &on_arrays<F>};
}

// Binary - and sign - (and likewise the two + rows) share a name but differ in kind and arity,
// which is how operation_of tells them apart.
const std::vector<Operation>& operations() {
    using K = Operation::Kind;
    static const std::vector<Operation> all = {
        two<plus>("+", K::BINARY, mu::prADD_SUB),
        two<minus>("-", K::BINARY, mu::prADD_SUB),
        two<times>("*", K::BINARY, mu::prMUL_DIV),
        two<divided>("/", K::BINARY, mu::prMUL_DIV),
        // Above the signs, so -a^b is -(a^b); to the right, so a^b^c is a^(b^c).
        two<power>("^", K::BINARY, mu::prPOW, true),
        one<negated>("-", K::SIGN, mu::prINFIX),
        one<same>("+", K::SIGN, mu::prINFIX),
        one<absolute>("abs", K::FUNCTION),
        one<root>("sqrt", K::FUNCTION),
        one<sine>("sin", K::FUNCTION),
        one<cosine>("cos", K::FUNCTION),
        two<smaller>("min", K::FUNCTION),
        two<larger>("max", K::FUNCTION),
        one<sign>("sign", K::FUNCTION),
    };
    return all;
}

// The function names in table order (abs, sqrt, sin, cos, min, max, sign); the lexer accepts only
// these and lists them when it refuses a name.
const std::vector<std::string>& function_names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> found;
        for (const Operation& op : operations())
            if (op.kind == Operation::Kind::FUNCTION) found.push_back(op.name);
        return found;
    }();
    return names;
}

// Finds the table row a compiled call came from by its raw pointer and argument count; a callback
// with user data is none of the table's, and a null result makes _compile refuse.
const Operation* operation_of(const mu::generic_callable_type& callback, int arity) {
    if (callback._pUserData != nullptr) return nullptr;
    for (const Operation& op : operations()) {
        const auto raw = op.arity == 1 ? reinterpret_cast<mu::erased_fun_type>(op.unary)
                                       : reinterpret_cast<mu::erased_fun_type>(op.binary);
        if (op.arity == arity && raw == callback._pRawFun) return &op;
    }
    return nullptr;
}

// A parser that knows nothing but the operations above: no built-in operator, constant or
// function of muParser's own.
void offer_operations(mu::Parser& parser) {
    // Everything muParser predefines is removed first, so only the rows below can appear in the
    // compiled form.
    parser.ClearFun();
    parser.ClearConst();
    parser.ClearInfixOprt();
    parser.ClearPostfixOprt();
    parser.ClearOprt();
    parser.EnableBuiltInOprt(false);
    parser.DefineOprtChars("+-*/^");
    parser.DefineInfixOprtChars("+-");
    for (const Operation& op : operations()) {
        switch (op.kind) {
            case Operation::Kind::BINARY:
                parser.DefineOprt(op.name, op.binary, static_cast<unsigned>(op.precedence),
                                  op.to_right ? mu::oaRIGHT : mu::oaLEFT, true);
                break;
            case Operation::Kind::SIGN:
                parser.DefineInfixOprt(op.name, op.unary, op.precedence, true);
                break;
            case Operation::Kind::FUNCTION:
                if (op.arity == 1)
                    parser.DefineFun(op.name, op.unary, true);
                else
                    parser.DefineFun(op.name, op.binary, true);
                break;
        }
    }
}

// What a refusal of muParser's means, after the lexer has let only offered words through.
std::string detail_of(const mu::ParserError& error) {
    // Too many or too few arguments name the function when muParser's token is one of the table's
    // names; an empty detail leaves a bare syntax error with its place.
    switch (error.GetCode()) {
        case mu::ecUNEXPECTED_EOF:
            return "выражение оборвано";
        case mu::ecTOO_MANY_PARAMS:
        case mu::ecTOO_FEW_PARAMS:
            for (const Operation& op : operations())
                if (op.kind == Operation::Kind::FUNCTION && error.GetToken() == op.name)
                    return std::string("у функции ") + op.name +
                           (op.arity == 1 ? " один аргумент" : " два аргумента");
            return "неверное число аргументов";
        default:
            return std::string();
    }
}

}  // namespace

// A non-empty reason makes the default expression refused, since valid() tests for an empty
// reason.
MathExpression::MathExpression() : _reason("пустое выражение") {}

MathExpression MathExpression::parse(const std::string& text,
                                     const std::vector<std::string>& field_names) {
    MathExpression expression;
    expression._text = text;
    expression._reason.clear();
    const MathLexer lexer(text, field_names, function_names());
    if (!lexer.ok()) {
        expression._refuse(lexer.reason(), lexer.error_position());
        return expression;
    }
    const std::vector<MathLexer::Token>& tokens = lexer.tokens();
    std::vector<int>& fields = expression._fields;
    for (const MathLexer::Token& token : tokens)
        if (token.kind == MathLexer::Kind::FIELD) fields.push_back(token.field);
    // Sorted and unique: fields 3, 1, 3 in the text give fields() 1, 3, and inputs must come in
    // that order.
    std::sort(fields.begin(), fields.end());
    fields.erase(std::unique(fields.begin(), fields.end()), fields.end());

    // muParser's names hold no blanks or slashes: field i is f<i>, the n-th number k<n>. The
    // slots only stand for the fields' places: the compiled form is run on arrays, not on them.
    std::vector<double> slots(fields.size(), 0.0);
    std::string formula;
    // Per token: where it starts in the formula, and its character position in the text.
    std::vector<std::pair<size_t, int>> places;
    try {
        mu::Parser parser;
        offer_operations(parser);
        // Each variable is bound to slots[k]; the vector is never resized, so _compile can turn a
        // compiled variable's address back into k.
        for (size_t k = 0; k < fields.size(); ++k)
            parser.DefineVar("f" + std::to_string(fields[k]), &slots[k]);
        int numbers = 0;
        for (size_t i = 0; i < tokens.size(); ++i) {
            const MathLexer::Token& token = tokens[i];
            const bool call = token.kind == MathLexer::Kind::OPEN && i > 0 &&
                              tokens[i - 1].kind == MathLexer::Kind::FUNCTION;
            // One blank between tokens keeps neighbouring names such as f1 and k0 from running
            // together; only a call's parenthesis is joined to its function name.
            if (i > 0 && !call) formula += ' ';
            places.emplace_back(formula.size(), token.position);
            switch (token.kind) {
                case MathLexer::Kind::FIELD:
                    formula += "f" + std::to_string(token.field);
                    break;
                case MathLexer::Kind::NUMBER: {
                    const std::string name = "k" + std::to_string(numbers++);
                    // muParser gets the lexer's value as a constant and never reads digits itself.
                    parser.DefineConst(name, token.value);
                    formula += name;
                    break;
                }
                default:
                    formula += token.text;
                    break;
            }
        }
        parser.SetExpr(formula);
        parser.Eval();  // builds the compiled form, or refuses the grammar
        expression._compile(parser.GetByteCode(), slots);
    } catch (const mu::ParserError& error) {
        const int at = error.GetPos();
        int position = lexer.length();  // past the end unless a token is meant
        // muParser's position is an offset into the formula, mapped to the last token starting at
        // or before it; the text length as the pair's second part sorts after any real position.
        // For [a] [b], the formula is f0 f1, places are (0, 0) and (3, 4), so offset 3 gives
        // position 4.
        if (at >= 0 && static_cast<size_t>(at) < formula.size()) {
            const auto after =
                std::upper_bound(places.begin(), places.end(),
                                 std::make_pair(static_cast<size_t>(at), lexer.length()));
            if (after != places.begin()) position = std::prev(after)->second;
        }
        // A place at or past the end is stored as -1, while the message still names the end.
        expression._refuse(MathLexer::syntax_error(position, lexer.length(), detail_of(error)),
                           position < lexer.length() ? position : -1);
    }
    return expression;
}

// Walks the bytecode once, counting the values a stack would hold at each step; that count checks
// each call's operands, and its peak becomes _depth.
void MathExpression::_compile(const mu::ParserByteCode& rpn, const std::vector<double>& slots) {
    _steps.clear();
    _depth = 0;
    size_t depth = 0;
    bool ended = false;
    // With an empty bytecode, ended stays false and the expression is refused.
    const mu::SToken* tokens = rpn.GetSize() > 0 ? rpn.GetBase() : nullptr;
    for (size_t i = 0; i < rpn.GetSize() && !ended; ++i) {
        const mu::SToken& token = tokens[i];
        Step step{};
        switch (token.Cmd) {
            case mu::cmVAR:
            case mu::cmVARMUL: {
                // The variable's address minus the start of slots is its slot, 0 for the first
                // field; an address outside slots is refused.
                const std::ptrdiff_t slot = token.Val.ptr - slots.data();
                if (slot < 0 || static_cast<size_t>(slot) >= slots.size())
                    return _refuse(UNREADABLE, -1);
                step.what = Step::What::FIELD;
                step.slot = static_cast<int>(slot);
                // A combined variable token keeps its factor in data and its offset in data2,
                // evaluated as sample * scale + value.
                if (token.Cmd == mu::cmVARMUL) {
                    step.scale = token.Val.data;
                    step.value = token.Val.data2;
                }
                ++depth;
                break;
            }
            case mu::cmVAL:
                step.what = Step::What::CONSTANT;
                step.value = token.Val.data2;
                ++depth;
                break;
            case mu::cmFUNC: {
                const Operation* op = operation_of(token.Fun.cb, token.Fun.argc);
                if (op == nullptr || depth < static_cast<size_t>(op->arity))
                    return _refuse(UNREADABLE, -1);
                // A call pops arity values and pushes one: a unary call leaves the count as it is,
                // and a binary one lowers it by one.
                depth -= static_cast<size_t>(op->arity - 1);
                // x^2, the commonest power (magnitudes, power), by one multiplication in place of
                // pow, which costs ten times as much over a frame.
                if (op->binary == &power && !_steps.empty() &&
                    _steps.back().what == Step::What::CONSTANT && _steps.back().value == 2) {
                    // The constant 2 is the last step, so it is the top of the stack, the
                    // exponent; dropping it and squaring the base in place leaves the same stack,
                    // so [a]^2 runs as FIELD then UNARY.
                    _steps.pop_back();
                    step.what = Step::What::UNARY;
                    step.unary = &on_array<squared>;
                    break;
                }
                step.what = op->arity == 1 ? Step::What::UNARY : Step::What::BINARY;
                step.unary = op->unary_array;
                step.binary = op->binary_array;
                break;
            }
            case mu::cmEND:
                ended = true;
                continue;
            default:
                return _refuse(UNREADABLE, -1);
        }
        _steps.push_back(step);
        _depth = std::max(_depth, depth);
    }
    if (!ended || depth != 1) _refuse(UNREADABLE, -1);
}

// _text stays, while fields, steps and depth are emptied so a refused expression holds no fields
// or steps.
void MathExpression::_refuse(std::string reason, int position) {
    _reason = std::move(reason);
    _error_position = position;
    _fields.clear();
    _steps.clear();
    _depth = 0;
}

void MathExpression::evaluate(const std::vector<const int32_t*>& inputs, size_t count,
                              double* out) const {
    if (!valid()) throw std::logic_error("A refused math expression cannot be evaluated");
    if (inputs.size() != _fields.size())
        throw std::invalid_argument("The inputs do not match the fields of the math expression");
    // One array of CHUNK per stack level, local to the call, so simultaneous evaluations share no
    // buffer.
    std::vector<double> values(_depth * CHUNK);
    for (size_t start = 0; start < count; start += CHUNK) {
        // The last block may be shorter: 1200 samples run as 512, 512 and 176.
        const size_t n = std::min(CHUNK, count - start);
        size_t held = 0;  // values on the stack; the top one starts at values[(held - 1) * CHUNK]
        for (const Step& step : _steps) {
            switch (step.what) {
                case Step::What::FIELD: {
                    double* to = values.data() + held++ * CHUNK;
                    const int32_t* samples = inputs[static_cast<size_t>(step.slot)] + start;
                    // Raw integer samples become doubles here, scaled and offset by any factor
                    // folded into the variable.
                    for (size_t i = 0; i < n; ++i) to[i] = samples[i] * step.scale + step.value;
                    break;
                }
                case Step::What::CONSTANT: {
                    double* to = values.data() + held++ * CHUNK;
                    std::fill(to, to + n, step.value);
                    break;
                }
                case Step::What::UNARY:
                    step.unary(values.data() + (held - 1) * CHUNK, n);
                    break;
                case Step::What::BINARY:
                    // The top array is the right operand; the result replaces the left one below
                    // it, one level lower.
                    --held;
                    step.binary(values.data() + (held - 1) * CHUNK, values.data() + held * CHUNK,
                                n);
                    break;
            }
        }
        std::copy(values.data(), values.data() + n, out + start);
    }
}

std::vector<double> MathExpression::evaluate(const std::vector<const int32_t*>& inputs,
                                             size_t count) const {
    std::vector<double> out(count);
    evaluate(inputs, count, out.data());
    return out;
}
