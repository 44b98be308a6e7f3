/*
 * Checks how ExpressionLexer::scan turns calculator text into tokens, and which errors it raises
 * for text it refuses. The helper scanned runs the lexer and flattens the outcome into one string,
 * either the described tokens or the error's display text, so a single table of input and expected
 * text can cover successes and failures. Tests that need an exact token count or number value call
 * the lexer directly. Token counts taken from the lexer include the closing end token, which
 * scanned leaves out of its text.
 */
#include "core/engine/CalculatorError.h"
#include "core/engine/ExpressionLexer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>
#include <vector>

using namespace kx57;
using namespace kx57::expression;

namespace {

// A token as a short text: numbers by value, names by their text.
std::string describe(const LexedExpression& lexed, const Token& token)
{
    switch (token.kind) {
    case TokenKind::number: {
        char buffer[40];
        // Seventeen significant digits tell any two different doubles apart, so the expected texts
        // pin the exact value. That is why 0.1 is listed as 0.10000000000000001.
        std::snprintf(buffer, sizeof buffer, "%.17g", token.number);
        return buffer;
    }
    // The text of a name is looked up through the lexed expression, so a token has to be described
    // together with the expression it came from.
    case TokenKind::name: return "name:" + std::string(lexed.name(token));
    case TokenKind::plus: return "+";
    case TokenKind::minus: return "-";
    case TokenKind::times: return "*";
    case TokenKind::divide: return "/";
    case TokenKind::power: return "^";
    case TokenKind::root: return "root";
    case TokenKind::pi: return "pi";
    case TokenKind::squareRoot: return "sqrt";
    case TokenKind::factorial: return "!";
    case TokenKind::percent: return "%";
    case TokenKind::open: return "(";
    case TokenKind::close: return ")";
    case TokenKind::comma: return ",";
    case TokenKind::end: return "end";
    }
    // Reached only when the kind matches no case above. A new kind must be added to the switch, or
    // it shows up as a question mark in the compared text.
    return "?";
}

// The tokens before `end`, space-separated, or the error's display text.
std::string scanned(const std::string& text)
{
    try {
        const LexedExpression lexed = ExpressionLexer::scan(text);
        // A failed EXPECT_EQ does not stop the function, so the text is still built and compared
        // by the caller.
        EXPECT_EQ(lexed.tokens.back().kind, TokenKind::end);
        std::string result;
        // Writing i + 1 < size() skips the final token without subtracting from an unsigned size.
        // Blank input holds only the end token and so gives an empty string.
        for (std::size_t i = 0; i + 1 < lexed.tokens.size(); ++i)
            result += (i ? " " : "") + describe(lexed, lexed.tokens[i]);
        return result;
    } catch (const CalculatorError& error) {
        // Only CalculatorError becomes text. Another exception type leaves the helper and fails
        // the test.
        return error.errorDescription();
    }
}

const std::string needsExponent = "ERR:SYNTAX \u2014 Scientific notation needs an exponent after E.";
const std::string needsNumber = "ERR:SYNTAX \u2014 A decimal point needs a number.";
const std::string tooComplex = "ERR:LIMIT \u2014 Expression is too long or deeply nested.";
const std::string overflow = "ERR:OVERFLOW \u2014 Result is outside the finite real number range.";
// The character is passed as a string because it can take several bytes, such as a digit with a
// combining mark, or be a NUL byte.
std::string unexpected(const std::string& c) { return "ERR:SYNTAX \u2014 Unexpected character \u2018" + c + "\u2019."; }

} // namespace

TEST(ExpressionLexer, TokenTable)
{
    // Case matters for exponents: "2e" is 2 followed by the name e, while "2E" is an error. A
    // second decimal point starts a new number, so "1.2.3" gives 1.2 and .3. Too large a literal
    // is an overflow error, but one too small becomes 0. A multiplication is inserted when a
    // number follows pi, not when a name does or when the number comes first. The NUL case passes
    // its length because a plain C string would end before it, and "\xFF" "2" is split so that the
    // 2 does not join the hex escape.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"2e", "2 name:e"},
        {"2e3", "2000"},
        {"2E3", "2000"},
        {"2e-3", "0.002"},
        {"2e+1", "20"},
        {"2E", needsExponent},
        {"2E+", needsExponent},
        {"2E-", needsExponent},
        {"2Ex", needsExponent},
        {"2e+", "2 name:e +"},
        {"2ex", "2 name:ex"},
        {"e2", "name:e2"},
        {"2x3", "2 name:x3"},
        {".", needsNumber},
        {"..", needsNumber},
        {".5", "0.5"},
        {"5.", "5"},
        {"5.e1", "50"},
        {"1.2.3", "1.2 0.29999999999999999"},
        {"1e309", overflow},
        {"1e-400", "0"},
        {"1e-320", "9.9998886718268301e-321"},
        {"\u03C02", "pi * 2"},
        {"\u03C0 2", "pi * 2"},
        {"2\u03C0", "2 pi"},
        {"\u03C0x", "pi name:x"},
        {"x\u03C0", "name:x pi"},
        {"nroot", "root"},
        {"NRoot", "root"},
        {"NROOT", "root"},
        {"nroot8", "name:nroot8"},
        {"2 # 3", unexpected("#")},
        {"\u0663", unexpected("\u0663")},
        {"\u00B3", unexpected("\u00B3")},
        {"", ""},
        {"   \t\n", ""},
        {"+-*/^!%(),", "+ - * / ^ ! % ( ) ,"},
        {"\u00D7\u00B7\u00F7\u221A", "* * / sqrt"},
        {"3\u00B2", "3 ^ 2"},
        {"x\u207B\u00B9", "name:x ^ ( - 1 )"},
        {"5\u22122", "5 - 2"},
        {"_a1_", "name:_a1_"},
        {"\u03B8\u03C0", "name:\u03B8 pi"},        // pi ends a name
        {"e\u0301x", "name:e\u0301x"},             // a letter with a combining mark is one character
        {"2\u0301", unexpected("2\u0301")},         // a digit with a mark is no digit
        {"\u0301", unexpected("\u0301")},           // a lone combining mark
        {std::string("1\0", 2), unexpected(std::string("\0", 1))},
        {"\xFF" "2", unexpected("\uFFFD")},       // bytes that are not UTF-8
        {"\u00A02", "2"},                           // no-break space is white space
        {"123456789012345678901234567890", "1.2345678901234568e+29"},
        {"0.1", "0.10000000000000001"},
        {"9007199254740993", "9007199254740992"},
        {"4.35", "4.3499999999999996"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(scanned(text), expected) << "input: " << text;
}

TEST(ExpressionLexer, NumbersAreCorrectlyRounded)
{
    // The short-literal path must agree with the C library's conversion.
    for (const char* literal : {"0.3", "1.7976931348623157e308", "2.2250738585072014e-308", "123.456e-7", "8.5e21",
             "0.000000000000000000001", "17976931348623157", "3.0e22", "1.5e-22", "4.9406564584124654e-324"}) {
        const LexedExpression lexed = ExpressionLexer::scan(literal);
        // Two tokens are the number and the end token. The assertion stops the test before
        // tokens[0] is read if the literal was split.
        ASSERT_EQ(lexed.tokens.size(), 2u) << literal;
        // The comparison is exact, so a result one rounding step away from strtod fails.
        EXPECT_EQ(lexed.tokens[0].number, std::strtod(literal, nullptr)) << literal;
    }
}

TEST(ExpressionLexer, Limits)
{
    // Blanks yield no tokens, so this pair tests the byte limit alone: 4096 bytes pass and 4097
    // fail.
    EXPECT_EQ(scanned(std::string(4096, ' ')), "");
    EXPECT_EQ(scanned(std::string(4097, ' ')), tooComplex);
    std::string divisions;
    for (int i = 0; i < 2049; ++i)
        divisions += "\u00F7"; // 4098 bytes, fewer than 4096 characters
    EXPECT_EQ(scanned(divisions), tooComplex);
    // 2048 tokens pass, 2049 fail; the inserted multiplication after pi counts.
    EXPECT_EQ(ExpressionLexer::scan(std::string(2048, '(')).tokens.size(), 2049u);
    EXPECT_EQ(scanned(std::string(2049, '(')), tooComplex);
    // 2045 parentheses, pi, the inserted multiplication and 2 make 2048 tokens, and the end token
    // brings the size to 2049. One more parenthesis crosses the limit.
    EXPECT_EQ(ExpressionLexer::scan(std::string(2045, '(') + "\u03C02").tokens.size(), 2049u);
    EXPECT_EQ(scanned(std::string(2046, '(') + "\u03C02"), tooComplex);
    // Rewrites may grow the text past the byte limit.
    std::string squares = "2";
    for (int i = 0; i < 1000; ++i)
        squares += "\u00B2"; // 2001 bytes, 2001 tokens after rewriting
    // The leading 2 gives one token and each superscript two, a power sign and a 2, so 1 + 2 *
    // 1000 + 1 for the end token is 2002.
    EXPECT_EQ(ExpressionLexer::scan(squares).tokens.size(), 2002u);
}
