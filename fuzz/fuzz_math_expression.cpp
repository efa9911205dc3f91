// A math channel's expression from arbitrary text, with the layout's 205 friendly names: the
// bracket mapping and muParser together. Half of the pieces the text is made of are words the
// expression knows (a bracketed friendly name, an operator, a function, a number, a parenthesis),
// so whole expressions are parsed and evaluated often, not only refused at the first byte.
// A refused text must give a reason in valid UTF-8 and a position within the text; a parsed one
// must name real fields, ascending, and give every sample the same value whether evaluated
// across the whole frame or alone.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "math_expression.h"
#include "output_streamer_structure.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "math expression fault: %s: %s\n", what, text.c_str());
    std::abort();
}

std::vector<std::string> friendly_names() {
    const OutputStreamerStructure layout;
    std::vector<std::string> names;
    for (const auto& entry : layout.fields_map) names.push_back(entry.first.toStdString());
    return names;
}

const char* const WORDS[] = {"+", "-",    "*",     "/",     "^",    "(",    ")",    ",",
                             " ", "abs(", "sqrt(", "sin(",  "cos(", "min(", "max(", "sign(",
                             "0", "1",    "2.5",   "1e300", "[",    "]"};

std::string fuzzed_text(FuzzedDataProvider& input, const std::vector<std::string>& names) {
    std::string text;
    const int pieces = input.ConsumeIntegralInRange<int>(0, 40);
    for (int i = 0; i < pieces && input.remaining_bytes() > 0; ++i) {
        switch (input.ConsumeIntegralInRange<int>(0, 3)) {
            case 0:
                text +=
                    "[" + names[input.ConsumeIntegralInRange<size_t>(0, names.size() - 1)] + "]";
                break;
            case 1:
                text += WORDS[input.ConsumeIntegralInRange<size_t>(0, std::size(WORDS) - 1)];
                break;
            default:
                text += input.ConsumeRandomLengthString(16);
                break;
        }
    }
    return text;
}

bool valid_utf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto lead = static_cast<unsigned char>(s[i]);
        const size_t extra = lead < 0x80    ? 0
                             : lead >= 0xF0 ? 3
                             : lead >= 0xE0 ? 2
                             : lead >= 0xC2 ? 1
                                            : 9;
        if (extra == 9 || i + extra >= s.size()) return false;
        for (size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

bool same_value(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

void check_parsed(const MathExpression& expression, FuzzedDataProvider& input, size_t field_count) {
    const std::vector<int>& fields = expression.fields();
    for (size_t k = 0; k < fields.size(); ++k) {
        if (fields[k] < 0 || static_cast<size_t>(fields[k]) >= field_count)
            fail("field index outside the layout", expression.text());
        if (k > 0 && fields[k] <= fields[k - 1]) fail("fields not ascending", expression.text());
    }
    // Over the evaluator's block of 512 samples now and then.
    const size_t count = input.ConsumeIntegralInRange<size_t>(1, 1100);
    std::vector<std::vector<int32_t>> frame(fields.size(), std::vector<int32_t>(count));
    for (auto& series : frame)
        for (int32_t& value : series) value = input.ConsumeIntegral<int32_t>();
    std::vector<const int32_t*> inputs;
    for (const auto& series : frame) inputs.push_back(series.data());
    const std::vector<double> values = expression.evaluate(inputs, count);
    for (size_t k : {size_t{0}, count / 2, count - 1}) {
        std::vector<const int32_t*> one;
        for (const auto& series : frame) one.push_back(series.data() + k);
        double alone = 0;
        expression.evaluate(one, 1, &alone);
        if (!same_value(alone, values[k]))
            fail("a sample differs when evaluated alone", expression.text());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<std::string> names = friendly_names();
    FuzzedDataProvider input(data, size);
    const std::string text = fuzzed_text(input, names);
    const MathExpression expression = MathExpression::parse(text, names);
    if (!expression.valid()) {
        if (expression.reason().empty()) fail("refused without a reason", text);
        if (!valid_utf8(expression.reason())) fail("reason is not UTF-8", text);
        if (expression.error_position() < -1 ||
            expression.error_position() > static_cast<int>(text.size()))
            fail("position outside the text", text);
        return 0;
    }
    if (!expression.reason().empty()) fail("a valid expression has a reason", text);
    check_parsed(expression, input, names.size());
    return 0;
}
