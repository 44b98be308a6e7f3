#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kx57::Unicode {

// UTF-8 scalars.
bool isValidUtf8(std::string_view text);
bool isAscii(std::string_view text);
// The scalar starting at offset; advances offset past it. An invalid or cut
// sequence reads as U+FFFD and advances by one byte.
char32_t decodeNext(std::string_view text, std::size_t& offset);
// The first scalar of text, U+FFFD for invalid bytes, 0 for empty text.
char32_t firstScalar(std::string_view text);
void appendUtf8(std::string& out, char32_t scalar);
// The longest prefix of at most maxBytes that does not cut a scalar.
std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes);

// Characters (grapheme clusters) are walked and indexed by IndexedText.

// Properties of a scalar (for a cluster: of its first scalar).
bool isWhiteSpace(char32_t scalar);
bool isAlphabetic(char32_t scalar);
// The Lowercase property.
bool isLowercase(char32_t scalar);
// General category N: decimal digits, letter numbers and other numbers.
bool isNumber(char32_t scalar);
// A space separator (general category Zs) or the tab: what trimming a line
// removes, line breaks not included.
bool isSpaceSeparatorOrTab(char32_t scalar);

// The text without the leading and trailing scalars that `strip` accepts.
std::string_view trimmed(std::string_view text, bool (*strip)(char32_t));

// Full, locale-independent case mapping.
std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);

// Canonical composition (NFC); invalid bytes become U+FFFD.
std::string nfc(std::string_view text);
// Canonical equivalence.
bool canonicallyEqual(std::string_view a, std::string_view b);

} // namespace kx57::Unicode
