/*
 * Pins the small types shared around the engine: error texts, angle mode names, number display,
 * variable names and tables, and graph windows. The groups are independent, and mostly compare
 * exact strings or plain yes and no answers. Merging variables is the one part that changes state,
 * so its tests look at the table after a refusal as well as after a success.
 */
#include "core/engine/AngleMode.h"
#include "core/engine/CalculatorError.h"
#include "core/engine/CalculatorVariables.h"
#include "core/engine/GraphWindow.h"
#include "core/engine/NumberFormatter57.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kx57;

TEST(CalculatorError, DisplayTextsAndEquality)
{
    // what() carries the whole display text, code included, not just the message passed in.
    EXPECT_STREQ(CalculatorError::syntax("Bad.").what(), "ERR:SYNTAX \u2014 Bad.");
    EXPECT_EQ(CalculatorError::undefinedVariable("Q").errorDescription(), "ERR:UNDEFINED \u2014 Q has no value.");
    EXPECT_EQ(CalculatorError::domain("x").errorDescription(), "ERR:DOMAIN \u2014 x");
    EXPECT_EQ(CalculatorError::divisionByZero().errorDescription(), "ERR:DIVIDE BY 0");
    EXPECT_EQ(CalculatorError::overflow().errorDescription(),
              "ERR:OVERFLOW \u2014 Result is outside the finite real number range.");
    EXPECT_EQ(CalculatorError::tooComplex().errorDescription(), "ERR:LIMIT \u2014 Expression is too long or deeply nested.");
    // Equality takes in both parts of an error: the first pair shares a message but not a kind,
    // the second a kind but not a message.
    EXPECT_FALSE(CalculatorError::domain("m") == CalculatorError::syntax("m"));
    EXPECT_FALSE(CalculatorError::syntax("a") == CalculatorError::syntax("b"));
    EXPECT_TRUE(CalculatorError::overflow() == CalculatorError::overflow());
}

TEST(AngleMode, StoredText)
{
    EXPECT_EQ(parseAngleMode("degrees"), AngleMode::degrees);
    EXPECT_EQ(parseAngleMode("radians"), AngleMode::radians);
    // The stored text must match exactly. Other casing or a short form yields no mode instead of a
    // default.
    EXPECT_FALSE(parseAngleMode("Degrees"));
    EXPECT_FALSE(parseAngleMode("deg"));
    EXPECT_EQ(rawValue(AngleMode::degrees), "degrees");
    EXPECT_EQ(allAngleModes[0], AngleMode::radians);
}

TEST(NumberFormatter57, DisplayTexts)
{
    // At most ten significant digits are shown and trailing zeros are dropped, so 12345678901
    // becomes 1.23456789E10. Ten-digit 1234567890 still prints plainly, while 1e10 switches to an
    // exponent. Exponents have no plus sign and at least two digits, as in 1E-05. Rounding hides
    // binary noise: 0.1 + 0.2 shows as 0.3. Negative zero loses its sign.
    const struct {
        double value;
        const char* text;
    } table[] = {
        {1234567890, "1234567890"},
        {12345678901, "1.23456789E10"},
        {1e10, "1E10"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {1e100, "1E100"},
        {1e-300, "1E-300"},
        {-2.5, "-2.5"},
        {1.0 / 3, "0.3333333333"},
        {2.0 / 3, "0.6666666667"},
        {0.1 + 0.2, "0.3"},
        {std::nextafter(0.5, 0.0), "0.5"},
        {9007199254740992.0, "9.007199255E15"},
        {std::numeric_limits<double>::max(), "1.797693135E308"},
        {std::numeric_limits<double>::denorm_min(), "4.940656458E-324"},
        {-0.0, "0"},
        {NAN, "ERR:NONFINITE"},
        {INFINITY, "ERR:NONFINITE"},
        {-INFINITY, "ERR:NONFINITE"},
    };
    for (const auto& row : table)
        EXPECT_EQ(NumberFormatter57::string(row.value), row.text) << row.value;
}

TEST(CalculatorVariables, NameRule)
{
    // Names are case-sensitive where constants are concerned: E is free but e is taken, and Ans is
    // accepted only in this spelling. The long name has 32 characters, the greatest length shown
    // to pass.
    for (const char* ok : {"A", "x", "\xCE\xB8", "Area", "x_1", "E", "Ans", "AbCdEfGhIjKlMnOpQrStUvWxYzAbCdEf", "\xCE\xB8\xCE\xB8"})
        EXPECT_TRUE(CalculatorVariables::validName(ok)) << ok;
    // Function names are refused in any of the casings tried, and an underscore may not come
    // first. The long name has 33 characters. The trailing newline in the last entry makes sure
    // the whole text is checked, not just its beginning.
    for (const char* bad : {"ans", "ANS", "aNs", "e", "pi", "PI", "Pi", "sin", "Sin", "nroot", "NCR", "round", "_x", "1x",
                            "x-y", "x y", "\xC3\xA9", "\xD0\xB6", "\xCE\x98", "AbCdEfGhIjKlMnOpQrStUvWxYzAbCdEfG", "", "A\n"})
        EXPECT_FALSE(CalculatorVariables::validName(bad)) << bad;
}

TEST(CalculatorVariables, MergeIsAllOrNothing)
{
    VariableTable table{{"Z", 1}};
    const std::string nameMessage = "ERR:DOMAIN \u2014 Use a scalar name distinct from constants and functions.";
    // The first table pairs a good entry with a bad one, so a merge that stored entries while
    // still checking them would leave A behind. Values that are not finite give the same message
    // as a bad name.
    for (const VariableTable& bad : {VariableTable{{"A", 1}, {"B", NAN}}, VariableTable{{"Sin", 2}}, VariableTable{{"A", INFINITY}}}) {
        try {
            CalculatorVariables::merge(bad, table);
            // FAIL leaves the test at once, so a merge that wrongly succeeds is reported here.
            FAIL();
        } catch (const CalculatorError& e) {
            EXPECT_EQ(e.errorDescription(), nameMessage);
        }
        EXPECT_EQ(table, (VariableTable{{"Z", 1}}));
    }
    CalculatorVariables::merge({{"Z", 2}, {"Y", 3}}, table);
    EXPECT_EQ(table, (VariableTable{{"Y", 3}, {"Z", 2}}));
}

TEST(CalculatorVariables, CountLimitKeepsASlotForAns)
{
    VariableTable table;
    // Fills the table with V0 to V998, one short of 1000.
    for (int i = 0; i < 999; ++i)
        table["V" + std::to_string(i)] = i;
    VariableTable withAns = table;
    CalculatorVariables::merge({{"Ans", 5}}, withAns);
    EXPECT_EQ(withAns.size(), 1000u);
    // The thousandth place is open to Ans only: another new name is refused at 999 entries,
    // although Ans was accepted at the same size.
    EXPECT_THROW(CalculatorVariables::merge({{"New", 1}}, table), CalculatorError);
    EXPECT_EQ(table.size(), 999u);
    // Replacing a value works in a full table because the number of entries does not grow.
    CalculatorVariables::merge({{"V1", 7}}, withAns);
    EXPECT_EQ(withAns["V1"], 7);
    EXPECT_THROW(CalculatorVariables::merge({{"New", 1}}, withAns), CalculatorError);
}

TEST(GraphWindow, Validity)
{
    // The extra parentheses keep the macro from reading the commas inside the braces as argument
    // separators.
    EXPECT_TRUE((GraphWindow{-10, 10, -10, 10}.isValid()));
    EXPECT_FALSE((GraphWindow{1, 1, -10, 10}.isValid()));
    EXPECT_FALSE((GraphWindow{-10, 10, 10, -10}.isValid()));
    EXPECT_FALSE((GraphWindow{-INFINITY, 10, -10, 10}.isValid()));
    EXPECT_FALSE((GraphWindow{NAN, 10, -10, 10}.isValid()));
    // Both bounds are finite, but the width of 2e308 is not, so the window is refused.
    EXPECT_FALSE((GraphWindow{-1e308, 1e308, -10, 10}.isValid()));
    EXPECT_FALSE((GraphWindow{-10, 10, -1e308, 1e308}.isValid()));
}
