#include "EngineTestSupport.h"

#include <cmath>
#include <string>
#include <vector>

using namespace kx57;
using namespace kx57::test;

namespace {

struct Case {
    std::string text;
    Outcome expected;
};

void checkAll(const std::vector<Case>& cases, const VariableTable& variables, AngleMode mode = AngleMode::radians)
{
    for (const Case& c : cases)
        EXPECT_TRUE(same(evaluateText(c.text, variables, mode), c.expected)) << "input: " << c.text.substr(0, 80);
}

const CalculatorError noRealResult = CalculatorError::domain("The operation has no real result.");

} // namespace

TEST(ExpressionEngine, GrammarAndPrecedence)
{
    checkAll(
        {
            {"2+3\u00D74", 14.0},
            {"2^3^2", 64.0},
            {"-2^2", -4.0},
            {"\u22122^2", -4.0},
            {"2^-1", 0.5},
            {"2^3!", 64.0},
            {"-3!", -6.0},
            {"3!!", 720.0},
            {"50%", 0.5},
            {"200\u00D710%", 20.0},
            {"2(3)", 6.0},
            {"(1+1)(3)", 6.0},
            {"2\u03C0", 6.283185307179586},
            {"2pi", 6.283185307179586},
            {"2PI", 6.283185307179586},
            {"\u03C0 2", 6.283185307179586},
            {"2\u221A9", 6.0},
            {"\u221A9^2", 9.0},
            {"2X", 6.0},
            {"2x", 6.0},
            {"10-4-3", 3.0},
            {"12/3/2", 2.0},
            {"2\u00B73\u00F74", 1.5},
            {"6 nCr 2 nCr 2", 105.0}, // left to right: (6 nCr 2) nCr 2
            {"2 5 nCr 2", syntax("Unexpected token after the expression.")},
            {"+-+2", -2.0},
            {"2^+3", 8.0},
            {"\u221A-+4", noRealResult},
            {"-0", 0.0},
            {"0*-1", 0.0},
            {"(-2)^0.5", noRealResult},
            {"0.1+0.2", 0.30000000000000004},
        },
        {{"X", 3}});
}

TEST(ExpressionEngine, SyntaxErrors)
{
    checkAll(
        {
            {"2 3", syntax("Unexpected token after the expression.")},
            {"2)", syntax("Unexpected token after the expression.")},
            {"(2)3", syntax("Unexpected token after the expression.")},
            {"", syntax("Enter a complete expression.")},
            {"   ", syntax("Enter a complete expression.")},
            {"2+", syntax("Enter a complete expression.")},
            {"(", syntax("Enter a complete expression.")},
            {"(2", syntax("Missing closing parenthesis.")},
            {"sin(2", syntax("Missing closing parenthesis for sin.")},
            {"SiN(2,", syntax("Enter a complete expression.")},
            {"sin 2", syntax("sin requires parentheses.")},
            {"SIN", syntax("SIN requires parentheses.")},
            {"\u00D72", syntax("Expected a number, variable or parenthesis.")},
            {"2*)", syntax("Expected a number, variable or parenthesis.")},
            {"nroot", syntax("Expected a number, variable or parenthesis.")},
            {"2e+", syntax("Enter a complete expression.")},
        },
        {});
}

TEST(ExpressionEngine, ArithmeticFailures)
{
    checkAll(
        {
            {"1/0", CalculatorError::divisionByZero()},
            {"0/0", CalculatorError::divisionByZero()},
            {"1/-0", CalculatorError::divisionByZero()},
            {"0^-1", CalculatorError::overflow()},
            {"(-8)^(1/3)", noRealResult},
            {"3 nroot 8", 2.0},
            {"3 nroot -8", -2.0},
            {"-3 nroot -8", 2.0}, // the sign applies to the whole root
            {"(-3) nroot -8", -0.5},
            {"2 nroot -4", domain("A negative number requires an odd integer root degree.")},
            {"2.5 nroot -4", domain("A negative number requires an odd integer root degree.")},
            {"0 nroot 5", domain("A root degree cannot be zero.")},
            {"(-2) nroot 0", CalculatorError::divisionByZero()},
            {"2 nroot 0", 0.0},
            {"\u221A-4", noRealResult},
            {"170!", 7.257415615307994e306},
            {"171!", CalculatorError::overflow()},
            {"0!", 1.0},
            {"(-1)!", domain("Factorial requires a nonnegative integer.")},
            {"2.5!", domain("Factorial requires a nonnegative integer.")},
            {"10^308*10", CalculatorError::overflow()},
            {"1e308+1e308", CalculatorError::overflow()},
            {"1e-300*1e-300", 0.0},
            {"-1e-300*1e-300", 0.0},
        },
        {});
}

TEST(ExpressionEngine, NamesAndVariables)
{
    const VariableTable table{{"X", 3}, {"Area", 2.5}, {"y", 7}, {"Y", 8}, {"Bad", NAN}, {"Huge", INFINITY}};
    checkAll(
        {
            {"Y", 8.0},
            {"y", 7.0}, // an exact match wins over the upper-case form
            {"Area", 2.5},
            {"AREA", CalculatorError::undefinedVariable("AREA")},
            {"area", CalculatorError::undefinedVariable("area")},
            {"Q", CalculatorError::undefinedVariable("Q")},
            {"q", CalculatorError::undefinedVariable("q")},
            {"ans", CalculatorError::undefinedVariable("ans")},
            {"ANS", CalculatorError::undefinedVariable("ANS")},
            {"Ans", CalculatorError::undefinedVariable("Ans")},
            {"e", 2.718281828459045},
            {"E", CalculatorError::undefinedVariable("E")},
            {"2e", 5.43656365691809},
            {"Bad", noRealResult},
            {"Huge", CalculatorError::overflow()},
            {"x3", CalculatorError::undefinedVariable("x3")},
            {"2Area", 5.0},
            {"XArea", CalculatorError::undefinedVariable("XArea")},
            {"X Area", 7.5},
        },
        table);
    checkAll({{"ans+1", 42.0}, {"ANS", 41.0}, {"X", CalculatorError::undefinedVariable("X")}}, {{"Ans", 41}, {"x", 1}});
    checkAll({{"\u03B8", 4.0}, {"2\u03B8", 8.0}}, {{"\u03B8", 4}});
}

TEST(ExpressionEngine, NestingLimits)
{
    const auto nested = [](int pairs) { return std::string(pairs, '(') + "1" + std::string(pairs, ')'); };
    checkAll(
        {
            {nested(63), 1.0},
            {nested(64), CalculatorError::tooComplex()},
            {std::string(126, '-') + "1", 1.0},
            {std::string(127, '-') + "1", CalculatorError::tooComplex()},
            {std::string(2000, '(') + "1", CalculatorError::tooComplex()},
            {std::string(10000, '('), CalculatorError::tooComplex()},
            {"2^" + std::string(200, '-') + "1", CalculatorError::tooComplex()},
            {std::string(300, '\xE2') + "1", syntax("Unexpected character \u2018\uFFFD\u2019.")},
        },
        {});
    // Limits count bytes before the rewrites, and tokens after them.
    std::string many = "1";
    for (int i = 0; i < 1023; ++i)
        many += "+1";
    checkAll({{many, 1024.0}, {many + "+", syntax("Enter a complete expression.")}, {many + "+1", CalculatorError::tooComplex()}}, {});
}

TEST(ExpressionEngine, LeavesNoNegativeZero)
{
    for (const char* text : {"-0", "0*-5", "-(0)", "ceil(-0.5)", "-0%", "int(-0.2)", "round(-0.4)", "(-1e-323)%"}) {
        const Outcome outcome = evaluateText(text);
        ASSERT_TRUE(std::holds_alternative<double>(outcome)) << text << ": " << describe(outcome);
        EXPECT_FALSE(std::signbit(std::get<double>(outcome))) << text;
    }
}

TEST(ExpressionEngine, EvaluationErrorsComeInOrder)
{
    // A failing computation before a syntax fault is reported first, as the
    // value is computed while the text is read.
    checkAll(
        {
            {"ln(-1)+(", domain("Logarithms require a positive number.")},
            {"1/0 2", CalculatorError::divisionByZero()},
            {"Q+1/0", CalculatorError::undefinedVariable("Q")},
            {"1/0+Q", CalculatorError::divisionByZero()},
            {"sin(1/0, 2)", CalculatorError::divisionByZero()},
        },
        {});
}

TEST(ExpressionEngine, BadInputEndsInAValueOrAnError)
{
    // Inputs that once broke an evaluator of this kind, or were found by
    // fuzzing: each must give a finite value or a calculator error.
    std::string invalidUtf8 = "1+\xC3(\xF0\x9F\x98";
    std::string nuls("2\0+\0" "3", 5);
    std::string deepRoots;
    for (int i = 0; i < 1000; ++i)
        deepRoots += "\u221A";
    std::string deepCalls;
    for (int i = 0; i < 400; ++i)
        deepCalls += "sin(";
    std::string longName(4000, 'a');
    const std::vector<std::string> inputs{
        invalidUtf8,
        nuls,
        "\u0301",
        "\u0301\u0301(2)",
        "2\u200D3",
        "\U0001F600",
        std::string(10000, '('),
        std::string(4096, '('),
        std::string(2048, '-') + "1",
        deepRoots + "4",
        deepCalls + "1",
        longName,
        std::string(2000, '!'),
        "1" + std::string(2000, '%'),
        "9" + std::string(4000, '9'),
        "0." + std::string(4000, '0') + "1",
        "1e99999999999999999999",
        "1e-99999999999999999999",
        "max(" + std::string(1500, '1').replace(1, 1498, std::string(1498, ',')) + ")",
    };
    for (const std::string& input : inputs) {
        const Outcome outcome = evaluateText(input, {{"X", 1}});
        if (const double* value = std::get_if<double>(&outcome)) {
            EXPECT_TRUE(std::isfinite(*value) && !(*value == 0 && std::signbit(*value))) << input.substr(0, 40);
        }
    }
    EXPECT_TRUE(same(evaluateText(std::string(10000, '(')), CalculatorError::tooComplex()));
    EXPECT_TRUE(same(evaluateText(deepRoots + "4"), CalculatorError::tooComplex()));
    EXPECT_TRUE(same(evaluateText("\u0301"), syntax("Unexpected character \u2018\u0301\u2019.")));
    EXPECT_TRUE(same(evaluateText(nuls), syntax("Unexpected character \u2018" + std::string(1, '\0') + "\u2019.")));
    EXPECT_TRUE(same(evaluateText("9" + std::string(400, '9')), CalculatorError::overflow()));
    EXPECT_TRUE(same(evaluateText("0." + std::string(400, '0') + "1"), 0.0));
}
