/*
 * Checks text segmentation and character queries against fixed strings. Iterating an IndexedText
 * gives slices of the source text, one per visible character, and the static functions of Unicode
 * answer about validity, properties, case and canonical equality. The tests share no state.
 */
#include "base/IndexedText.h"
#include "base/Unicode.h"

#include <gtest/gtest.h>

using namespace kx57;

TEST(Unicode, GraphemeClusters)
{
    struct Case {
        std::string text;
        std::vector<std::string> clusters;
    };
    // The θ1 literal is split in two because a hex escape swallows the hex digits after it:
    // "\xB81" would be one escape, too large for a char.
    const std::vector<Case> cases = {
        {"", {}},
        {"ab", {"a", "b"}},
        {"a\r\nb", {"a", "\r\n", "b"}},
        {"e\xCC\x81x", {"e\xCC\x81", "x"}},                          // e + combining acute
        {"\xCC\x81", {"\xCC\x81"}},                                   // lone combining mark
        {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"}}, // flag
        {"\xCE\xB8" "1", {"\xCE\xB8", "1"}},                          // θ1
    };
    for (const auto& c : cases) {
        std::vector<std::string> got;
        for (auto g : IndexedText(c.text))
            got.emplace_back(g);
        EXPECT_EQ(got, c.clusters) << c.text;
        EXPECT_EQ(IndexedText(c.text).size(), c.clusters.size());
    }
}

TEST(Unicode, InvalidBytesNeverFail)
{
    // FF cannot occur in UTF-8, C3 lacks its continuation byte, and 80 continues nothing.
    const std::string bad = "a\xFF\xC3(\x80z";
    std::size_t total = 0;
    for (auto g : IndexedText(bad))
        total += g.size();
    // The slices add up to 6 bytes, so nothing is dropped or replaced.
    EXPECT_EQ(total, bad.size());
    EXPECT_FALSE(Unicode::isValidUtf8(bad));
    EXPECT_TRUE(Unicode::isValidUtf8("\xEF\xBF\xBD \xCE\xB8"));
    EXPECT_FALSE(Unicode::isValidUtf8("\xED\xA0\x80")); // surrogate
    EXPECT_FALSE(Unicode::isValidUtf8("\xC0\xAF"));     // overlong
}

TEST(Unicode, PropertiesAndCase)
{
    EXPECT_TRUE(Unicode::isWhiteSpace(U' '));
    EXPECT_TRUE(Unicode::isWhiteSpace(U'\u00A0'));
    EXPECT_TRUE(Unicode::isWhiteSpace(U'\u2028'));
    EXPECT_FALSE(Unicode::isWhiteSpace(U'x'));
    EXPECT_TRUE(Unicode::isAlphabetic(U'\u03B8'));
    EXPECT_FALSE(Unicode::isAlphabetic(U'1'));
    // U+00AA is a letter without case by category, yet has the Lowercase property.
    for (const char32_t lower : {U'a', U'\u00DF', U'\u03B8', U'\u00AA'})
        EXPECT_TRUE(Unicode::isLowercase(lower)) << static_cast<unsigned>(lower);
    for (const char32_t other : {U'A', U'1', U'\u0398', U'\u05D0'})
        EXPECT_FALSE(Unicode::isLowercase(other)) << static_cast<unsigned>(other);
    for (const char32_t number : {U'7', U'\u0663', U'\u00B2', U'\u216B'})
        EXPECT_TRUE(Unicode::isNumber(number)) << static_cast<unsigned>(number);
    for (const char32_t other : {U'x', U'.', U'\u03C0'})
        EXPECT_FALSE(Unicode::isNumber(other)) << static_cast<unsigned>(other);
    EXPECT_EQ(Unicode::lowercased("ANS"), "ans");
    EXPECT_EQ(Unicode::lowercased("\xCE\x98"), "\xCE\xB8"); // Θ -> θ
    // One letter becomes two, so the result can't be built character for character.
    EXPECT_EQ(Unicode::uppercased("stra\xC3\x9F" "e"), "STRASSE");
}

TEST(Unicode, NfcAndPrefix)
{
    EXPECT_TRUE(Unicode::canonicallyEqual("\xC3\xA9", "e\xCC\x81"));
    EXPECT_FALSE(Unicode::canonicallyEqual("e", "\xC3\xA9"));
    // θ takes bytes 2 and 3; a limit of 2 would split it.
    EXPECT_EQ(Unicode::utf8Prefix("a\xCE\xB8", 2), "a");
    EXPECT_EQ(Unicode::utf8Prefix("a\xCE\xB8", 3), "a\xCE\xB8");
    EXPECT_EQ(IndexedText::prefixSize("e\xCC\x81x", 1), 3u);
}
