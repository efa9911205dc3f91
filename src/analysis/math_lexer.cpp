/*
 * Tokenises a math channel's text for MathExpression. The text is decoded from UTF-8 into code
 * points and refused outright when it is too long or blank; otherwise it is scanned left to right
 * into fields, numbers, function names, operators, parentheses and commas. A field's bracketed
 * name is looked up in field_names and stored as its index, and names outside brackets must be
 * offered functions. A stack of open parentheses records which ones opened a call. The first
 * refusal stores a Russian reason and a code-point position and clears the tokens.
 */
#include "math_lexer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;
// A field's name in a message is cut after this many characters.
constexpr size_t QUOTED_LENGTH = 40;
// Characters of operators that are not offered: read as one run to name the operator.
const std::u32string REFUSED_OPERATOR_CHARS = U"=<>!&|?:%~";

// Decodes UTF-8; a byte that does not start a well-formed sequence becomes one U+FFFD.
// Stops once more than `limit` characters are read: the rest need not be looked at.
std::vector<char32_t> decode(const std::string& text, size_t limit) {
    std::vector<char32_t> chars;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    // Reading up to limit + 1 characters lets the constructor tell an over-long text from one of
    // exactly limit.
    while (i < n && chars.size() <= limit) {
        const unsigned char lead = s[i];
        int extra = 0;
        char32_t c = lead;
        char32_t least = 0;
        // Lead bytes C0, C1 and F5 to FF, and continuation bytes 80 to BF standing alone, start no
        // valid sequence and take extra = -1.
        if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3, c = lead & 0x07, least = 0x10000;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2, c = lead & 0x0F, least = 0x800;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1, c = lead & 0x1F, least = 0x80;
        } else if (lead >= 0x80) {
            extra = -1;
        }
        // A sequence cut off by the end of the text fails.
        bool good = extra >= 0 && i + static_cast<size_t>(extra) < n;
        for (int k = 1; good && k <= extra; ++k) {
            const unsigned char next = s[i + static_cast<size_t>(k)];
            good = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms, values past U+10FFFF and surrogates fail: E0 80 80 decodes to 0, under
        // 0x800, so it gives U+FFFD, and then each 80 byte gives another, three in all.
        if (good && extra > 0) good = c >= least && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
        chars.push_back(good ? c : REPLACEMENT);
        // On failure only the lead byte is consumed, so the next byte is read afresh.
        i += good ? static_cast<size_t>(extra) + 1 : 1;
    }
    return chars;
}

void append_utf8(std::string& out, char32_t c) {
    // Control characters are written as U+FFFD in messages and in names.
    if (c < 0x20 || c == 0x7F) c = REPLACEMENT;  // a control character in a message
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool is_digit(char32_t c) {
    return c >= '0' && c <= '9';
}
bool is_name_start(char32_t c) {
    // ASCII letters only: a Cyrillic letter outside square brackets is refused as an invalid
    // character.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool is_name_char(char32_t c) {
    return is_name_start(c) || is_digit(c);
}
bool is_blank(char32_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

std::string MathLexer::where(int position, int length) {
    // Messages count from 1; a position outside the text gets the end-of-expression wording.
    if (position < 0 || position >= length) return "в конце выражения";
    return "в позиции " + std::to_string(position + 1);
}

// With an empty detail, the message stops after the place.
std::string MathLexer::syntax_error(int position, int length, const std::string& detail) {
    return "синтаксическая ошибка " + where(position, length) +
           (detail.empty() ? "" : ": " + detail);
}

MathLexer::MathLexer(const std::string& text, const std::vector<std::string>& field_names,
                     const std::vector<std::string>& function_names)
    : _chars(decode(text, MAX_LENGTH)) {
    // decode stopped at MAX_LENGTH + 1 characters, so a larger size means the text is too long.
    if (_chars.size() > static_cast<size_t>(MAX_LENGTH)) {
        _refuse("выражение длиннее " + std::to_string(MAX_LENGTH) + " символов", -1);
        return;
    }
    if (std::all_of(_chars.begin(), _chars.end(), is_blank)) {
        _refuse("пустое выражение", -1);
        return;
    }
    _read(field_names, function_names);
}

void MathLexer::_read(const std::vector<std::string>& field_names,
                      const std::vector<std::string>& function_names) {
    // The loop tests ok() every round, so the first refusal ends the scan.
    while (ok() && _at < _chars.size()) {
        const char32_t c = _chars[_at];
        const int position = static_cast<int>(_at);
        if (is_blank(c)) {
            ++_at;
        } else if (c == '[') {
            _read_field(field_names);
        } else if (is_digit(c) ||
                   (c == '.' && _at + 1 < _chars.size() && is_digit(_chars[_at + 1]))) {
            // Reached for a digit, or for a dot before a digit as in .5; a lone dot falls through
            // to the invalid-character refusal.
            _read_number();
        } else if (is_name_start(c)) {
            _read_name(function_names);
        } else if (c == '+' || c == '-' || c == '*' || c == '/' || c == '^') {
            _tokens.push_back(
                {Kind::OPERATOR, position, -1, 0, std::string(1, static_cast<char>(c))});
            ++_at;
        } else if (c == '(') {
            // A parenthesis right after a function name opens a call, and only a call may hold
            // commas.
            const bool call = !_tokens.empty() && _tokens.back().kind == Kind::FUNCTION;
            _open_calls.push_back(call);
            _open_positions.push_back(position);
            _tokens.push_back({Kind::OPEN, position, -1, 0, "("});
            ++_at;
        } else if (c == ')') {
            if (_open_calls.empty()) {
                _refuse(syntax_error(position, length(), "лишняя закрывающая скобка"), position);
                return;
            }
            _open_calls.pop_back();
            _open_positions.pop_back();
            _tokens.push_back({Kind::CLOSE, position, -1, 0, ")"});
            ++_at;
        } else if (c == ',') {
            // Only the innermost parenthesis counts: in min(1, (2, 3)) the second comma is
            // refused.
            if (_open_calls.empty() || !_open_calls.back()) {
                _refuse(syntax_error(position, length(), "запятая вне скобок функции"), position);
                return;
            }
            _tokens.push_back({Kind::COMMA, position, -1, 0, ","});
            ++_at;
        } else if (REFUSED_OPERATOR_CHARS.find(c) != std::u32string::npos) {
            // The whole run is quoted, so <= is named as one operator.
            size_t end = _at;
            while (end < _chars.size() &&
                   REFUSED_OPERATOR_CHARS.find(_chars[end]) != std::u32string::npos)
                ++end;
            _refuse("оператор «" + _quoted(_at, end) + "» " + where(position, length()) +
                        " не поддерживается",
                    position);
        } else if (c == ']') {
            _refuse(syntax_error(position, length(), "лишняя квадратная скобка"), position);
        } else {
            _refuse(
                "недопустимый символ «" + _quoted(_at, _at + 1) + "» " + where(position, length()),
                position);
        }
    }
    // The innermost parenthesis still open is the one reported.
    if (ok() && !_open_calls.empty()) {
        const int position = _open_positions.back();
        _refuse(syntax_error(position, length(), "не закрыта скобка"), position);
    }
}

void MathLexer::_read_field(const std::vector<std::string>& field_names) {
    const size_t open = _at;
    const int position = static_cast<int>(open);
    // The name runs to the first ] after the bracket and is compared with field_names as it
    // stands, blanks included; the first equal name gives the index.
    const auto close =
        std::find(_chars.begin() + static_cast<std::ptrdiff_t>(open), _chars.end(), U']');
    if (close == _chars.end()) {
        _refuse(syntax_error(position, length(), "не закрыта квадратная скобка"), position);
        return;
    }
    const size_t end = static_cast<size_t>(close - _chars.begin());
    const std::string name = _text(open + 1, end);
    const auto found = std::find(field_names.begin(), field_names.end(), name);
    if (found == field_names.end()) {
        _refuse("нет поля «" + _quoted(open + 1, end) + "»", position);
        return;
    }
    _tokens.push_back(
        {Kind::FIELD, position, static_cast<int>(found - field_names.begin()), 0, std::string()});
    _at = end + 1;
}

void MathLexer::_read_number() {
    const size_t start = _at;
    std::string digits;
    auto take_digits = [&] {
        while (_at < _chars.size() && is_digit(_chars[_at]))
            digits += static_cast<char>(_chars[_at++]);
    };
    take_digits();
    if (_at < _chars.size() && _chars[_at] == '.') {
        digits += '.';
        ++_at;
        take_digits();
    }
    // An exponent only when digits follow the e and its sign; otherwise the e starts a name.
    if (_at < _chars.size() && (_chars[_at] == 'e' || _chars[_at] == 'E')) {
        size_t k = _at + 1;
        if (k < _chars.size() && (_chars[k] == '+' || _chars[k] == '-')) ++k;
        if (k < _chars.size() && is_digit(_chars[k])) {
            digits += 'e';
            // The e and any sign are copied, then the exponent's digits: 3e+4 gives 30000.
            for (++_at; _at < k; ++_at) digits += static_cast<char>(_chars[_at]);
            take_digits();
        }
    }
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // A value that overflows a double, such as 1e400, is refused rather than read as infinity.
    if (error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value)) {
        _refuse("число вне диапазона " + where(static_cast<int>(start), length()),
                static_cast<int>(start));
        return;
    }
    _tokens.push_back({Kind::NUMBER, static_cast<int>(start), -1, value, std::string()});
}

void MathLexer::_read_name(const std::vector<std::string>& function_names) {
    const size_t start = _at;
    while (_at < _chars.size() && is_name_char(_chars[_at])) ++_at;
    // The name is read whole, so sin2 is one unknown name, not sin followed by 2.
    const std::string name = _text(start, _at);
    if (std::find(function_names.begin(), function_names.end(), name) == function_names.end()) {
        std::string list;
        // The refusal lists the offered functions, comma-separated, in the order given.
        for (const std::string& f : function_names) list += (list.empty() ? "" : ", ") + f;
        _refuse("имя «" + _quoted(start, _at) + "» " + where(static_cast<int>(start), length()) +
                    " не поддерживается; функции: " + list,
                static_cast<int>(start));
        return;
    }
    _tokens.push_back({Kind::FUNCTION, static_cast<int>(start), -1, 0, name});
}

// Clearing the tokens leaves a refused lexer with nothing half-read.
void MathLexer::_refuse(std::string reason, int position) {
    _reason = std::move(reason);
    _error_position = position;
    _tokens.clear();
}

std::string MathLexer::_text(size_t from, size_t to) const {
    std::string out;
    for (size_t i = from; i < to; ++i) append_utf8(out, _chars[i]);
    return out;
}

std::string MathLexer::_quoted(size_t from, size_t to) const {
    // Over QUOTED_LENGTH characters, the first QUOTED_LENGTH are kept and an ellipsis is added.
    if (to - from <= QUOTED_LENGTH) return _text(from, to);
    return _text(from, from + QUOTED_LENGTH) + "…";
}
