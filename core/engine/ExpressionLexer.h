#pragma once

// Internals of the expression engine: tokens, functions and the recorded
// program live in kx57::expression.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kx57 {
class IndexedText;
}

namespace kx57::expression {

enum class TokenKind : std::uint8_t {
    number,
    name,
    plus,
    minus,
    times,
    divide,
    power,
    root,
    pi,
    squareRoot,
    factorial,
    percent,
    open,
    close,
    comma,
    end,
};

// What a name means to the parser, decided once while lexing from its
// lower-case form (or, for the constant e, its exact spelling).
enum class NameClass : std::uint8_t { variable, function, pi, e, ans };

struct Token {
    TokenKind kind = TokenKind::end;
    NameClass nameClass = NameClass::variable;
    std::int8_t function = -1; // a FunctionId for NameClass::function
    std::uint32_t offset = 0;  // name text: byte range in LexedExpression::text()
    std::uint32_t length = 0;
    double number = 0;
};

// The tokens of one prepared expression; name tokens point into text().
class LexedExpression {
public:
    std::vector<Token> tokens;

    std::string_view text() const { return rewritten_ ? std::string_view(prepared_) : input_; }
    std::string_view name(const Token& token) const { return text().substr(token.offset, token.length); }

private:
    friend struct ExpressionLexerAccess;
    std::string_view input_;
    std::string prepared_;
    bool rewritten_ = false;
};

namespace ExpressionLexer {

constexpr std::size_t maximumBytes = 4096;
constexpr std::size_t maximumTokens = 2048;

// Prepares the text (length limit, typographic rewrites) and cuts it into
// tokens ending with `end`. Throws CalculatorError. The result may refer to
// `text`, which must outlive it.
LexedExpression scan(std::string_view text);

// Where a number literal starting at character `start` ends: digits with at
// most one point, then an exponent ("E" or "e", an optional sign, digits)
// when digits follow the letter. Readers of calculator text share it, each
// with its own messages.
struct Literal {
    std::size_t mantissaEnd = 0; // past the digits and the point
    std::size_t end = 0;         // past the exponent too, when it has digits
    bool digits = false;         // the mantissa holds a digit
    bool bareExponent = false;   // "E" or "e" follows, but no exponent digits
    bool capital = false;        // that letter is "E"
    bool sign = false;           // a sign follows that letter
};
Literal literalAt(const IndexedText& characters, std::size_t start);

} // namespace ExpressionLexer

} // namespace kx57::expression
