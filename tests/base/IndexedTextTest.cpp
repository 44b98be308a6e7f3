/*
 * Checks how IndexedText cuts UTF-8 text into user-visible characters, and that its several routes
 * to the boundaries agree. Hand-written cases pin the index, its byte offsets, prefixSize() and
 * Walk to expected characters; then long repeated texts and random mixtures are compared with
 * support::fullSegmentation(). Indices count characters while offsets count bytes, and the checks
 * keep converting between the two.
 */
#include "base/IndexedText.h"

#include "tests/support/FullSegmentation.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace kx57;

namespace {

// Copies the characters into strings, so that they compare directly with the expected lists.
std::vector<std::string> characters(const IndexedText& text)
{
    return {text.begin(), text.end()};
}

} // namespace

TEST(IndexedText, CharactersByIndexAndWalk)
{
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> characters;
    };
    // Two cases on broken UTF-8 differ on purpose: stray bytes in the middle stand as one
    // character apiece, while the cut sequence E2 82 at the end stays together as one. Five flag
    // halves make two pairs and a single.
    const std::vector<Case> cases = {
        {"empty", "", {}},
        {"ASCII", "1+x", {"1", "+", "x"}},
        {"CR LF is one character", "a\r\nb\r", {"a", "\r\n", "b", "\r"}},
        {"combining marks", "e\u0301\u0302x\u0301", {"e\u0301\u0302", "x\u0301"}},
        {"lone combining mark", "\u0301a", {"\u0301", "a"}},
        {"emoji ZWJ sequence", "a\U0001F468\u200D\U0001F469\u200D\U0001F467b",
         {"a", "\U0001F468\u200D\U0001F469\u200D\U0001F467", "b"}},
        {"emoji with skin tone", "\U0001F44D\U0001F3FD!", {"\U0001F44D\U0001F3FD", "!"}},
        {"CJK", "\u6570\u5B66=1", {"\u6570", "\u5B66", "=", "1"}},
        {"flags pair up", "\U0001F1FA\U0001F1F8\U0001F1EC\U0001F1E7\U0001F1EB",
         {"\U0001F1FA\U0001F1F8", "\U0001F1EC\U0001F1E7", "\U0001F1EB"}},
        {"calculator symbols", "\u03C0\u00D72\u221A\u03B8\u2192A", {"\u03C0", "\u00D7", "2", "\u221A", "\u03B8", "\u2192", "A"}},
        {"symbol takes a mark", "\u03B8\u0301\u2192", {"\u03B8\u0301", "\u2192"}},
        {"prepended mark", "\u0600" "12", {"\u0600" "1", "2"}},
        {"Hangul syllable from jamo", "\u1100\u1161\u11A8.", {"\u1100\u1161\u11A8", "."}},
        {"invalid UTF-8", "a\xFF\xC3(\x80z", {"a", "\xFF", "\xC3", "(", "\x80", "z"}},
        {"cut sequence at the end", "x\xE2\x82", {"x", "\xE2\x82"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const IndexedText text(c.text);
        EXPECT_EQ(characters(text), c.characters);
        // This must stop the test on a mismatch, since the loops below use the same indices for
        // both lists.
        ASSERT_EQ(text.size(), c.characters.size());
        EXPECT_EQ(text.empty(), c.text.empty());
        // The running sum of character sizes is the expected byte offset. For "a\r\nb\r" it goes
        // 0, 1, 3, 4 and ends at 5, the size of the text.
        std::size_t offset = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            EXPECT_EQ(text.offset(i), offset);
            EXPECT_EQ(text[i], c.characters[i]);
            EXPECT_TRUE(text.startsCharacter(offset));
            offset += c.characters[i].size();
        }
        // The index one past the last character is valid for offset() and gives the end of the
        // text.
        EXPECT_EQ(text.offset(text.size()), c.text.size());
        EXPECT_EQ(text.slice(0, text.size()), c.text);
        // The prefix and the walk, which build no index, agree with it.
        for (std::size_t count = 0; count <= text.size() + 1; ++count) {
            // The count runs to one more than there are characters, where the prefix must stop at
            // the whole text. In "a\r\nb\r" a count of 2 gives 3 bytes, and a count of 5 gives 5.
            std::size_t expected = 0;
            for (std::size_t i = 0; i < count && i < c.characters.size(); ++i)
                expected += c.characters[i].size();
            EXPECT_EQ(IndexedText::prefixSize(c.text, count), expected) << count;
        }
        std::vector<std::string> walked;
        for (IndexedText::Walk walk(c.text); !walk.atEnd();)
            walked.emplace_back(walk.next());
        EXPECT_EQ(walked, c.characters);
    }
}

TEST(IndexedText, ScalarsAndSingleCharacters)
{
    const IndexedText text("7e\u0301\u03C0(\xFF");
    ASSERT_EQ(text.size(), 5u);
    EXPECT_EQ(text.scalar(0), U'7');
    EXPECT_EQ(text.scalar(1), U'e'); // the first scalar of "é" written with a mark
    EXPECT_EQ(text.scalar(2), U'\u03C0');
    // A byte that is not valid UTF-8 reads as the replacement character.
    EXPECT_EQ(text.scalar(4), U'\uFFFD');
    EXPECT_TRUE(text.isDigit(0));
    EXPECT_FALSE(text.is(1, 'e')); // a mark makes it another character
    EXPECT_TRUE(text.is(3, '('));
    // Index 5 equals size(): is() and isDigit() answer false there, so a caller may look one past
    // the end.
    EXPECT_FALSE(text.is(5, '('));
    EXPECT_FALSE(text.isDigit(5));
    // "7" takes byte 0 and "e" byte 1, so the mark starts at byte 2.
    EXPECT_FALSE(text.startsCharacter(2)); // inside "é"
    EXPECT_TRUE(IndexedText("abc").isAscii());
    // CR is an ASCII byte, yet CR LF is one character of two bytes, so byte and character
    // positions no longer match and isAscii() must say no.
    EXPECT_FALSE(IndexedText("a\r\nb").isAscii());
    EXPECT_FALSE(IndexedText("1\r\n").is(1, '\r'));
    // The kind is found many bytes at a time: a CR or a non-ASCII byte anywhere counts.
    const std::string plain = "abcdefghijklmnopqrstu";
    EXPECT_TRUE(IndexedText(plain).isAscii());
    for (std::size_t at = 0; at < plain.size(); ++at)
        for (const char other : {'\r', '\x80', '\xFF'}) {
            std::string text = plain;
            text[at] = other;
            EXPECT_FALSE(IndexedText(text).isAscii()) << at;
        }
}

// Whatever shortcuts the index takes, it must find ICU's boundaries for the
// whole text: texts mixing characters that stand alone with ones that join.
TEST(IndexedText, AgreesWithFullSegmentation)
{
    const std::vector<std::string> pieces = {"a", "1", " ", "(", "\"", "\r", "\n", "\t", "\u03B8", "\u03C0", "\u00D7",
        "\u00B2", "\u2192", "\u00A9", "\u00AD", "\u0301", "\u200D", "\uFE0F", "\U0001F44D", "\U0001F3FD",
        "\U0001F1FA", "\u0600", "\u0903", "\u0915", "\u094D", "\u1100", "\u1161", "\u11A8", "\uAC00", "\u6570",
        "\xFF", "\xE2\x82", "\xC3"};
    // The fixed seed repeats the same texts from run to run, so a failure can be reproduced.
    std::mt19937 random(57);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    // Zero is included, so empty texts are tried too.
    std::uniform_int_distribution<int> length(0, 12);
    // Stretches far longer than the walk looks ahead: runs of flags, one long
    // emoji sequence, one letter with many marks, a long run of Hangul.
    auto repeated = [](std::string_view piece, int times) {
        std::string text;
        for (int i = 0; i < times; ++i)
            text += piece;
        return text;
    };
    for (const std::string& text : {repeated("\U0001F1FA", 301), "x" + repeated("\U0001F468\u200D", 500) + "\U0001F469",
                                    "a" + repeated("\u0301", 1000) + "b", repeated("\u1100\u1161\uAC00", 400) + "\u0903",
                                    repeated("\u6570\u0E33", 300)}) {
        const IndexedText indexed(text);
        ASSERT_EQ(std::vector<std::string_view>(indexed.begin(), indexed.end()), support::fullSegmentation(text));
        // Some of these texts hold fewer than three characters: "a" with its thousand marks, then
        // "b", makes two. The minimum keeps offset() within range.
        EXPECT_EQ(IndexedText::prefixSize(text, 3), indexed.offset(std::min<std::size_t>(3, indexed.size())));
    }
    // Long texts too: a stretch longer than the walk looks ahead is cut in parts.
    std::uniform_int_distribution<int> longLength(100, 400);
    for (int round = 0; round < 22000; ++round) {
        std::string text;
        // The first 20000 rounds use up to 12 pieces, the last 2000 between 100 and 400. The
        // length is drawn once, when the loop starts.
        for (int n = round < 20000 ? length(random) : longLength(random); n > 0; --n)
            text += pieces[pick(random)];
        const IndexedText indexed(text);
        const std::vector<std::string_view> walked(indexed.begin(), indexed.end());
        ASSERT_EQ(walked, support::fullSegmentation(text)) << text;
        // The position advances with the walk, so a separate Walk is checked character by
        // character against the boundaries just confirmed.
        std::size_t at = 0;
        for (IndexedText::Walk walk(text); !walk.atEnd(); ++at)
            ASSERT_EQ(walk.next(), walked[at]) << text;
    }
}
