/*
 * Pins down how TI-BASIC expression texts are evaluated: values, full error texts, the steps that
 * cut a text at operators, the rewriting into engine source, and the state left by reading a key.
 * Most tests go through Evaluator, which holds variables, strings, angle mode and key and builds a
 * new TIBasicExpression for each text, so no evaluation state passes from one case to the next.
 * Tests about state that stays on the object, such as depth and the key fields, build the
 * expression themselves. Tables pair each text with its expected result, and the text is printed
 * with a failed case.
 */
#include "core/basic/TIBasicExpression.h"

#include "core/engine/CalculatorError.h"
#include "core/engine/ExpressionEngine.h"
#include "core/engine/ExpressionFunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>

namespace kx57 {
namespace {

// Error texts are compared whole, including the long dash, so a changed wording fails these tests.
// The prefixes hold the part that many messages share.
const std::string syntaxPrefix = "ERR:SYNTAX \u2014 ";
const std::string domainPrefix = "ERR:DOMAIN \u2014 ";
const std::string overflowText = "ERR:OVERFLOW \u2014 Result is outside the finite real number range.";
// The same text is expected for three different causes below: an input that is too long, a
// concatenated string that is too long, and engine source that grew too long.
const std::string limitText = "ERR:LIMIT \u2014 Expression is too long or deeply nested.";

// Set the fields, then call it with a text. The call operator is const, so evaluating a text
// leaves these tables as the test set them.
struct Evaluator {
    VariableTable variables;
    StringVariables strings;
    AngleMode angleMode = AngleMode::radians;
    std::int64_t key = 0;

    BasicValue operator()(std::string_view text) const
    {
        // A new expression for each call starts with the pending key again, so two calls in a row
        // both see the same key.
        TIBasicExpression expression(variables, strings, angleMode, key);
        return expression.evaluate(text);
    }
    double number(std::string_view text) const { return (*this)(text).number(); }
    // The type check is non-fatal: a wrong type is recorded with the text, and the function goes
    // on to read the value.
    std::string string(std::string_view text) const
    {
        const BasicValue value = (*this)(text);
        EXPECT_TRUE(value.isString()) << text;
        return value.text();
    }
    std::string failure(std::string_view text) const
    {
        try {
            (*this)(text);
        } catch (const CalculatorError& error) {
            return error.what();
        }
        // Matches none of the expected error texts, so an expression that wrongly succeeds shows
        // up as a readable mismatch. Exceptions of other types are not caught here.
        return "(no failure)";
    }
    // A string in quotes, a number as its number text, or the failure's text.
    std::string outcome(std::string_view text) const
    {
        // Values and errors share one notation, so one table can mix them. The string 1 comes out
        // in quotes and the number 1 as 1.0, which keeps the two apart.
        try {
            const BasicValue value = (*this)(text);
            return value.isString() ? "\"" + value.text() + "\"" : TIBasicExpression::numberText(value.number());
        } catch (const CalculatorError& error) {
            return error.what();
        }
    }
};

TEST(BasicValueTest, NumberChecksTypeAndFiniteness)
{
    EXPECT_EQ(BasicValue::fromNumber(2.5).number(), 2.5);
    // Infinity and NaN must be refused somewhere between making the value and reading it as a
    // number; the check does not tell which of the two calls throws.
    EXPECT_THROW(BasicValue::fromNumber(INFINITY).number(), CalculatorError);
    EXPECT_THROW(BasicValue::fromNumber(NAN).number(), CalculatorError);
    try {
        BasicValue::fromString("A").number();
        // Leaves the test at once if nothing was thrown, so a missing error is not passed over.
        FAIL();
    } catch (const CalculatorError& error) {
        EXPECT_EQ(std::string(error.what()), domainPrefix + "A numeric expression is required.");
    }
}

TEST(BasicValueTest, EqualityUsesCanonicalEquivalence)
{
    // The accented e as one code point and as e plus a combining mark are equal, though their
    // bytes differ. Case still counts, as the next line shows.
    EXPECT_EQ(BasicValue::fromString("caf\u00E9"), BasicValue::fromString("cafe\u0301"));
    EXPECT_FALSE(BasicValue::fromString("ABC") == BasicValue::fromString("abc"));
    // At this level a string and a number are simply unequal. In an expression the same comparison
    // is an error, as the test of strings and concatenation expects.
    EXPECT_FALSE(BasicValue::fromString("1") == BasicValue::fromNumber(1));
    EXPECT_EQ(BasicValue::fromNumber(0.0), BasicValue::fromNumber(-0.0));
}

TEST(TIBasicExpressionTest, ComparisonsAndLogic)
{
    Evaluator eval;
    eval.variables = {{"A", 2}, {"B", 3}, {"C", 0}, {"D", 3}, {"X", 0}, {"Y", 1}};
    // Comparisons chain from the left: 3>2>1 is (3>2)>1, so 1>1, which is 0. 0.1+0.2=0.3 must hold
    // although the two doubles differ in their last bits. For 1 or 0 xor 1 grouping from the right
    // would give 1, and for C and C or Y it would give 0. 2 and 3 is 1, where a bitwise operation
    // would give 2. floor contains the letters "or" and must not be cut there.
    const std::pair<const char*, double> cases[] = {
        {"1<2<3", 1},
        {"3>2>1", 0},
        {"A<B", 1},
        {"A<=B", 1},
        {"A\u2264B", 1},
        {"B>=D", 1},
        {"B\u2265D", 1},
        {"A!=B", 1},
        {"A\u2260B", 1},
        {"B=D", 1},
        {"0.1+0.2=0.3", 1},
        {"2/3=0.66666666666667", 1},
        {"1 or 0 xor 1", 0},       // (1 or 0) xor 1
        {"C and C or Y", 1},       // (C and C) or Y
        {"A=B or B=D", 1},
        {"XorY", 1},
        {"X or X", 0},
        {"2 and 3", 1},
        {"not(0)", 1},
        {"not(7)", 0},
        {"not(C)+1", 2},
        {"(A=2)*5", 5},
        {"((A))", 2},
        {"\"AB\"=\"AB\"", 1},
        {"\"AB\"\u2260\"AB\"", 0},
        {"\"\u00E9\"=\"e\u0301\"", 1},
        {"floor(A/B)", 0},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(eval.number(text), expected) << text;
}

TEST(TIBasicExpressionTest, OperatorSearch)
{
    const auto& comparisons = TIBasicExpression::comparisonOperators();
    // "=<" is not an operator, so the last match is the bare "<", and the stray "=" stays on the
    // left. Evaluating the same text later fails because nothing follows that "=".
    const auto split = TIBasicExpression::lastOperator("A=<B", comparisons);
    ASSERT_TRUE(split);
    EXPECT_EQ(split->left, "A=");
    EXPECT_EQ(split->op, "<");
    EXPECT_EQ(split->right, "B");
    // These texts hold an operator's characters that must not count: inside a longer name, inside
    // quotes, and in capitals, since the logic words are lowercase.
    EXPECT_FALSE(TIBasicExpression::lastOperator("floor(X)", TIBasicExpression::logicOrOperators()));
    EXPECT_FALSE(TIBasicExpression::lastOperator("\"A=B\"", comparisons));
    EXPECT_FALSE(TIBasicExpression::lastOperator("A ORB", TIBasicExpression::logicOrOperators()));
    EXPECT_TRUE(TIBasicExpression::isEnclosed("(A+(B))"));
    // Starting and ending with parentheses is not enough: here the first one closes before the
    // end, and stripping the outer pair would leave "A)+(B".
    EXPECT_FALSE(TIBasicExpression::isEnclosed("(A)+(B)"));
    // The first closing parenthesis is inside quotes, so it does not close the outer one.
    EXPECT_TRUE(TIBasicExpression::isEnclosed("(\")\")"));
}

TEST(TIBasicExpressionTest, AdditionSplitting)
{
    using Pieces = std::vector<std::string>;
    EXPECT_EQ(TIBasicExpression::splitAddition("\"A\"+\"B\""), (Pieces{"\"A\"", "\"B\""}));
    // A plus after digits and E is the sign of an exponent and does not split. Just the middle
    // plus does, even though the second literal has a point right before its E.
    EXPECT_EQ(TIBasicExpression::splitAddition("1E+2+2.E+5"), (Pieces{"1E+2", "2.E+5"}));
    // After another operator, plus is a sign that belongs to the number, so the text stays in one
    // piece.
    EXPECT_EQ(TIBasicExpression::splitAddition("2*+3"), (Pieces{"2*+3"}));
    // With no digits before it, E is a variable and the plus adds. The next line checks the same
    // for an E that follows an operator.
    EXPECT_EQ(TIBasicExpression::splitAddition("E+1"), (Pieces{"E", "1"}));
    EXPECT_EQ(TIBasicExpression::splitAddition("1+E+1"), (Pieces{"1", "E", "1"}));
    EXPECT_EQ(TIBasicExpression::splitAddition("+1"), (Pieces{"+1"}));
    EXPECT_EQ(TIBasicExpression::splitAddition("(1+2)+\"+\""), (Pieces{"(1+2)", "\"+\""}));
    // Pieces keep their spaces, and a trailing plus gives an empty last piece instead of being
    // dropped, so the missing operand can still be noticed.
    EXPECT_EQ(TIBasicExpression::splitAddition("A +"), (Pieces{"A ", ""}));
}

TEST(TIBasicExpressionTest, StringsAndConcatenation)
{
    Evaluator eval;
    eval.strings = {{"Str1", "HI"}, {"Str2", "\u00E9t\u00E9"}};
    EXPECT_EQ(eval.string("\"\""), "");
    // A string left open runs to the end of the text, so a single quotation mark is an empty
    // string.
    EXPECT_EQ(eval.string("\""), "");
    EXPECT_EQ(eval.string("\"ABC"), "ABC");
    EXPECT_EQ(eval.string("(((\"X\")))"), "X");
    EXPECT_EQ(eval.string("\"AB\"+\"CD\""), "ABCD");
    EXPECT_EQ(eval.string("Str1+\" \"+Str2"), "HI \u00E9t\u00E9");
    EXPECT_EQ(eval.string("  Str1  "), "HI");
    // The text contains a quotation mark and a plus, yet this is arithmetic: length gives a
    // number, so 2+1 is 3.
    EXPECT_EQ(eval.number("length(\"AB\")+1"), 3);
    // Str2 has three characters but five bytes in UTF-8, so this also shows that length counts
    // characters.
    EXPECT_EQ(eval.number("1+length(Str2)"), 4);

    EXPECT_EQ(eval.failure("\"AB\"+1"), domainPrefix + "String concatenation requires strings on both sides.");
    EXPECT_EQ(eval.failure("\"A\"C"), syntaxPrefix + "Unexpected text after string.");
    EXPECT_EQ(eval.failure("\"A\"\"B\""), syntaxPrefix + "Unexpected text after string.");
    EXPECT_EQ(eval.failure("Str5"), "ERR:UNDEFINED \u2014 Str5 has no value.");
    // Str10 is not taken as a string name. The text is then read as numeric names: S is a
    // variable, and the lowercase run "tr" is what the message reports.
    EXPECT_EQ(eval.failure("Str10"), syntaxPrefix + "Unsupported command or variable \u2018tr\u2019.");
    EXPECT_EQ(eval.failure("\"A\"=1"), domainPrefix + "Cannot compare a string with a number.");
    // Strings can be tested for equality; an ordering needs numbers on both sides, so the message
    // is about the type.
    EXPECT_EQ(eval.failure("\"A\"<\"B\""), domainPrefix + "A numeric expression is required.");
    EXPECT_EQ(eval.failure("\"A\" and 1"), domainPrefix + "A numeric expression is required.");
    EXPECT_EQ(eval.failure("2\"A\""), domainPrefix + "A numeric expression cannot contain a string.");

    // Concatenation stops at 4096 bytes.
    eval.strings["Str3"] = std::string(4000, 'x');
    EXPECT_EQ(eval.string("Str3+\"" + std::string(96, 'y') + "\"").size(), 4096u);
    // The expression itself is just 104 bytes long. What exceeds the limit is the result, 4000+97
    // = 4097 bytes, while 4000+96 on the line before just fits.
    EXPECT_EQ(eval.failure("Str3+\"" + std::string(97, 'y') + "\""), limitText);
}

TEST(TIBasicExpressionTest, EmptyTextsAndLimits)
{
    Evaluator eval;
    EXPECT_EQ(eval.failure(""), syntaxPrefix + "Enter an expression.");
    EXPECT_EQ(eval.failure("  \t "), syntaxPrefix + "Enter an expression.");
    // The split at "<" leaves "A=", whose right side is empty, so the error is the one for an
    // empty text.
    EXPECT_EQ(eval.failure("A=<B"), syntaxPrefix + "Enter an expression.");
    EXPECT_EQ(eval.failure("()"), syntaxPrefix + "Enter a complete expression.");
    EXPECT_EQ(eval.failure(")"), syntaxPrefix + "Unbalanced or deeply nested parentheses.");

    // Two quotes and 4094 letters make exactly 4096 bytes, the longest text accepted. One trailing
    // space is too much, so the length is checked before spaces are trimmed.
    const std::string exact = "\"" + std::string(4094, 'x') + "\"";
    EXPECT_EQ(eval.string(exact).size(), 4094u);
    EXPECT_EQ(eval.failure(exact + " "), limitText);

    // Each "not(" is one more nested evaluation.
    const auto nested = [](int levels) {
        std::string text;
        for (int i = 0; i < levels; ++i)
            text += "not(";
        return text + "0" + std::string(static_cast<std::size_t>(levels), ')');
    };
    // An odd number of negations of 0 gives 1, so the value also proves that each level was
    // evaluated.
    EXPECT_EQ(eval.number(nested(63)), 1); // 64 evaluations deep
    VariableTable variables;
    StringVariables strings;
    // Built directly because the depth has to be read after the exception, which Evaluator would
    // hide with its temporary object.
    TIBasicExpression expression(variables, strings, AngleMode::radians, 0);
    EXPECT_THROW(expression.evaluate(nested(64)), CalculatorError);
    // The depth counter must be back at zero after a failure; otherwise the same object would have
    // fewer levels left for its next text.
    EXPECT_EQ(expression.depth, 0);

    // Inlined values can push the engine text past the limit.
    std::string product = "A";
    // The text has 301 names and 300 operators, 601 characters. Each A is replaced by its digits
    // in parentheses, about 20 characters, so the engine source comes to more than 6000.
    for (int i = 0; i < 300; ++i)
        product += "*A";
    eval.variables["A"] = 1.2345678901234567;
    EXPECT_EQ(eval.failure(product), limitText);
}

TEST(TIBasicExpressionTest, BasicFunctions)
{
    Evaluator eval;
    eval.variables = {{"A", 2.5}};
    // Str2 mixes a two-byte letter, a Greek letter, an emoji and a letter with a combining mark.
    // It has four characters, which the length and sub cases rely on.
    eval.strings = {{"Str1", "HELLO"}, {"Str2", "\u00E9\u03B8\U0001F600e\u0301"}};
    // int goes down to -3 where iPart cuts toward zero to -2, and fPart keeps the sign. round
    // takes halves away from zero, 2.5 to 3 and -2.5 to -3, and without a second argument it keeps
    // ten decimals, so 2.5 stays as it is.
    const std::pair<const char*, double> numbers[] = {
        {"int(-2.5)", -3},     {"iPart(-2.5)", -2},     {"fPart(-2.5)", -0.5},
        {"int(3)", 3},         {"round(2.5)", 2.5},     {"round(2.5,0)", 3},
        {"round(-2.5,0)", -3}, {"round(1/3)", 0.3333333333}, {"round(1/3,2)", 0.33},
        {"length(Str1)", 5},   {"length(Str2)", 4},     {"length(\"\")", 0},
        {"int(A)+1", 3},       {"2int(A)", 4},
    };
    for (const auto& [text, expected] : numbers)
        EXPECT_EQ(eval.number(text), expected) << text;
    // A comparison with 0 would accept -0.0 as well, so the sign is checked on its own.
    EXPECT_FALSE(std::signbit(eval.number("iPart(-0.5)")));

    EXPECT_EQ(eval.string("sub(Str1,2,3)"), "ELL");
    // A start one past the last character is allowed with length 0 and gives an empty string.
    // Positions count from 1.
    EXPECT_EQ(eval.string("sub(Str1,6,0)"), "");
    EXPECT_EQ(eval.string("sub(Str2,2,2)"), "\u03B8\U0001F600");
    EXPECT_EQ(eval.string("sub(Str2,4,1)"), "e\u0301");
    // A comma inside quotes is text and does not separate arguments.
    EXPECT_EQ(eval.string("sub(\"A,B\",2,1)"), ",");

    const std::string decimals = domainPrefix + "round decimals must be an integer from 0 to 9.";
    const std::string outside = domainPrefix + "Substring is outside the string.";
    const std::string subUsage = syntaxPrefix + "sub(string,start,length) needs three arguments.";
    // sub(Str1,2,5) would end at position 6 of a string of five. A wrong type in the first
    // argument of sub gives the usage message, not a type error. int needs its parentheses,
    // whereas the rewriting test accepts sinA.
    const std::pair<const char*, std::string> failures[] = {
        {"round(A,10)", decimals},
        {"round(A,-1)", decimals},
        {"round(A,1.5)", decimals},
        {"round(A,1,2)", syntaxPrefix + "Invalid arguments to round."},
        {"int(A,2)", syntaxPrefix + "Invalid arguments to int."},
        {"length(5)", domainPrefix + "length requires a string."},
        {"sub(Str1,0,1)", outside},
        {"sub(Str1,2,5)", outside},
        {"sub(Str1,1.5,1)", outside},
        {"sub(5,1,1)", subUsage},
        {"sub(Str1,1)", subUsage},
        {"int(\"A\")", domainPrefix + "A numeric expression is required."},
        {"int 5", syntaxPrefix + "int requires parentheses."},
        {"1+length(Str1)*\"A\"", domainPrefix + "A numeric expression cannot contain a string."},
    };
    for (const auto& [text, expected] : failures)
        EXPECT_EQ(eval.failure(text), expected) << text;
}

// Every function of the engine's list that TI-BASIC passes on reaches the
// engine under its TI-BASIC name, its arguments evaluated first.
TEST(TIBasicExpressionTest, TheEnginesFunctionsPassOnUnderTheirNames)
{
    Evaluator eval;
    eval.variables = {{"A", 0.25}};
    for (const expression::FunctionInfo& function : expression::functionList) {
        if (function.basicName.empty())
            continue; // TI-BASIC's own function of that name
        const bool one = function.arguments == expression::FunctionArguments::one;
        // The reference value comes straight from the engine under its own name, with plain
        // literals, so a wrong mapping from the TI-BASIC name gives a different number.
        const double engine = ExpressionEngine{}.evaluate(std::string(function.name) + (one ? "(0.5)" : "(5,2)"), {},
                                                          AngleMode::radians);
        // With A at 0.25 the sums come to 0.5 and 5, the literals used above. Comparing texts
        // means that an error appears as its message instead of ending the loop.
        EXPECT_EQ(eval.outcome(std::string(function.basicName) + (one ? "(A+0.25)" : "(A+4.75,2)")),
                  TIBasicExpression::numberText(engine))
            << function.basicName;
    }
}

TEST(TIBasicExpressionTest, NumericRewriting)
{
    VariableTable variables{{"A", 2}, {"Ans", 5}, {"B", -0.25}};
    StringVariables strings;
    TIBasicExpression expression(variables, strings, AngleMode::radians, 0);
    // Literals keep their spelling and variables become number texts, both in parentheses, so
    // neighbors multiply and a negative value cannot run into what precedes it. A value that is a
    // whole argument needs no extra pair. C has no value and reads as 0.0. int is worked out
    // beforehand: 2/3 gives 0.0.
    const std::pair<const char*, const char*> cases[] = {
        {"2A+Ans", "(2)(2.0)+(5.0)"},
        {"sin(A)/C", "sin(2.0)/(0.0)"},
        {"int(A/3)+1", "(0.0)+(1)"},
        {"sinA", "sin(2.0)"},
        {"min(A,B)", "min(2.0,-0.25)"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(expression.numericSource(text), expected) << text;
    // Both spellings of pi and the constant e are replaced by their digits, so no constant names
    // remain in the engine source.
    EXPECT_EQ(expression.numericSource("2\u03C0+pi-e"), "(2)(3.141592653589793)+(3.141592653589793)-(2.718281828459045)");
    EXPECT_EQ(expression.numericSource("1E3*\u03B8"), "(1E3)*(0.0)");
    // Whole numbers keep a decimal point and a zero. The expected texts elsewhere in this file,
    // such as "1.0", depend on this form.
    EXPECT_EQ(TIBasicExpression::numberText(3), "3.0");
    EXPECT_EQ(TIBasicExpression::numberText(-0.1), "-0.1");
    EXPECT_EQ(TIBasicExpression::numberText(1e21), "1e+21");
    EXPECT_EQ(TIBasicExpression::numberText(1.5e-7), "1.5e-07");
}

TEST(TIBasicExpressionTest, NumericLiteralsAndNames)
{
    Evaluator eval;
    eval.variables = {{"A", 2}, {"B", 3}};
    // Names and numbers side by side multiply: AB is 2*3 and A2 is 2*2. Capital SIN is three unset
    // variables, hence 0. A lowercase e without digits after it is the constant, so 2e is about
    // 5.44. 1E-400 is too small for a double and becomes 0, and a missing closing parenthesis is
    // accepted.
    const std::pair<const char*, double> numbers[] = {
        {"2(3)", 6}, {"2A", 4}, {"AB", 6}, {"A2", 4}, {"2E+3", 2000}, {"2e", 2 * 2.718281828459045},
        {"Ans+Z", 0}, {".5", 0.5}, {"5.", 5}, {"SIN", 0}, {"1E-400", 0}, {"(1", 1},
    };
    for (const auto& [text, expected] : numbers)
        EXPECT_EQ(eval.number(text), expected) << text;

    const std::string exponent = syntaxPrefix + "Scientific notation requires exponent digits.";
    // A capital E after digits demands exponent digits, so 2EA does not fall back to a product.
    // Lowercase e does the same once a sign follows it. A value too small gives 0 above, but one
    // too large is an error.
    const std::pair<const char*, std::string> failures[] = {
        {"2 3", syntaxPrefix + "Adjacent numeric literals require an operator."},
        {"1.2.3", syntaxPrefix + "Invalid decimal literal."},
        {".", syntaxPrefix + "Invalid decimal literal."},
        {"1E5.5", syntaxPrefix + "Invalid numeric literal."},
        {"2E", exponent},
        {"2EA", exponent},
        {"2e+", exponent},
        {"2E-", exponent},
        {"1E999", overflowText},
        {"abc", syntaxPrefix + "Unsupported command or variable \u2018abc\u2019."},
        {"1/0", "ERR:DIVIDE BY 0"},
    };
    for (const auto& [text, expected] : failures)
        EXPECT_EQ(eval.failure(text), expected) << text;
}

// Literals are cut by the calculator's own literal scanner and handed to its
// engine: where a TI-BASIC reading of exponents, points or long digit runs
// could part from the calculator's, both must give the same.
TEST(TIBasicExpressionTest, LiteralsReadAsTheCalculatorReadsThem)
{
    Evaluator eval;
    eval.variables = {{"A", 2}};
    // More zeros than a double has decimal exponents, so reading the digits first and scaling
    // afterwards would overflow or lose the value.
    const std::string zeros(350, '0');
    // The case ending in E-349 stands for 10 to the power 350-349, which is 10, though its digits
    // alone exceed the range of a double. 308 nines round to 1e308. 1E-320 must survive as a
    // subnormal number, and 2eA is 2 times e times A.
    const std::pair<std::string, double> numbers[] = {
        {".5E2", 50}, {"1.E3", 1000}, {"5.e2", 500}, {"2e3", 2000}, {"2e-3", 0.002}, {"1E+05", 1e5},
        {"2eA", 2 * 2.718281828459045 * 2}, {"2e3e", 2000 * 2.718281828459045}, {"0.5E-0", 0.5},
        {zeros + "7", 7}, {"0." + std::string(300, '0') + "1", 1e-301}, {"1" + zeros + "E-349", 10}, {"9" + std::string(307, '9'), 1e308},
        {"12345678901234567890123", 12345678901234567890123.0}, {"1E-320", 1e-320},
    };
    for (const auto& [text, expected] : numbers)
        EXPECT_EQ(eval.number(text), expected) << text;

    const std::string exponent = syntaxPrefix + "Scientific notation requires exponent digits.";
    const std::string decimal = syntaxPrefix + "Invalid decimal literal.";
    // The typographic minus sign U+2212 is not accepted in an exponent. The last case is 10 to the
    // power 320: its negative exponent does not bring it back into range.
    const std::pair<std::string, std::string> failures[] = {
        {"..5", decimal}, {".E5", decimal}, {"5..", decimal}, {".5.", decimal}, {"1.2.", decimal},
        {"2E+A", exponent}, {"2e-A", exponent}, {"2E\u2212" "3", exponent},
        {"1e5.5", syntaxPrefix + "Invalid numeric literal."},
        {"1" + std::string(400, '0'), overflowText}, {"1" + zeros + "E-30", overflowText},
    };
    for (const auto& [text, expected] : failures)
        EXPECT_EQ(eval.failure(text), expected) << text;
}

// A quotation mark, a parenthesis or an operator with a combining mark on it
// is another character; emoji sequences are one character each.
TEST(TIBasicExpressionTest, CharactersAreWholeClusters)
{
    Evaluator eval;
    eval.variables = {{"A", 2}, {"B", 3}, {"Ans", 5}};
    eval.strings = {{"Str1", "AB"}};
    const std::string unexpected = syntaxPrefix + "Unexpected character \u2018";
    const std::string unsupported = syntaxPrefix + "Unsupported command or variable \u2018";
    // Expected where a string has ended and the next character, such as a plus with a mark, is not
    // an operator that could join it to the rest.
    const std::string afterString = syntaxPrefix + "Unexpected text after string.";
    const std::string containsString = domainPrefix + "A numeric expression cannot contain a string.";
    // A combining mark or joiner binds to the character before it, and the pair is compared as
    // one. In "A" followed by a mark, the second quote is thus no closing quote, and the string
    // runs on to the end with that quote in it. In 1<= with a mark, "<" still works as an
    // operator, and the marked "=" is reported as unexpected.
    const std::pair<const char*, std::string> cases[] = {
        // A quote with a mark is no quote, so no concatenation either.
        {"\"\u0301+\u00E9", unsupported + "\u00E9\u2019."},
        {"\"\u0301+e\u0301", unsupported + "e\u0301\u2019."},
        {"\"\u0301+1", unexpected + "\"\u0301\u2019."},
        {"\"\u200D+1", unexpected + "\"\u200D\u2019."},
        {"\"\u0301", unexpected + "\"\u0301\u2019."},
        {"\"\u0301\"", containsString},
        {"\"\u0301\"+\"B\"", containsString},
        {"1+\"\u0301\"", containsString},
        {"min(1,\"\u0301\")", containsString},
        {"\"\u200D\"", containsString},
        // Marks inside a literal belong to it; one on its closing quote reopens it.
        {"\"A\u0301\"", "\"A\u0301\""},
        {"(\"A\u0301\")", "\"A\u0301\""},
        {"\"A\"\u0301", "\"A\"\u0301\""},
        {"(\"A\")\u0301", afterString},
        {"\"AB\"+\"C\u0301\"", "\"ABC\u0301\""},
        {"\"A\"+\"B\u0301", "\"AB\u0301\""},
        {"\"A\"+\u0301\"B\"", afterString},
        {"\"a\"\"b\"", afterString},
        {"\"(\"+\")\"", "\"()\""},
        // Store arrows inside strings are text.
        {"\"A\u2192B\"", "\"A\u2192B\""},
        {"\"A->B\"+\"C\"", "\"A->BC\""},
        {"\"\u2192\u0301\"", "\"\u2192\u0301\""},
        // Emoji sequences, flags, CR LF.
        {"\"\U0001F469\u200D\U0001F4BB\"", "\"\U0001F469\u200D\U0001F4BB\""},
        {"length(\"\U0001F469\u200D\U0001F4BB\")", "1.0"},
        {"sub(\"a\U0001F469\u200D\U0001F4BBb\",2,1)", "\"\U0001F469\u200D\U0001F4BB\""},
        {"\"\U0001F468\u200D\U0001F469\u200D\U0001F467\"+\"x\"", "\"\U0001F468\u200D\U0001F469\u200D\U0001F467x\""},
        {"length(\"\U0001F44D\U0001F3FD\U0001F1EB\U0001F1F7\")", "2.0"},
        {"length(\"A\r\nB\")", "3.0"},
        {"length(\"e\u0301\")", "1.0"},
        {"sub(\"e\u0301a\",1,1)", "\"e\u0301\""},
        {"\"\u00E9\"=\"e\u0301\"", "1.0"},
        {"\"x\"=\"x\u0301\"", "0.0"},
        // Brackets with marks do not open or close.
        {"(\u0301 1)", syntaxPrefix + "Unbalanced or deeply nested parentheses."},
        {"(1)\u0301", unexpected + ")\u0301\u2019."},
        {"(2)\u0301+1", unexpected + ")\u0301\u2019."},
        {"not(0)\u0301", unexpected + ")\u0301\u2019."},
        // Operators, digits and names with marks are no operators, digits or names.
        {"1=\u0301 1", unexpected + "=\u0301\u2019."},
        {"1<\u0301 2", unexpected + "<\u0301\u2019."},
        {"1<=\u0301 2", unexpected + "=\u0301\u2019."},
        {"1+\u0301 2", unexpected + "+\u0301\u2019."},
        {"A and\u0301 B", unsupported + "and\u0301\u2019."},
        {"A and B\u0301", unsupported + "B\u0301\u2019."},
        {"\"A\" or\u0301 1", afterString},
        {"Ans\u0301", unsupported + "ns\u0301\u2019."},
        {"getKey\u0301", unsupported + "getKey\u0301\u2019."},
        {"\u03B8\u0301", unsupported + "\u03B8\u0301\u2019."},
        {"\u03C0\u0301", unsupported + "\u03C0\u0301\u2019."},
        {"A\u0301", unsupported + "A\u0301\u2019."},
        {"\u00E9", unsupported + "\u00E9\u2019."},
        {"2\u0301", unexpected + "2\u0301\u2019."},
        {"2.\u0301 5", unexpected + ".\u0301\u2019."},
        {"Str1\u0301", unsupported + "tr\u2019."},
        {"Str\u0301+1", unsupported + "tr\u0301\u2019."},
        {"Str1+\"C\"", "\"ABC\""},
        // Unicode spaces trim and separate; a space keeps its mark, a tab does not.
        {"\u00A0\"A\"\u00A0", "\"A\""},
        {"\"A\"\u00A0+\u00A0\"B\"", "\"AB\""},
        {"\"A\" \u0301", "\"A\""},
        {" \u0301\"A\"", "\"A\""},
        {"\"A\"\t\u0301", afterString},
    };
    // The table mixes strings, numbers and errors, so it compares outcomes in their common
    // notation.
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(eval.outcome(text), expected) << text;
}

// The steps that cut a text agree on what is a quotation mark, a parenthesis,
// an operator or a sign.
TEST(TIBasicExpressionTest, CuttingStepsSeeWholeClusters)
{
    using Pieces = std::vector<std::string>;
    // One text goes through all three cutting functions, because a disagreement between them about
    // one character would cut the text in inconsistent places.
    struct Case {
        const char* text;
        bool enclosed;
        const char* comparison; // left|op|right, or empty for none
        Pieces pieces;
    };
    // In the first case the marked quote opens no string, so the parenthesis after it closes the
    // first one and the text is not enclosed. In the fourth, the first "=" is an operator for the
    // same reason, while the real quote after it hides the second "=". A marked e is no exponent,
    // so the plus behind it splits.
    const Case cases[] = {
        {"(\"\u0301)\")", false, "", {"(\"\u0301)\")"}},
        {"(\"A\u0301\")", true, "", {"(\"A\u0301\")"}},
        {"(A)\u0301", false, "", {"(A)\u0301"}},
        {"\"\u0301=\"=1", false, "\"\u0301|=|\"=1", {"\"\u0301=\"=1"}},
        {"A=\u0301B", false, "", {"A=\u0301B"}},
        {"\"A\u0301\"+B", false, "", {"\"A\u0301\"", "B"}},
        {"1+\u0301 2", false, "", {"1+\u0301 2"}},
        {"\u00E9+\"A\"", false, "", {"\u00E9", "\"A\""}},
        {"A\u00A0+B", false, "", {"A\u00A0", "B"}},
        {"1e\u0301+2", false, "", {"1e\u0301", "2"}},
        {"1\u0301E+2", false, "", {"1\u0301E+2"}},
        {"\U0001F469\u200D\U0001F4BB<(\"<\")", false, "\U0001F469\u200D\U0001F4BB|<|(\"<\")", {"\U0001F469\u200D\U0001F4BB<(\"<\")"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TIBasicExpression::isEnclosed(c.text), c.enclosed) << c.text;
        const auto split = TIBasicExpression::lastOperator(c.text, TIBasicExpression::comparisonOperators());
        // The three parts are joined so that one comparison covers them, and no split becomes an
        // empty text.
        EXPECT_EQ(split ? split->left + "|" + split->op + "|" + split->right : "", c.comparison) << c.text;
        EXPECT_EQ(TIBasicExpression::splitAddition(c.text), c.pieces) << c.text;
    }
    EXPECT_FALSE(TIBasicExpression::lastOperator("A or\u0301 B", TIBasicExpression::logicOrOperators()));
}

TEST(TIBasicExpressionTest, AngleModeReachesTheEngine)
{
    Evaluator eval;
    eval.angleMode = AngleMode::degrees;
    // The sine of 90 radians is about 0.894, so the result 1 shows that the mode was passed on.
    EXPECT_EQ(eval.number("sin(90)"), 1);
    // The mode must also reach the operands of a comparison, which are evaluated as parts of the
    // text.
    EXPECT_EQ(eval.number("cos(180)=-1"), 1);
}

TEST(TIBasicExpressionTest, GetKeyTakesThePendingKey)
{
    VariableTable variables;
    StringVariables strings;
    {
        TIBasicExpression expression(variables, strings, AngleMode::radians, 105);
        EXPECT_EQ(expression.evaluate("getKey").number(), 105);
        EXPECT_TRUE(expression.keyRead);
        EXPECT_FALSE(expression.yieldForKey);
        // Reading takes the key: it is gone from the object afterwards, and a second getKey would
        // find none.
        EXPECT_EQ(expression.lastKey, 0);
    }
    {
        TIBasicExpression expression(variables, strings, AngleMode::radians, 0);
        EXPECT_EQ(expression.evaluate("getKey").number(), 0);
        EXPECT_TRUE(expression.keyRead);
        // Asking with no key pending sets the yield flag as well as the read flag; with a key
        // pending, above, just the read flag was set.
        EXPECT_TRUE(expression.yieldForKey);
    }
    {
        TIBasicExpression expression(variables, strings, AngleMode::radians, 105);
        // The first getKey takes 105 and the second finds 0, so the sum is 105 and not 210. That
        // second, empty read is what sets the yield flag.
        EXPECT_EQ(expression.evaluate("getKey+getKey").number(), 105);
        EXPECT_TRUE(expression.yieldForKey);
    }
    {
        // No short-circuit: the right side reads the key even when the left decides.
        TIBasicExpression expression(variables, strings, AngleMode::radians, 24);
        EXPECT_EQ(expression.evaluate("0 and getKey=24").number(), 0);
        EXPECT_EQ(expression.lastKey, 0);
        EXPECT_TRUE(expression.keyRead);
    }
    {
        // The key fields keep what was read even when a later part fails.
        TIBasicExpression expression(variables, strings, AngleMode::radians, 31);
        // The left operand is evaluated before the division fails, so the key has been taken and
        // is not put back by the exception.
        EXPECT_THROW(expression.evaluate("getKey+1/0"), CalculatorError);
        EXPECT_EQ(expression.lastKey, 0);
        EXPECT_TRUE(expression.keyRead);
    }
}

} // namespace
} // namespace kx57
