/*
 * Checks the named functions, permutations and combinations, and the shortcut for whole powers.
 * Tables of expressions run in one angle mode or in both, and results must match to the last bit.
 * Combinations are also compared with Pascal's triangle. The power test calls the function layer
 * directly and holds its shortcut against the library's pow over a large set of chosen and random
 * doubles.
 */
#include "EngineTestSupport.h"

#include "core/engine/ExpressionFunctions.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace kx57;
using namespace kx57::test;

namespace {

struct Case {
    std::string text;
    Outcome expected;
};

void checkAll(const std::vector<Case>& cases, AngleMode mode)
{
    // The mode is part of the message because the same text may be checked once in each.
    for (const Case& c : cases)
        EXPECT_TRUE(same(evaluateText(c.text, {}, mode), c.expected)) << "input: " << c.text << " in " << rawValue(mode);
}

// For functions whose result must not depend on the angle mode.
void checkBothModes(const std::vector<Case>& cases)
{
    checkAll(cases, AngleMode::radians);
    checkAll(cases, AngleMode::degrees);
}

const CalculatorError noRealResult = CalculatorError::domain("The operation has no real result.");
// Returned where a tangent has a pole: at odd multiples of 90 degrees, and at pi/2 in radians.
const CalculatorError tangentUndefined = CalculatorError::domain("Tangent is undefined at this angle.");
const CalculatorError logDomain = CalculatorError::domain("Logarithms require a positive number.");
const CalculatorError permutationDomain = CalculatorError::domain("n and r must be integers with 0 \u2264 r \u2264 n.");

} // namespace

// Multiples of 90 degrees must come out exact: sin(180) is 0, where the radian test below keeps a
// remainder of about 1.2e-16 for sin(pi). Other angles keep ordinary rounding, so sin(30) is a
// little below 0.5. Inverse functions give their answer in degrees.
TEST(ExpressionFunctions, DegreeMode)
{
    checkAll(
        {
            {"sin(30)", 0.49999999999999994},
            {"sin(180)", 0.0},
            {"sin(-360)", 0.0},
            {"sin(540)", 0.0},
            {"sin(-0)", 0.0},
            {"sin(90)", 1.0},
            {"sin(-270)", 1.0},
            {"sin(450)", 1.0},
            {"sin(-90)", -1.0},
            {"sin(270)", -1.0},
            {"sin(-450)", -1.0},
            {"cos(90)", 0.0},
            {"cos(-270)", 0.0},
            {"cos(60)", 0.5000000000000001},
            {"cos(-180)", -1.0},
            {"cos(720)", 1.0},
            {"tan(45)", 0.9999999999999999},
            {"tan(180)", 0.0},
            {"tan(360)", 0.0},
            {"tan(-180)", 0.0},
            {"tan(90)", tangentUndefined},
            {"tan(270)", tangentUndefined},
            {"tan(-90)", tangentUndefined},
            {"tan(450)", tangentUndefined},
            {"asin(1)", 90.0},
            {"atan(1)", 45.0},
            {"acos(-1)", 180.0},
            {"asin(0.5)", 30.000000000000004},
            {"sinh(1)", 1.1752011936438014}, // not an angle: unchanged by the mode
        },
        AngleMode::degrees);
}

// tan(pi/2) is refused although the double nearest to pi/2 has a large but finite tangent. sin(pi)
// is not snapped to zero in this mode.
TEST(ExpressionFunctions, RadianMode)
{
    checkAll(
        {
            {"tan(pi/2)", tangentUndefined},
            {"sin(pi)", 1.2246467991473532e-16},
            {"cos(0)", 1.0},
            {"asin(1)", 1.5707963267948966},
            {"sin(90)", 0.8939966636005579},
        },
        AngleMode::radians);
}

// Halves round away from zero: 2.5 to 3 and -2.5 to -3. int drops the fraction, so -2.7 gives -2,
// while floor gives -3. Messages about the number of arguments use the lower-case name however it
// was typed, unlike the one for missing parentheses.
TEST(ExpressionFunctions, BothModes)
{
    checkBothModes({
        {"asin(2)", noRealResult},
        {"acos(-2)", noRealResult},
        {"sqrt(-1)", noRealResult},
        {"sqrt(16)", 4.0},
        {"cbrt(-8)", -2.0},
        {"abs(-2.5)", 2.5},
        {"log(100)", 2.0},
        {"ln(e)", 1.0},
        {"LN(E)", CalculatorError::undefinedVariable("E")},
        {"log(0)", logDomain},
        {"ln(-1)", logDomain},
        {"exp(0)", 1.0},
        {"exp(1000)", CalculatorError::overflow()},
        {"sinh(1000)", CalculatorError::overflow()},
        {"cosh(1000)", CalculatorError::overflow()},
        {"tanh(1000)", 1.0},
        {"round(2.5)", 3.0},
        {"round(-2.5)", -3.0},
        {"int(-2.7)", -2.0},
        {"floor(-2.7)", -3.0},
        {"ceil(-2.7)", -2.0},
        {"ceil(-0.5)", 0.0},
        {"min(3, 1, 2)", 1.0},
        {"max(4)", 4.0},
        {"MAX(1, 5, 3)", 5.0},
        {"2min(3,4)", 6.0},
        {"sin(1, 2)", syntax("sin requires one argument.")},
        {"Floor(1, 2)", syntax("floor requires one argument.")},
        {"NCR(5)", syntax("ncr requires two arguments.")},
        {"npr(5, 1, 1)", syntax("npr requires two arguments.")},
        {"sqrt()", syntax("Expected a number, variable or parenthesis.")},
        {"max", syntax("max requires parentheses.")},
    });
}

// r and n - r choose equally many, so "100000 nCr (100000-1)" needs a single step. "2E4 nCr 1.5E4"
// likewise needs 5000 steps and overflows, while "3E4 nCr 1.5E4" needs 15000 and is refused as too
// complex. Permutations have no such shortcut: 10001 factors are refused.
TEST(ExpressionFunctions, Permutations)
{
    checkBothModes({
        {"5 nCr 2", 10.0},
        {"nCr(5, 2)", 10.0},
        {"5 NCR 2", 10.0},
        {"5 nPr 2", 20.0},
        {"nPr(5, 2)", 20.0},
        {"5 nCr 0", 1.0},
        {"0 nCr 0", 1.0},
        {"5 nCr 6", permutationDomain},
        {"5.5 nCr 2", permutationDomain},
        {"-5 nCr 2", permutationDomain}, // the operands are signed
        {"-(5 nCr 2)", -10.0},
        {"5 nCr -1", permutationDomain},
        {"100000 nCr (100000-1)", 100000.0},
        {"2E4 nCr 1.5E4", CalculatorError::overflow()},
        {"3E4 nCr 1.5E4", CalculatorError::tooComplex()},
        {"2E4 nPr (10000+1)", CalculatorError::tooComplex()},
        {"200 nPr 200", CalculatorError::overflow()},
        {"2 nCr 1 + 1", 3.0},
        {"2 3 nCr 1", syntax("Unexpected token after the expression.")},
    });
}

TEST(ExpressionFunctions, CombinationsAreExactWhileTheyFit)
{
    // Forming each step's quotient first made 11 nCr 5 one unit in the last
    // place below 462; the whole-number steps keep it exact.
    checkBothModes({
        {"11 nCr 5", 462.0},
        {"int(11 nCr 5)", 462.0},
        {"11 nCr 6", 462.0},
        {"nCr(30, 15)", 155117520.0},
        {"49 nCr 6", 13983816.0},
        {"50 nCr 25", 126410606437752.0},
        {"56 nCr 28", 7648690600760440.0}, // just below 2^53
        {"1000 nCr 3", 166167000.0},
        {"20 nPr 10", 670442572800.0},
    });
    // Past 2^53 the value is only as close as doubles allow.
    const double big = std::get<double>(evaluateText("60 nCr 30"));
    // The tolerance is relative, about 1200 units on a value near 1.2e17, where neighbouring
    // doubles are already 16 apart.
    EXPECT_NEAR(big, 118264581564861424.0, 118264581564861424.0 * 1e-14);
    std::vector<double> row{1}; // Pascal's triangle by exact additions, up to n = 56
    for (int n = 1; n <= 56; ++n) {
        // The new row starts as ones, which are right for both ends; the loop fills the inside
        // from the row above. {1, 2, 1} becomes {1, 3, 3, 1}.
        std::vector<double> next(row.size() + 1, 1);
        for (std::size_t r = 1; r < row.size(); ++r)
            next[r] = row[r - 1] + row[r];
        row = next;
        // Covers each r from 0 to n. The largest entry, 56 nCr 28, is below 2^53, so the sums
        // compared here are exact.
        for (int r = 0; r <= n; ++r)
            EXPECT_TRUE(same(evaluateText(std::to_string(n) + " nCr " + std::to_string(r)), row[r])) << n << " nCr " << r;
    }
}

namespace {

// The general path for a power: the library's pow with an exponent the
// compiler cannot see (it would turn pow(x, 2) into x·x), then the check.
expression::Fault generalPower(double base, int exponent, double& result)
{
    volatile double power = exponent;
    const double value = std::pow(base, power);
    // On a fault, result is left as the caller set it. The comparison below relies on this.
    const expression::Fault fault = expression::checkFinite(value);
    if (fault == expression::Fault::none)
        result = value;
    return fault;
}

// Compares doubles by their bits, which tells -0 from 0; memcpy reads the representation without
// breaking aliasing rules.
std::uint64_t bitsOf(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

TEST(ExpressionFunctions, WholePowersGivePowsDoubleForEveryInput)
{
    using namespace kx57::expression;
    const double max = std::numeric_limits<double>::max();
    const double tiny = std::numeric_limits<double>::denorm_min();
    std::vector<double> inputs{0.0, -0.0, 1.0, -1.0, 2.0, 0.5, 3.0, 10.0, 0.1, -0.1, tiny, -tiny,
        std::numeric_limits<double>::min(), max, -max, std::sqrt(max), std::cbrt(max), 1e-160, 1e154, 1e-103,
        std::nextafter(1.0, 2.0), std::nextafter(1.0, 0.0), 0x1p-128, 0x1p128, 0x1p64, -0x1p-64};
    // Around the largest and smallest bases whose power stays finite and
    // normal, and around the edges where the exact product is formed.
    for (int n = ExpressionFunctions::smallestIntegerPower; n <= ExpressionFunctions::largestIntegerPower; ++n)
        for (const double edge : {std::pow(max, 1.0 / n), std::pow(0x1p-1022, 1.0 / n), std::pow(0x1p128, 1.0 / n),
                 std::pow(0x1p-128, 1.0 / n), std::pow(0x1p64, 1.0 / n), std::pow(0x1p-64, 1.0 / n)}) {
            double x = edge;
            // Goes 40 doubles below the edge, so the 80 taken next lie on both sides of it.
            for (int step = 0; step < 40; ++step)
                x = std::nextafter(x, 0.0);
            for (int step = 0; step < 80; ++step, x = std::nextafter(x, max)) {
                inputs.push_back(x);
                // Negative bases matter because an odd power keeps the sign and an even one drops
                // it.
                inputs.push_back(-x);
            }
        }
    // Exact squares on a rounding midpoint: odd whole numbers whose square
    // needs 54 bits; pow rounds about half of them the other way from x·x.
    for (std::uint64_t m = 94906267; m < 94906267 + 2 * 20000; m += 2)
        for (const double scale : {1.0, 0x1p-80, 0x1p40})
            inputs.push_back(static_cast<double>(m) * scale);
    // Random doubles over every magnitude, and many near 1 where graphs are.
    std::mt19937_64 random(57);
    for (int i = 0; i < 200000; ++i) {
        std::uint64_t bits = random();
        // Half of the inputs keep their sign and fraction but get an exponent field from 1015 to
        // 1030, which puts their size between 2^-8 and 2^8. The other half are raw bit patterns.
        if (i % 2)
            bits = (bits & 0x800fffffffffffffu) | (std::uint64_t{1023 - 8 + (bits >> 52) % 16} << 52);
        double x;
        std::memcpy(&x, &bits, sizeof x);
        // Raw patterns also produce infinities and NaNs, which are left out.
        if (std::isfinite(x))
            inputs.push_back(x);
    }

    for (int n = ExpressionFunctions::smallestIntegerPower; n <= ExpressionFunctions::largestIntegerPower; ++n) {
        int differences = 0;
        int byMultiplication = 0, nearOne = 0;
        for (const double x : inputs) {
            // Both start at the same value. If both paths fault and leave it alone they agree, and
            // a path that writes a result despite a fault is caught.
            double fast = 7, general = 7;
            const Fault fastFault = ExpressionFunctions::integerPower(x, n, fast);
            const Fault generalFault = generalPower(x, n, general);
            if (fastFault != generalFault || bitsOf(fast) != bitsOf(general)) {
                // Prints at most five differences per exponent but counts them all for the check
                // after the loop.
                if (++differences <= 5)
                    ADD_FAILURE() << std::hexfloat << x << "^" << n << ": " << fast << " against pow's " << general;
            }
            if (std::fabs(x) >= 0.5 && std::fabs(x) < 2) {
                ++nearOne;
                // Adds one when multiplication alone settles the power. It may overwrite fast,
                // which has already been compared.
                byMultiplication += ExpressionFunctions::powerByMultiplication(x, n, fast);
            }
        }
        EXPECT_EQ(differences, 0) << "exponent " << n << " over " << inputs.size() << " inputs";
        // pow is left only for bases whose power lies near a rounding midpoint.
        EXPECT_GT(byMultiplication, nearOne * 96 / 100) << "exponent " << n;
    }
    // The shortcut is not plain multiplication: x·x misses pow's double here.
    double square = 0;
    // The square of this odd number lies between 2^53 and 2^54, where doubles are 2 apart, so the
    // exact result falls midway between two of them.
    const double x = 94906297;
    ASSERT_EQ(ExpressionFunctions::integerPower(x, 2, square), Fault::none);
    double general = 0;
    generalPower(x, 2, general);
    EXPECT_EQ(bitsOf(square), bitsOf(general));
}
