/*
 * Tests MathExpression, which parses a text formula over bracketed field names and then evaluates
 * it sample by sample. The parse step yields the indexes of the fields the formula uses.
 * Evaluation reads one raw int32 column per used field and returns one double per sample. Each
 * table row parses a formula against NAMES, checks the reported field list, passes one column
 * pointer per field in that order, and compares every output sample with a lambda that computes
 * the same formula in doubles. Refusal rows check the reason text, the character position of the
 * fault, the empty field list and that evaluate throws. Further tests cover the 500-character
 * limit, non-finite results, deep nesting, copies and evaluation on several threads at once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "math_expression.h"

namespace {

// A few friendly names of the layout, at made-up field indexes.
const std::vector<std::string> NAMES = {
    "Метка времени",        // 0
    "Позиция / Ось 1",      // 1
    "Скорость / Ось 1",     // 2
    "Скорость / Ось 2",     // 3
    "Позиция REF / Ось 1",  // 4
    "DIN 8 / Модуль 1",     // 5, a bit field: 0 or 1
};
// Indexes into both NAMES and the frame built by make_frame, so they must follow the order of
// NAMES. The rows' expected field lists are written with these same positions.
constexpr int POSITION = 1, SPEED_1 = 2, SPEED_2 = 3, REFERENCE = 4, BIT = 5;

// More samples than the evaluator works on per step, so the steps' seams are crossed.
constexpr size_t SAMPLES = 1300;

// Per field index: the raw samples, spanning both signs and int32's ends.
std::vector<std::vector<int32_t>> make_frame() {
    // One column of SAMPLES values per name, so frame[i] lines up with NAMES[i]. Column 0 holds
    // only the sample counter, and no row reads it.
    std::vector<std::vector<int32_t>> frame(NAMES.size(), std::vector<int32_t>(SAMPLES));
    for (size_t k = 0; k < SAMPLES; ++k) {
        const int32_t i = static_cast<int32_t>(k);
        frame[0][k] = i;
        // Position rises by 3 per sample from -2000, so it changes sign between samples 666 and
        // 667.
        frame[POSITION][k] = 3 * i - 2000;
        // A scrambled pattern in -1000..1000. For i below 1300, i * 7919 stays under 10.3 million,
        // so the product fits in int32 and % works on a non-negative number.
        frame[SPEED_1][k] = (i * 7919) % 2001 - 1000;
        // Every 97th sample, sample 0 included, is INT32_MIN. The rest cycle from 5 down to -5, so
        // both signs and zero occur.
        frame[SPEED_2][k] = k % 97 == 0 ? std::numeric_limits<int32_t>::min() : 5 - i % 11;
        // Every 89th sample, sample 0 included, is INT32_MAX. Elsewhere the reference stays 10 to
        // 14 above the position. At sample 0, raw_extremes adds INT32_MIN and INT32_MAX, which
        // must give -1 in doubles rather than wrap.
        frame[REFERENCE][k] =
            k % 89 == 0 ? std::numeric_limits<int32_t>::max() : 3 * i - 1990 + i % 5;
        // The bit repeats three zeros then three ones: 0,0,0,1,1,1,… It never leaves {0, 1}, so
        // later tests can divide by bit - 0.5 without hitting zero.
        frame[BIT][k] = (k / 3) % 2;
    }
    return frame;
}

// The five fields of one sample, already converted to double, as passed to each row's expected
// lambda.
struct Values {
    double position, speed_1, speed_2, reference, bit;
};

struct ExpressionRow {
    const char* name;
    std::string text;
    // The list fields() must return: ascending and without repeats, whatever order or count the
    // fields have in the text. For example, following_error names the reference first but expects
    // {POSITION, REFERENCE}, and field_used_twice expects {BIT} once.
    std::vector<int> fields;
    // Computes the row's formula directly from one sample's Values, as the reference for the
    // evaluator's output at that sample.
    std::function<double(const Values&)> expected;
};

// Lets gtest print a failing row as its formula text instead of the struct's raw bytes.
void PrintTo(const ExpressionRow& row, std::ostream* os) {
    *os << row.text;
}

class MathExpressionRow : public ::testing::TestWithParam<ExpressionRow> {};

TEST_P(MathExpressionRow, ComputesEverySample) {
    const ExpressionRow& row = GetParam();
    const MathExpression expression = MathExpression::parse(row.text, NAMES);
    ASSERT_TRUE(expression.valid()) << expression.reason();
    // Checked before evaluation because the inputs are built from fields(). A wrong list would
    // feed the wrong columns to the formula.
    ASSERT_EQ(expression.fields(), row.fields);
    const auto frame = make_frame();
    // One pointer per reported field, in the order of fields(). evaluate reads SAMPLES values
    // through each pointer.
    std::vector<const int32_t*> inputs;
    for (int field : expression.fields())
        inputs.push_back(frame[static_cast<size_t>(field)].data());
    const std::vector<double> result = expression.evaluate(inputs, SAMPLES);
    ASSERT_EQ(result.size(), SAMPLES);
    for (size_t k = 0; k < SAMPLES; ++k) {
        // The int32 samples become doubles before the lambda runs, so sums of the int32 extremes
        // come out exact. The evaluator's results must match them.
        const Values v{double(frame[POSITION][k]), double(frame[SPEED_1][k]),
                       double(frame[SPEED_2][k]), double(frame[REFERENCE][k]),
                       double(frame[BIT][k])};
        const double expected = row.expected(v);
        // NaN never equals itself, so a NaN expectation is checked with isnan. Every other value
        // goes through ASSERT_DOUBLE_EQ, which allows 4 units in the last place.
        if (std::isnan(expected))
            ASSERT_TRUE(std::isnan(result[k])) << "sample " << k;
        else
            ASSERT_DOUBLE_EQ(result[k], expected) << "sample " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, MathExpressionRow,
    ::testing::Values(
        ExpressionRow{"following_error",
                      "[Позиция REF / Ось 1] - [Позиция / Ось 1]",
                      {POSITION, REFERENCE},
                      [](const Values& v) { return v.reference - v.position; }},
        ExpressionRow{"mean_of_two_axes",
                      "0.5 * ([Скорость / Ось 1] + [Скорость / Ось 2])",
                      {SPEED_1, SPEED_2},
                      [](const Values& v) { return 0.5 * (v.speed_1 + v.speed_2); }},
        // * before +, left to right within a level.
        ExpressionRow{"precedence",
                      "[Позиция / Ось 1] + 2 * [Скорость / Ось 1] - 8 / 4 / 2",
                      {POSITION, SPEED_1},
                      [](const Values& v) { return v.position + 2 * v.speed_1 - 1.0; }},
        ExpressionRow{"parentheses",
                      "([Позиция / Ось 1] + 2) * ([Скорость / Ось 1] - 10 - 5)",
                      {POSITION, SPEED_1},
                      [](const Values& v) { return (v.position + 2) * (v.speed_1 - 15); }},
        // A sign binds looser than ^ and tighter than the rest.
        ExpressionRow{"sign_below_power",
                      "-[Скорость / Ось 1]^2 + -2^2 * 3",
                      {SPEED_1},
                      [](const Values& v) { return -(v.speed_1 * v.speed_1) - 12; }},
        ExpressionRow{"power_groups_to_the_right",
                      "2^3^[DIN 8 / Модуль 1] + 2^-1",
                      {BIT},
                      [](const Values& v) { return std::pow(2, std::pow(3, v.bit)) + 0.5; }},
        ExpressionRow{"signs_after_operators",
                      "[Позиция / Ось 1] - -[Скорость / Ось 1] * -2",
                      {POSITION, SPEED_1},
                      [](const Values& v) { return v.position - (-v.speed_1 * -2); }},
        // A field used twice is read once; a bit field is 0 or 1.
        ExpressionRow{"field_used_twice",
                      "[DIN 8 / Модуль 1] * 1000 + [DIN 8 / Модуль 1]",
                      {BIT},
                      [](const Values& v) { return v.bit * 1001; }},
        ExpressionRow{"min_and_max",
                      "min([Позиция / Ось 1], [Скорость / Ось 1]) - max(0, [Скорость / Ось 2])",
                      {POSITION, SPEED_1, SPEED_2},
                      [](const Values& v) {
                          // speed_2 is INT32_MIN every 97th sample, where max(0, speed_2) gives 0.
                          // The literal 0.0 keeps both std::max arguments double.
                          return std::min(v.position, v.speed_1) - std::max(0.0, v.speed_2);
                      }},
        ExpressionRow{"functions of one argument",
                      "abs([Скорость / Ось 2]) + sign([Скорость / Ось 1]) + sqrt(16) + "
                      "sin([DIN 8 / Модуль 1]) * cos(0)",
                      {SPEED_1, SPEED_2, BIT},
                      [](const Values& v) {
                          // sign gives 1 for positive, -1 for negative and 0 for zero itself.
                          const double sign = v.speed_1 > 0 ? 1 : (v.speed_1 < 0 ? -1 : 0);
                          // sqrt(16) is 4 and cos(0) is 1, so sin(bit) enters unscaled. Since the
                          // bit is 0 or 1, that term is either 0 or sin(1).
                          return std::fabs(v.speed_2) + sign + 4 + std::sin(v.bit);
                      }},
        // int32's ends arrive as they are, unscaled.
        ExpressionRow{"raw_extremes",
                      "[Скорость / Ось 2] + [Позиция REF / Ось 1]",
                      {SPEED_2, REFERENCE},
                      [](const Values& v) { return v.speed_2 + v.reference; }},
        ExpressionRow{"numbers_and_blanks",
                      "\t1.5e3+.5 - 5. *2E-1+[Позиция / Ось 1]",
                      {POSITION},
                      [](const Values& v) { return 1500.5 - 1 + v.position; }},
        ExpressionRow{"constant", "(1 + 2) * 3", {}, [](const Values&) { return 9.0; }}),
    [](const ::testing::TestParamInfo<ExpressionRow>& info) {
        // gtest test names take only letters, digits and underscores. The one row name with
        // spaces, functions of one argument, gets underscores instead.
        std::string name = info.param.name;
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    });

struct RefusalRow {
    const char* name;
    std::string text;
    std::string reason;
    // Zero-based character index of the fault, as error_position() returns it, or -1 when the
    // fault has no single place. The reason text quotes the index one higher: index 4 is shown as
    // position 5.
    int position;
};

void PrintTo(const RefusalRow& row, std::ostream* os) {
    *os << row.text;
}

class MathExpressionRefusal : public ::testing::TestWithParam<RefusalRow> {};

TEST_P(MathExpressionRefusal, GivesReasonAndPlace) {
    const RefusalRow& row = GetParam();
    // The rows cover limits checked on the whole text (empty, blank, over 500 characters) at
    // position -1, as well as unknown field names, unsupported names and operators, bad characters
    // or bytes, and bracket, comma and argument-count errors.
    const MathExpression expression = MathExpression::parse(row.text, NAMES);
    EXPECT_FALSE(expression.valid());
    EXPECT_EQ(expression.reason(), row.reason);
    EXPECT_EQ(expression.error_position(), row.position);
    EXPECT_TRUE(expression.fields().empty());
    // An expression that failed to parse refuses to run at all, even for zero samples and no
    // inputs.
    EXPECT_THROW(expression.evaluate({}, 0), std::logic_error);
}

// Positions count characters: a Cyrillic letter is one, though two bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, MathExpressionRefusal,
    ::testing::Values(
        RefusalRow{"empty", "", "пустое выражение", -1},
        RefusalRow{"blank", " \t ", "пустое выражение", -1},
        RefusalRow{"too_long", std::string(501, '1'), "выражение длиннее 500 символов", -1},
        RefusalRow{"unknown_field", "1 + [Позиция / Ось 9]", "нет поля «Позиция / Ось 9»", 4},
        RefusalRow{"word_is_no_field", "[PSO, DIN, DOUT]", "нет поля «PSO, DIN, DOUT»", 0},
        RefusalRow{"trailing_blank", "[Позиция / Ось 1 ]", "нет поля «Позиция / Ось 1 »", 0},
        RefusalRow{"long_unknown_field", "[" + std::string(60, 'x') + "]",
                   "нет поля «" + std::string(40, 'x') + "…»", 0},
        RefusalRow{"unclosed_field", "2 * [Позиция / Ось 1",
                   "синтаксическая ошибка в позиции 5: не закрыта квадратная скобка", 4},
        RefusalRow{"stray_field_end", "[Позиция / Ось 1]] + 1",
                   "синтаксическая ошибка в позиции 18: лишняя квадратная скобка", 17},
        RefusalRow{"constant", "pi * 2",
                   "имя «pi» в позиции 1 не поддерживается; функции: abs, sqrt, sin, cos, min, "
                   "max, sign",
                   0},
        RefusalRow{"function", "[Позиция / Ось 1] + exp(1)",
                   "имя «exp» в позиции 21 не поддерживается; функции: abs, sqrt, sin, cos, min, "
                   "max, sign",
                   20},
        RefusalRow{"upper_case_function", "SIN(1)",
                   "имя «SIN» в позиции 1 не поддерживается; функции: abs, sqrt, sin, cos, min, "
                   "max, sign",
                   0},
        RefusalRow{"assignment", "[Позиция / Ось 1] = 3",
                   "оператор «=» в позиции 19 не поддерживается", 18},
        RefusalRow{"conditional", "1 ? 2 : 3", "оператор «?» в позиции 3 не поддерживается", 2},
        RefusalRow{"logical_and", "1 && 2", "оператор «&&» в позиции 3 не поддерживается", 2},
        RefusalRow{"comparison", "1 <= 2", "оператор «<=» в позиции 3 не поддерживается", 2},
        RefusalRow{"other_character", "1 $ 2", "недопустимый символ «$» в позиции 3", 2},
        RefusalRow{"bare_name", "Позиция", "недопустимый символ «П» в позиции 1", 0},
        RefusalRow{"not_utf8", "1 + \xff\xfe", "недопустимый символ «\xef\xbf\xbd» в позиции 5", 4},
        RefusalRow{"huge_number", "2 * 1e999", "число вне диапазона в позиции 5", 4},
        RefusalRow{"unclosed_parenthesis", "(1 + (2)",
                   "синтаксическая ошибка в позиции 1: не закрыта скобка", 0},
        RefusalRow{"extra_parenthesis", "1 + 2)",
                   "синтаксическая ошибка в позиции 6: лишняя закрывающая скобка", 5},
        RefusalRow{"comma_outside_call", "1, 2",
                   "синтаксическая ошибка в позиции 2: запятая вне скобок функции", 1},
        RefusalRow{"comma_in_inner_parentheses", "min((1, 2))",
                   "синтаксическая ошибка в позиции 7: запятая вне скобок функции", 6},
        RefusalRow{"two_operators", "1 + * 2", "синтаксическая ошибка в позиции 5", 4},
        RefusalRow{"two_values", "[Позиция / Ось 1] 2", "синтаксическая ошибка в позиции 19", 18},
        RefusalRow{"cut_short", "1 +",
                   "синтаксическая ошибка в конце выражения: выражение оборвано", -1},
        RefusalRow{"too_few_arguments", "min(1)",
                   "синтаксическая ошибка в позиции 6: у функции min два аргумента", 5},
        RefusalRow{"too_many_arguments", "sqrt(1, 2)",
                   "синтаксическая ошибка в позиции 10: у функции sqrt один аргумент", 9}),
    [](const ::testing::TestParamInfo<RefusalRow>& info) { return std::string(info.param.name); });

TEST(MathExpression, LengthCountsCharacters) {
    // 17 + 24 x 20 + 3 = 500 characters, far more bytes.
    std::string text = "[Позиция / Ось 1]";
    for (int i = 0; i < 24; ++i) text += " + [Позиция / Ось 1]";
    text += " +1";
    const MathExpression at_limit = MathExpression::parse(text, NAMES);
    EXPECT_TRUE(at_limit.valid()) << at_limit.reason();
    // One trailing blank makes the text 501 characters, and that is refused. Blanks therefore
    // count toward the limit, and the length is not measured after trimming.
    EXPECT_EQ(MathExpression::parse(text + " ", NAMES).reason(), "выражение длиннее 500 символов");
}

TEST(MathExpression, NonFiniteResultsAreKept) {
    // The four samples 4, 0, -4 and 1000 give +inf, 0/0, -inf and an overflow in the formulas
    // below.
    const std::vector<int32_t> a = {4, 0, -4, 1000};
    const std::vector<double> over_zero =
        MathExpression::parse("[Позиция / Ось 1] / 0", NAMES).evaluate({a.data()}, a.size());
    EXPECT_EQ(over_zero[0], std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(over_zero[1]));
    EXPECT_EQ(over_zero[2], -std::numeric_limits<double>::infinity());
    const std::vector<double> root =
        MathExpression::parse("sqrt([Позиция / Ось 1])", NAMES).evaluate({a.data()}, a.size());
    EXPECT_DOUBLE_EQ(root[0], 2);
    EXPECT_TRUE(std::isnan(root[2]));
    // At sample 0, 4^200 = 2^400 is finite but 10^400 overflows to inf, so the difference is -inf.
    // At sample 3, 1000^200 overflows too, and inf - inf gives NaN.
    const std::vector<double> overflow =
        MathExpression::parse("[Позиция / Ось 1] ^ 200 - 10^400", NAMES)
            .evaluate({a.data()}, a.size());
    EXPECT_EQ(overflow[0], -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(overflow[3]));  // inf - inf
    // min and max keep a NaN rather than pass the other value.
    const std::vector<double> smaller =
        MathExpression::parse("min(sqrt([Позиция / Ось 1]), 1) + max(1, sqrt([Позиция / Ось 1]))",
                              NAMES)
            .evaluate({a.data()}, a.size());
    // At sample 0: min(2, 1) + max(1, 2) = 1 + 2 = 3. At sample 2 both sqrt(-4) are NaN, and the
    // sum stays NaN.
    EXPECT_DOUBLE_EQ(smaller[0], 3);
    EXPECT_TRUE(std::isnan(smaller[2]));
}

TEST(MathExpression, DeepNestingWithinTheLength) {
    const auto frame = make_frame();
    const std::vector<const int32_t*> bit = {frame[BIT].data()};
    // 120 sums held open at once: the evaluator's stack is as deep as the text allows.
    std::string sums;
    // Each repeat adds three characters. With the 18-character field and 120 closing parentheses
    // the text is 498 characters, within the limit, and each result is the bit plus 120.
    for (int i = 0; i < 120; ++i) sums += "1+(";
    sums += "[DIN 8 / Модуль 1]" + std::string(120, ')');
    // 240 parentheses around one field.
    const std::string wrapped =
        std::string(240, '(') + "[DIN 8 / Модуль 1]" + std::string(240, ')');
    const MathExpression deep = MathExpression::parse(sums, NAMES);
    // Also 498 characters: 240 opening parentheses, the field and 240 closing ones. The
    // parentheses change nothing, so each result equals the bit itself.
    const MathExpression wrapped_field = MathExpression::parse(wrapped, NAMES);
    ASSERT_TRUE(deep.valid()) << deep.reason();
    ASSERT_TRUE(wrapped_field.valid()) << wrapped_field.reason();
    const std::vector<double> deep_values = deep.evaluate(bit, SAMPLES);
    const std::vector<double> wrapped_values = wrapped_field.evaluate(bit, SAMPLES);
    for (size_t k = 0; k < SAMPLES; ++k) {
        // Exact ASSERT_EQ is fine here: adding small integers in doubles involves no rounding.
        ASSERT_EQ(deep_values[k], frame[BIT][k] + 120) << k;
        ASSERT_EQ(wrapped_values[k], frame[BIT][k]) << k;
    }
}

TEST(MathExpression, ACopyIsAnIndependentValue) {
    MathExpression copy;
    EXPECT_FALSE(copy.valid());
    {
        const MathExpression parsed = MathExpression::parse("[Скорость / Ось 1] * 2", NAMES);
        // parsed is destroyed at the end of this block. The calls below therefore exercise only
        // what the assigned copy holds by itself.
        copy = parsed;
    }
    const std::vector<int32_t> speed = {1, -2, 3};
    EXPECT_EQ(copy.evaluate({speed.data()}, speed.size()), (std::vector<double>{2, -4, 6}));
    EXPECT_EQ(copy.text(), "[Скорость / Ось 1] * 2");
    // The expression is valid but gets no input for its one field, and evaluate throws
    // invalid_argument.
    EXPECT_THROW(copy.evaluate({}, speed.size()), std::invalid_argument);
}

// The scope's worker evaluates while the window keeps its own copy: nothing is written in it.
TEST(MathExpression, EvaluatesOnSeveralThreadsAtOnce) {
    const auto frame = make_frame();
    const MathExpression expression = MathExpression::parse(
        "sqrt([Позиция / Ось 1]^2 + [Скорость / Ось 1]^2) / ([DIN 8 / Модуль 1] - 0.5)", NAMES);
    ASSERT_TRUE(expression.valid()) << expression.reason();
    const std::vector<const int32_t*> inputs = {frame[POSITION].data(), frame[SPEED_1].data(),
                                                frame[BIT].data()};
    // A single-threaded result that each thread's final result must equal.
    const std::vector<double> alone = expression.evaluate(inputs, SAMPLES);
    // The vector is sized before any thread starts and never resized. Each thread's reference to
    // its own element stays valid, and no two threads write the same element.
    std::vector<std::vector<double>> results(4);
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back([&] {
            // Twenty rounds per thread keep the four evaluations of the same const expression
            // overlapping.
            for (int round = 0; round < 20; ++round) result = expression.evaluate(inputs, SAMPLES);
        });
    // All threads are joined before comparing, so every result is complete when it is read.
    for (std::thread& t : threads) t.join();
    for (const auto& result : results) EXPECT_EQ(result, alone);
}

}  // namespace
