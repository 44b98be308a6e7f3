#pragma once

#include <string>
#include <string_view>
#include <vector>

// Text operations that cut TI-BASIC statements into their pieces. Texts are
// walked by user-perceived characters (grapheme clusters, as IndexedText
// gives them). A string literal
// runs from a double quote to the next one, without escapes; inside it,
// parentheses, commas, colons and arrows are plain text. Failures are thrown
// as CalculatorError (syntax).
namespace kx57::BasicSyntax {

// Most parentheses open at once that balance() accepts.
inline constexpr int maximumNesting = 64;

// The store arrow; "->" outside a string literal means the same.
inline constexpr std::string_view storeArrow = "\u2192";

// True when the character `c` is exactly the ASCII character `ascii`.
inline bool is(std::string_view c, char ascii) { return c.size() == 1 && c[0] == ascii; }

// Space separators and the tab off both ends (never line breaks).
std::string_view trimmed(std::string_view text);

// Cuts at `separator` (one character) outside string literals and, when
// `parentheses` is set, outside parentheses too. Always one more part than
// cuts; parts are not trimmed.
std::vector<std::string> split(std::string_view text, std::string_view separator, bool parentheses);

// Comma-separated arguments at parenthesis depth 0, each trimmed; never empty.
std::vector<std::string> arguments(std::string_view text);

// One or two of A-Z, 0-9, θ; returns the text unchanged.
std::string label(std::string_view text);

bool isNumericVariable(std::string_view text); // A-Z or θ, untrimmed
bool isStringVariable(std::string_view text);  // Str0-Str9, untrimmed

// The trimmed text when it names a numeric or string variable.
std::string variable(std::string_view text);

// Closes an unterminated string literal and open parentheses at the end;
// fails on a ")" without its "(" or on more than 64 open at once.
std::string balance(std::string_view text);

// The arguments of a parenthesised tail such as "(I,1,N", after balance().
std::vector<std::string> functionArguments(std::string_view text);

// The parts between store arrows outside string literals, each trimmed.
std::vector<std::string> splitArrow(std::string_view text);

} // namespace kx57::BasicSyntax
