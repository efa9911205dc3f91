#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The words of a math channel's expression, read from its UTF-8 text: fields in square brackets
// by their friendly names, numbers, the offered functions, + - * / ^, parentheses and the comma
// between a function's arguments. Everything else is refused here with a reason, so the parser
// behind never sees an operator, a name or a character that is not offered. Positions count
// characters (code points) from 0; a byte that is not UTF-8 counts as one character.
class MathLexer {
public:
    enum class Kind { FIELD, NUMBER, FUNCTION, OPERATOR, OPEN, CLOSE, COMMA };

    struct Token {
        Kind kind;
        int position;
        int field = -1;    // FIELD: the field index
        double value = 0;  // NUMBER
        std::string text;  // FUNCTION: its name; OPERATOR, OPEN, CLOSE, COMMA: the character
    };

    static constexpr int MAX_LENGTH = 500;  // characters

    // field_names[i] is the friendly name of field i; function_names are the functions offered.
    // Check ok() before reading tokens().
    MathLexer(const std::string& text, const std::vector<std::string>& field_names,
              const std::vector<std::string>& function_names);

    bool ok() const { return _reason.empty(); }
    // Why the text was refused, in Russian, and where (-1 when no place is meant).
    const std::string& reason() const { return _reason; }
    int error_position() const { return _error_position; }

    const std::vector<Token>& tokens() const { return _tokens; }
    // Number of characters of the text.
    int length() const { return static_cast<int>(_chars.size()); }

    // "в позиции N" (N counted from 1) or "в конце выражения" when the position is past the end.
    static std::string where(int position, int length);
    // "синтаксическая ошибка <where>", with ": <detail>" after it when a detail is given.
    static std::string syntax_error(int position, int length, const std::string& detail);

private:
    void _read(const std::vector<std::string>& field_names,
               const std::vector<std::string>& function_names);
    void _read_field(const std::vector<std::string>& field_names);
    void _read_number();
    void _read_name(const std::vector<std::string>& function_names);
    void _refuse(std::string reason, int position);
    // The characters [from, to) as UTF-8, a byte that was not UTF-8 as U+FFFD.
    std::string _text(size_t from, size_t to) const;
    // The same, cut to a readable length for a message.
    std::string _quoted(size_t from, size_t to) const;

    std::vector<char32_t> _chars;
    size_t _at = 0;
    // Per open parenthesis: whether it opened a function's arguments.
    std::vector<bool> _open_calls;
    std::vector<int> _open_positions;
    std::vector<Token> _tokens;
    std::string _reason;
    int _error_position = -1;
};
