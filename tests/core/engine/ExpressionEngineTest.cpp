/*
 * Feeds expression texts to the evaluator and compares each outcome, either a double or a specific
 * calculator error, with the expected one. Most tests are tables run through one checking helper,
 * with the variables and angle mode passed alongside. Others compare two spellings that must
 * agree: constants against variables, or a negative zero against a positive one. Together they fix
 * precedence, which error wins when several apply, the size limits, and the rule that a result is
 * finite and never a negative zero.
 */
#include "EngineTestSupport.h"

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace kx57;
using namespace kx57::test;

namespace {

// The expected outcome is written as a plain number or as an error, and both convert, so one table
// can mix successes and failures.
struct Case {
    std::string text;
    Outcome expected;
};

// A mismatch does not stop the table. The input is cut to 80 characters in the message because
// some cases are thousands of characters long.
void checkAll(const std::vector<Case>& cases, const VariableTable& variables, AngleMode mode = AngleMode::radians)
{
    for (const Case& c : cases)
        EXPECT_TRUE(same(evaluateText(c.text, variables, mode), c.expected)) << "input: " << c.text.substr(0, 80);
}

const CalculatorError noRealResult = CalculatorError::domain("The operation has no real result.");

} // namespace

TEST(ExpressionEngine, GrammarAndPrecedence)
{
    // Powers group from the left, so 2^3^2 is 8^2 = 64. A factorial binds tighter than a power,
    // 2^3! being 2^6 = 64, and a leading sign binds looser, so -2^2 is -4. Percent divides by 100
    // wherever it stands, which makes 200×10% equal 20. With only X defined, a lower-case x finds
    // it too.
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
    // Running out of text asks for a complete expression, while a wrong token where an operand
    // belongs asks for a number, variable or parenthesis. A number may not follow another number
    // or a closing parenthesis as a factor, though it may follow π. In "2e+" the e is the
    // constant, so what is missing is the operand of the plus. Messages repeat a function name as
    // it was typed.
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
    // A zero divisor and a zero raised to a negative power are different errors: 1/0 is a division
    // by zero, 0^-1 an overflow. A power with a fractional exponent refuses a negative base even
    // where a real root exists, so the cube root of -8 comes from nroot alone. A degree of -3
    // gives 1/(-2) = -0.5. Results too small for a double become 0 without an error.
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
    // The table holds y beside Y to show that the exact spelling comes first, and values that are
    // not finite to show that reading them is an error: NaN has no real result, infinity is an
    // overflow. Letters in a row form one name, so "XArea" is undefined while "X Area" is 3 × 2.5
    // = 7.5.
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
    // Any casing of Ans finds the stored Ans. For other names the fallback goes from lower case to
    // upper only, so X does not find x.
    checkAll({{"ans+1", 42.0}, {"ANS", 41.0}, {"X", CalculatorError::undefinedVariable("X")}}, {{"Ans", 41}, {"x", 1}});
    checkAll({{"\u03B8", 4.0}, {"2\u03B8", 8.0}}, {{"\u03B8", 4}});
}

TEST(ExpressionEngine, NestingLimits)
{
    const auto nested = [](int pairs) { return std::string(pairs, '(') + "1" + std::string(pairs, ')'); };
    // The limits are checked from both sides: 63 pairs of parentheses pass and 64 do not, 126
    // signs pass and 127 do not. The very long inputs must end in the same error instead of
    // exhausting the call stack.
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
    // This builds 1 + 2 × 1023 = 2047 characters, one token each. One more plus makes 2048 and is
    // still parsed, giving a syntax error; 2049 is refused as too complex.
    for (int i = 0; i < 1023; ++i)
        many += "+1";
    checkAll({{many, 1024.0}, {many + "+", syntax("Enter a complete expression.")}, {many + "+1", CalculatorError::tooComplex()}}, {});
}

TEST(ExpressionEngine, LeavesNoNegativeZero)
{
    for (const char* text : {"-0", "0*-5", "-(0)", "ceil(-0.5)", "-0%", "int(-0.2)", "round(-0.4)", "(-1e-323)%"}) {
        const Outcome outcome = evaluateText(text);
        // A negative zero equals 0 in a comparison, so the sign bit has to be examined. The
        // assertion comes first because std::get throws when the outcome holds an error.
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
    // The length is given because the text contains NUL bytes, at which a plain conversion would
    // stop. The literal is split so that the 3 is not taken as part of the octal escape.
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
    // Either kind of outcome is accepted here; only a value is examined further. Any other
    // exception or a crash fails the test.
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
    // With 401 digits the text is short enough to be read as a number, so the overflow comes from
    // its value and not from its length. The next line does the same for a value too small for a
    // double, which reads as 0.
    EXPECT_TRUE(same(evaluateText("9" + std::string(400, '9')), CalculatorError::overflow()));
    EXPECT_TRUE(same(evaluateText("0." + std::string(400, '0') + "1"), 0.0));
}

TEST(ExpressionEngine, ConstantOperandsGiveWhatVariablesGive)
{
    // A constant operand is folded into its operator (and a whole exponent
    // takes the exact-power path); read from a variable the same operand
    // takes the general path. Both must give the same double or error.
    const std::vector<std::string> shapes{
        "X^{a}", "{a}X^{b}+{c}X-{a}", "X^{a}-{b}X^{b}+{c}X-4", "{a}^X", "{a}-X", "X-{a}", "{a}/X", "X/{a}",
        "{a}+X", "X+{a}", "{a}X", "X*{a}", "-{a}^{b}", "2^-{a}", "X^-{a}", "{a}/(X-{b})", "\u221A{a}X",
        "sin({a}X)+{b}X^{c}", "{a}^{b}^X", "(X+{a})^{b}", "{a} nroot X", "max({a}, X)-min(X, {b})",
        "{a}-{b}X^{c}-{c}X", "X-X^{a}+X^{b}", "{a}X^{b}-{c}", "cos(X)+{a}X^{b}-X^{c}",
        // Runs of terms that are summed in one step, their powers shared.
        "{a}X^{b}-{c}X^{b}", "X^8-{a}X^7+{b}X^{c}-X", "{a}-X^{b}-X+X^{c}", "sin(X)-{a}X^{b}+{c}X^2-X",
        "-{a}X^{b}-{c}", "{a}X^2+{b}X^3+{c}X^4+X^5-{a}X^6", "X(X^{a}+{b}X)-{c}",
    };
    // These values are meant to meet edge cases in combination: 1e200 squared overflows, 1e-200
    // squared vanishes, and negative or fractional exponents meet a zero or negative base. Errors
    // must agree just as values do.
    const std::vector<double> constants{2, 3, 0, 0.1, 1e300, 1e-300, 7, -2, 8, 0.5, -3};
    const std::vector<double> xs{0,     1,        -1,       2.5,      -2.5, 1e-200, 1e200, 3.3, -0.7, 94906297,
                                 1e40, -1e77, 1e-60, 1.0368391627375619};
    // With a fixed seed this generator gives the same sequence on every platform, so a failing
    // combination comes back on the next run.
    std::mt19937 random(13);
    const auto fill = [](const std::string& shape, const std::string& a, const std::string& b, const std::string& c) {
        std::string text;
        for (std::size_t i = 0; i < shape.size(); ++i) {
            // A placeholder is three characters long: the index moves on by 2 here and by 1 in the
            // loop header.
            if (shape[i] == '{' && i + 2 < shape.size() && shape[i + 2] == '}') {
                text += shape[i + 1] == 'a' ? a : shape[i + 1] == 'b' ? b : c;
                i += 2;
            } else {
                text += shape[i];
            }
        }
        return text;
    };
    const auto literal = [](double value) {
        char buffer[40];
        // Seventeen significant digits are enough to read back exactly the same double; fewer
        // could make the two sides differ for reasons unrelated to folding. The parentheses keep a
        // value such as -2 a single operand, as (A) is on the other side. The plus of "1e+300" is
        // then removed, giving "1e300".
        std::snprintf(buffer, sizeof buffer, "(%.17g)", value);
        std::string text = buffer;
        if (const auto e = text.find("e+"); e != std::string::npos)
            text.erase(e + 1, 1);
        return text;
    };
    int compared = 0;
    for (const std::string& shape : shapes)
        for (int round = 0; round < 40; ++round) {
            // Declarators in one declaration are evaluated from left to right, so the draws are
            // taken in the order a, b, c, x. As arguments of a single call their order would be
            // unspecified.
            const double a = constants[random() % constants.size()], b = constants[random() % constants.size()],
                         c = constants[random() % constants.size()], x = xs[random() % xs.size()];
            const VariableTable table{{"X", x}, {"A", a}, {"B", b}, {"C", c}};
            const std::string folded = fill(shape, literal(a), literal(b), literal(c));
            const std::string general = fill(shape, "(A)", "(B)", "(C)");
            EXPECT_TRUE(same(evaluateText(folded, table), evaluateText(general, table))) << folded << " at X = " << x;
            ++compared;
        }
    // The total shows that every shape went through all forty rounds.
    EXPECT_EQ(compared, static_cast<int>(shapes.size()) * 40);
}

TEST(ExpressionEngine, SummedTermsFailAsEachStepWould)
{
    // A sum of terms that is not finite is worked out again step by step:
    // the first step that fails names the error, though the sum itself
    // would only say NaN.
    const CalculatorError overflow = CalculatorError::overflow();
    // At X = 1e200 each square is infinite, and their difference would be NaN, yet the first
    // square already counts as the overflow. At 1e40 the power 1e320 overflows before it is
    // multiplied by 0. Underflow is no failure: at 1e-120 the cube is 0, so X^3+X leaves 1e-120.
    // At -0.5 the cubic is -0.125 - 0.5 - 1.5 - 4 = -6.125.
    const std::vector<std::pair<double, std::vector<Case>>> byX{
        {1e200, {{"X^2-X^2", overflow}, {"1-X^3+X", overflow}, {"X^2+X-X^2", overflow}}},
        {2, {{"1e308X^2-1e308X^2", overflow}, {"1e308X+1e308X-1", overflow}, {"-0X^2", 0.0}, {"-0X^2-0", 0.0}}},
        {1e40, {{"0X^8+1", overflow}, {"X^8*0", overflow}, {"1-0X^8", overflow}}},
        {1e-120, {{"X^3-X^3", 0.0}, {"X^3+X", 1e-120}}},
        {-0.5, {{"X^3-2X^2+3X-4", -6.125}, {"4-3X+2X^2-X^3", 6.125}}},
    };
    for (const auto& [x, cases] : byX)
        checkAll(cases, {{"X", x}});
    // Powers that pow rounds the other way from multiplication. (Given a
    // constant 2, the compiler would make pow(x, 2) x·x.)
    const auto pow = [](double base, double exponent) {
        volatile double unknown = exponent;
        return std::pow(base, unknown);
    };
    // The square of 94906297 is odd and above 2^53, so no double holds it exactly and the result
    // depends on rounding.
    for (const double x : {1.0368391627375619, 94906297.0, -3.3000000000000003}) {
        // The expected value adds its terms strictly from left to right, like the text, because
        // another grouping could round differently.
        const double expected = ((pow(x, 3) + pow(x, 2) * -2) + x * 3) + -4;
        checkAll({{"X^3-2X^2+3X-4", expected}}, {{"X", x}});
    }
}

TEST(ExpressionEngine, TheSignOfAZeroOnTheWayChangesNothing)
{
    // Zeros are made positive once, at the end; a negative zero met on the
    // way gives every later step what a positive one gives.
    for (const auto& [negative, positive] : std::vector<std::pair<std::string, std::string>>{
             {"(0*-1)^-1", "0^-1"},
             {"(0*-1)^-3", "0^-3"},
             {"(0*-1)^3", "0^3"},
             {"1/(0*-1)", "1/0"},
             {"X/(0*-1)", "X/0"},
             {"2^(0*-1)", "2^0"},
             {"ln(0*-1)", "ln(0)"},
             {"\u221A(0*-1)", "\u221A0"},
             {"(0*-1)!", "0!"},
             {"5 nCr (0*-1)", "5 nCr 0"},
             {"(0*-1) nroot 5", "0 nroot 5"},
             {"(-2) nroot (0*-1)", "(-2) nroot 0"},
             {"min(0*-1, 0)", "min(0, 0)"},
             {"max(0, 0*-1)*-1", "0"},
             {"atan(0*-1)+X", "atan(0)+X"},
             {"cos(0*-1)", "cos(0)"},
             {"round(-0.4)+X", "X"},
             {"(0*-1)%", "0%"},
             {"-0/X", "0/X"},
         }) {
        for (const AngleMode mode : {AngleMode::radians, AngleMode::degrees}) {
            EXPECT_TRUE(same(evaluateText(negative, {{"X", 2}}, mode), evaluateText(positive, {{"X", 2}}, mode)))
                << negative;
            // The sine and tangent of a zero keep its sign, so wrapping each pair in tan also
            // checks a zero that is passed on as an argument. Where the inner expression fails,
            // both sides must report that same error.
            EXPECT_TRUE(same(evaluateText("tan(" + negative + ")", {{"X", 2}}, mode),
                             evaluateText("tan(" + positive + ")", {{"X", 2}}, mode)))
                << negative;
        }
    }
}
