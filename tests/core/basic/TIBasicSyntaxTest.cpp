/*
 * Checks how program text is cut up before anything is evaluated: into characters, separated
 * parts, arguments, labels, variable names and store targets. The character test compares the walk
 * of IndexedText with a full segmentation, and the other tests rely on the same notion of a
 * character, in which a quote with a combining mark is no quote. Expected parts are written as
 * vectors of strings. Rejected input goes through one helper that turns the thrown error into its
 * text, so accepted and rejected cases read alike.
 */
#include "core/basic/TIBasicSyntax.h"

#include "base/IndexedText.h"
#include "core/engine/CalculatorError.h"
#include "tests/support/FullSegmentation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kx57;
using Parts = std::vector<std::string>;

namespace {

// Returns the error's payload so that a test can compare it as plain text. If nothing is thrown,
// the returned "no failure" differs from each expected message and fails the comparison; an
// exception of another type is not caught and fails the test by itself.
template <class F>
std::string failure(F&& f)
{
    try {
        f();
    } catch (const CalculatorError& error) {
        EXPECT_EQ(error.kind(), CalculatorError::Kind::syntax);
        return error.payload();
    }
    return "no failure";
}

} // namespace

TEST(BasicSyntax, CharactersAgreeWithFullSegmentation)
{
    // The literal "\xFF\xFE" "ab\xC3" is written in two pieces because a hex escape takes every
    // hex digit that follows, and a and b are hex digits. It also checks that broken UTF-8 is
    // divided the same way by both walks.
    for (std::string_view text : {"", "abc", "a\u0301b", "θ→A", "x\r\ny\rz", "é\r\n", "\"\u0301\"", "🇺🇸🇬🇧x", "a👨‍👩‍👧b",
                                  "1\uFE0F\u20E3", "A\u0600B", "\xFF\xFE" "ab\xC3", "ab\u0301\u0302c\u0303", "\u0301"}) {
        const IndexedText characters(text);
        const std::vector<std::string_view> walked(characters.begin(), characters.end());
        EXPECT_EQ(walked, support::fullSegmentation(text)) << text;
    }
    // The symbols walked without asking ICU still join marks that follow them,
    // and still join a preceding prepended mark or ZWJ sequence.
    for (std::string symbol : {"²", "³", "¹", "×", "÷", "θ", "π", "—", "⁻", "→", "√", "≠", "≤", "≥", "A"}) {
        // For the arrow, the first string must walk as three characters: x, the arrow with its
        // mark, and y. Carriage return and line feed never join a neighbour like these symbols, so
        // that string gives three as well.
        for (std::string around : {"x" + symbol + "\u0301y", "\u0600" + symbol + "1", symbol + "\u200D👍", symbol + "\u0903",
                                   "\r" + symbol + "\n", symbol + symbol + "\uFE0F" + symbol}) {
            const IndexedText characters(around);
            const std::vector<std::string_view> walked(characters.begin(), characters.end());
            EXPECT_EQ(walked, support::fullSegmentation(around)) << around;
        }
    }
}

TEST(BasicSyntax, SplitRespectsStringsAndOptionallyParentheses)
{
    // The last argument decides whether parentheses shield a separator; quotes shield it either
    // way. An empty text gives one empty part rather than none, and a trailing separator adds an
    // empty part.
    EXPECT_EQ(BasicSyntax::split("A(1,2)", ",", false), (Parts{"A(1", "2)"}));
    EXPECT_EQ(BasicSyntax::split("A(1,2)", ",", true), (Parts{"A(1,2)"}));
    EXPECT_EQ(BasicSyntax::split("", ",", true), (Parts{""}));
    EXPECT_EQ(BasicSyntax::split("a,", ",", true), (Parts{"a", ""}));
    EXPECT_EQ(BasicSyntax::split("\"a:b\":c", ":", false), (Parts{"\"a:b\"", "c"}));
    // A stray ")" drives the depth below zero without complaint; only depth 0 cuts.
    EXPECT_EQ(BasicSyntax::split("),a", ",", true), (Parts{"),a"}));
    EXPECT_EQ(BasicSyntax::split("),a", ",", false), (Parts{")", "a"}));
    EXPECT_EQ(BasicSyntax::split("1→A→B", "→", false), (Parts{"1", "A", "B"}));
    // A quote carrying a combining mark is another character, not a quote.
    EXPECT_EQ(BasicSyntax::split("\"\u0301,a", ",", false), (Parts{"\"\u0301", "a"}));
}

TEST(BasicSyntax, Arguments)
{
    EXPECT_EQ(BasicSyntax::arguments(""), (Parts{""}));
    EXPECT_EQ(BasicSyntax::arguments(" a ,\tb , c"), (Parts{"a", "b", "c"}));
    EXPECT_EQ(BasicSyntax::arguments("a,(b,c),\"d,e\""), (Parts{"a", "(b,c)", "\"d,e\""}));
    // Unicode space separators trim; line breaks do not.
    EXPECT_EQ(BasicSyntax::arguments("\u00A0a\u3000,\nb"), (Parts{"a", "\nb"}));
}

TEST(BasicSyntax, LabelsAndVariables)
{
    // Length is counted in characters: "θ1" is three bytes but two characters, so it passes.
    for (const char* good : {"θ1", "99", "A", "Zθ"})
        EXPECT_EQ(BasicSyntax::label(good), good);
    // Labels are not trimmed, so "A " is refused, whereas the variable check below strips the
    // blanks around "Str3".
    for (const char* bad : {"ABC", "", "a", "A ", "Θ"})
        EXPECT_EQ(failure([&] { BasicSyntax::label(bad); }), "Labels use one or two uppercase letters or digits.") << bad;

    EXPECT_EQ(BasicSyntax::variable("  Str3\t"), "Str3");
    EXPECT_EQ(BasicSyntax::variable("θ"), "θ");
    for (const char* bad : {"a", "Str10", "StrX", "", "AB", "str1"})
        EXPECT_EQ(failure([&] { BasicSyntax::variable(bad); }), "Expected A–Z, θ, or Str0–Str9.") << bad;

    // These two predicates do not trim either: the same name with a space before or after it is no
    // variable to them.
    EXPECT_TRUE(BasicSyntax::isNumericVariable("Q"));
    EXPECT_FALSE(BasicSyntax::isNumericVariable(" Q"));
    EXPECT_TRUE(BasicSyntax::isStringVariable("Str0"));
    EXPECT_FALSE(BasicSyntax::isStringVariable("Str0 "));
}

TEST(BasicSyntax, Balance)
{
    // An open quote is closed first and the open parentheses after it. In ("A(B the second
    // parenthesis is inside the string and does not count, so one quote and one parenthesis are
    // added.
    EXPECT_EQ(BasicSyntax::balance("(1+2"), "(1+2)");
    EXPECT_EQ(BasicSyntax::balance("\"HELLO"), "\"HELLO\"");
    EXPECT_EQ(BasicSyntax::balance("(\"A(B"), "(\"A(B\")");
    EXPECT_EQ(BasicSyntax::balance("\"(\"+(1"), "\"(\"+(1)");
    EXPECT_EQ(BasicSyntax::balance(std::string(64, '(')), std::string(64, '(') + std::string(64, ')'));
    const std::string message = "Unbalanced or deeply nested parentheses.";
    EXPECT_EQ(failure([] { BasicSyntax::balance(std::string(65, '(')); }), message);
    // The counts match here, but the closing one comes first and would take the depth below zero,
    // which this function refuses although split lets it pass.
    EXPECT_EQ(failure([] { BasicSyntax::balance(")("); }), message);
    // The limit is on parentheses open at once, not on their total.
    std::string many;
    for (int i = 0; i < 2000; ++i)
        many += "()";
    EXPECT_EQ(BasicSyntax::balance(many), many);
}

TEST(BasicSyntax, FunctionArguments)
{
    // The text is balanced first, then its outer parentheses are removed and the rest is split.
    // "I,1)" thus fails in balancing, while "X(1)" balances and fails for not starting with a
    // parenthesis. Only the first and last characters are looked at, which is why "(1)+(2)" gives
    // "1)+(2".
    EXPECT_EQ(BasicSyntax::functionArguments("(I,1,N"), (Parts{"I", "1", "N"}));
    EXPECT_EQ(BasicSyntax::functionArguments("("), (Parts{""}));
    EXPECT_EQ(BasicSyntax::functionArguments("(1)+(2)"), (Parts{"1)+(2"}));
    EXPECT_EQ(BasicSyntax::functionArguments("(\"A,B"), (Parts{"\"A,B\""}));
    EXPECT_EQ(failure([] { BasicSyntax::functionArguments("(1)+2"); }), "Expected parentheses.");
    EXPECT_EQ(failure([] { BasicSyntax::functionArguments("I,1)"); }), "Unbalanced or deeply nested parentheses.");
    EXPECT_EQ(failure([] { BasicSyntax::functionArguments("X(1)"); }), "Expected parentheses.");
    EXPECT_EQ(failure([] { BasicSyntax::functionArguments(""); }), "Expected parentheses.");
}

TEST(BasicSyntax, SplitArrow)
{
    // Both spellings of the arrow cut, parts are trimmed, and quotes shield an arrow but
    // parentheses do not. In "5-->X" only the hyphen next to ">" belongs to the arrow, so the
    // other stays with the 5.
    EXPECT_EQ(BasicSyntax::splitArrow("1->A"), (Parts{"1", "A"}));
    EXPECT_EQ(BasicSyntax::splitArrow("1 → A → B"), (Parts{"1", "A", "B"}));
    EXPECT_EQ(BasicSyntax::splitArrow("\"1→A\""), (Parts{"\"1→A\""}));
    EXPECT_EQ(BasicSyntax::splitArrow("\"X->Y\"->Str1"), (Parts{"\"X->Y\"", "Str1"}));
    EXPECT_EQ(BasicSyntax::splitArrow("(1→A)"), (Parts{"(1", "A)"}));
    EXPECT_EQ(BasicSyntax::splitArrow("A-B-"), (Parts{"A-B-"}));
    EXPECT_EQ(BasicSyntax::splitArrow("5-->X"), (Parts{"5-", "X"}));
}
