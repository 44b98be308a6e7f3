/*
 * Decodes, checks, trims and case-maps UTF-8 text held in plain byte strings. decodeNext is the
 * base: validation, the first scalar and trimming all walk the text through it, so they agree on
 * what an invalid sequence is. The property tests settle ASCII themselves and ask ICU for the
 * rest. Case mapping and normalization return early for ASCII text; other text makes a round trip
 * through ICU's UTF-16 strings. The functions keep no state between calls.
 */
#include "base/Unicode.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace kx57::Unicode {

bool isAscii(std::string_view text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// The caller must pass an offset inside the text, since the first byte is read unchecked. Each
// failure moves on by exactly one byte, so a loop over the text ends, and a valid sequence right
// after a bad byte is still found.
char32_t decodeNext(std::string_view text, std::size_t& offset)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char b0 = byte(offset);
    if (b0 < 0x80) {
        ++offset;
        return b0;
    }
    int length = 0;
    char32_t scalar = 0;
    char32_t minimum = 0;
    // C0 and C1 could only start overlong forms of ASCII, and F5 upwards only values past
    // U+10FFFF, so they fall to the last branch together with stray continuation bytes.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        scalar = b0 & 0x1F;
        minimum = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        scalar = b0 & 0x0F;
        minimum = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        scalar = b0 & 0x07;
        minimum = 0x10000;
    } else {
        ++offset;
        return 0xFFFD;
    }
    // Must come before the loop below, which reads all of the sequence's bytes without a bounds
    // check.
    if (offset + length > text.size()) {
        ++offset;
        return 0xFFFD;
    }
    for (int k = 1; k < length; ++k) {
        const unsigned char b = byte(offset + k);
        if ((b & 0xC0) != 0x80) {
            ++offset;
            return 0xFFFD;
        }
        scalar = (scalar << 6) | (b & 0x3F);
    }
    // The lead byte alone does not rule out everything: E0 9F BF decodes to 0x7FF, which is below
    // the three-byte minimum of 0x800 and so overlong, and ED A0 80 decodes to the surrogate
    // 0xD800.
    if (scalar < minimum || scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) {
        ++offset;
        return 0xFFFD;
    }
    offset += length;
    return scalar;
}

bool isValidUtf8(std::string_view text)
{
    std::size_t offset = 0;
    while (offset < text.size()) {
        const std::size_t before = offset;
        const char32_t c = decodeNext(text, offset);
        if (c == 0xFFFD && offset - before == 1) // a real U+FFFD takes three bytes
            return false;
    }
    return true;
}

char32_t firstScalar(std::string_view text)
{
    if (text.empty())
        return 0;
    std::size_t offset = 0;
    return decodeNext(text, offset);
}

// Splits the value into six-bit groups behind a lead byte that tells the length: U+20AC gives E2
// 82 AC. The value is not checked, so it is for the caller to pass a real scalar.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    // text[end] is the first byte left out, readable because the text is longer than maxBytes. For
    // C3 A9 with maxBytes 1 it is the continuation byte A9, so the cut moves back to 0 and the
    // result is empty.
    std::size_t end = maxBytes;
    // Step back over continuation bytes so that no scalar is cut.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// ASCII answers without asking ICU: scanners call these on every character.
bool isWhiteSpace(char32_t scalar)
{
    if (scalar < 0x80)
        return scalar == ' ' || (scalar >= '\t' && scalar <= '\r');
    return u_hasBinaryProperty(static_cast<UChar32>(scalar), UCHAR_WHITE_SPACE);
}

bool isAlphabetic(char32_t scalar)
{
    if (scalar < 0x80)
        return (scalar >= 'a' && scalar <= 'z') || (scalar >= 'A' && scalar <= 'Z');
    return u_hasBinaryProperty(static_cast<UChar32>(scalar), UCHAR_ALPHABETIC);
}

bool isLowercase(char32_t scalar)
{
    if (scalar < 0x80)
        return scalar >= 'a' && scalar <= 'z';
    // The property is wider than general category Ll: it also holds for U+00AA, a letter of
    // category Lo.
    return u_isULowercase(static_cast<UChar32>(scalar));
}

bool isNumber(char32_t scalar)
{
    if (scalar < 0x80)
        return scalar >= '0' && scalar <= '9';
    return (U_GET_GC_MASK(static_cast<UChar32>(scalar)) & U_GC_N_MASK) != 0;
}

bool isSpaceSeparatorOrTab(char32_t scalar)
{
    // The tab is named here because its general category is control, not space separator.
    if (scalar < 0x80)
        return scalar == ' ' || scalar == '\t';
    return u_charType(static_cast<UChar32>(scalar)) == U_SPACE_SEPARATOR;
}

std::string_view trimmed(std::string_view text, bool (*strip)(char32_t))
{
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t next = begin;
        if (!strip(decodeNext(text, next)))
            break;
        begin = next;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Step back to the start of the scalar that ends at `end`.
        std::size_t start = end - 1;
        // A scalar has at most four bytes, so the step back stops there. The decode below must
        // then end exactly at `end`: in 61 80 it starts at 61 and stops one byte short, so the
        // stray 80 ends the trimming and is kept.
        while (start > begin && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        std::size_t probe = start;
        const char32_t scalar = decodeNext(text, probe);
        if (probe != end || !strip(scalar))
            break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

namespace {

std::string toUtf8(const icu::UnicodeString& s)
{
    std::string out;
    s.toUTF8String(out);
    return out;
}

icu::UnicodeString fromUtf8(std::string_view text)
{
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

} // namespace

std::string lowercased(std::string_view text)
{
    if (isAscii(text)) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    // The root locale keeps the result independent of the user's language, such as the Turkish
    // dotless i. The length may change: uppercasing U+00DF gives "SS".
    return toUtf8(fromUtf8(text).toLower(icu::Locale::getRoot()));
}

std::string uppercased(std::string_view text)
{
    if (isAscii(text)) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        return out;
    }
    return toUtf8(fromUtf8(text).toUpper(icu::Locale::getRoot()));
}

std::string nfc(std::string_view text)
{
    if (isAscii(text))
        return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    // Even without a normalizer the text takes the UTF-16 round trip, so invalid bytes become
    // U+FFFD just as they do on success.
    if (U_FAILURE(status))
        return toUtf8(fromUtf8(text));
    const icu::UnicodeString result = normalizer->normalize(fromUtf8(text), status);
    if (U_FAILURE(status))
        return toUtf8(fromUtf8(text));
    return toUtf8(result);
}

bool canonicallyEqual(std::string_view a, std::string_view b)
{
    if (a == b)
        return true;
    // ASCII is its own NFC, so two different ASCII texts cannot be equivalent. Other texts need
    // the comparison below: C3 A9 equals 65 CC 81.
    if (isAscii(a) && isAscii(b))
        return false;
    return nfc(a) == nfc(b);
}

} // namespace kx57::Unicode
