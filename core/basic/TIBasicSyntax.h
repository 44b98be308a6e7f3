#pragma once

#include "base/Unicode.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Text operations that cut TI-BASIC statements into their pieces. Texts are
// walked by user-perceived characters (grapheme clusters). A string literal
// runs from a double quote to the next one, without escapes; inside it,
// parentheses, commas, colons and arrows are plain text. Failures are thrown
// as CalculatorError (syntax).
namespace kx57::BasicSyntax {

// Most parentheses open at once that balance() accepts.
inline constexpr int maximumNesting = 64;

// The store arrow; "->" outside a string literal means the same.
inline constexpr std::string_view storeArrow = "\u2192";

// Walks a text by characters (grapheme clusters) like Unicode::GraphemeCursor,
// but asks ICU only about the stretches around non-ASCII bytes: between two
// ASCII characters other than CR LF there is always a boundary, so a program
// that is mostly ASCII is walked at the speed of a byte loop.
class Characters {
public:
    explicit Characters(std::string_view text) : text_(text) {}
    Characters(const Characters&) = delete;
    Characters& operator=(const Characters&) = delete;

    bool atEnd() const { return position_ >= text_.size(); }
    std::size_t position() const { return position_; }
    // The next character, advancing past it; empty at the end.
    std::string_view next()
    {
        const std::size_t start = position_;
        if (!region_ && start < text_.size()) {
            const auto byte = static_cast<unsigned char>(text_[start]);
            if (byte < 0x80 && byte != '\r' &&
                (start + 1 == text_.size() || static_cast<unsigned char>(text_[start + 1]) < 0x80)) {
                position_ = start + 1;
                return text_.substr(start, 1);
            }
        }
        return nextSlow();
    }

private:
    std::string_view nextSlow();

    std::string_view text_;
    std::size_t position_ = 0;
    std::size_t regionStart_ = 0;
    std::size_t regionEnd_ = 0;
    std::optional<Unicode::GraphemeCursor> region_; // over text_[regionStart_, regionEnd_)
};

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
