/*
 * Looks up functions by name, turns fault codes into user-facing errors, and holds the numeric
 * routines too long to be inlined from the header. The list's rows reach degreeSine, degreeCosine,
 * tangent and permutation through apply(), while generalPower is the fallback of integerPower().
 * Routines that can fail return a Fault and write `result` only on success, so a caller must test
 * the code before reading the value. errorFor() builds the message text later, when an error has
 * to be shown.
 */
#include "core/engine/ExpressionFunctions.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace kx57::expression {

namespace {

// Lengths outside these name no function.
constexpr std::size_t shortestName = std::ranges::min(functionNames, {}, &std::string_view::size).size();
constexpr std::size_t longestName = std::ranges::max(functionNames, {}, &std::string_view::size).size();

} // namespace

std::optional<FunctionId> functionNamed(std::string_view lowerName)
{
    // Cheap rejection before the linear search; both bounds are computed from the list, so a new
    // row adjusts them by itself.
    if (lowerName.size() < shortestName || lowerName.size() > longestName)
        return std::nullopt;
    // The index is the FunctionId because functionNames and the enum are generated from the same
    // rows in the same order.
    for (std::size_t i = 0; i < functionNames.size(); ++i)
        if (functionNames[i] == lowerName)
            return static_cast<FunctionId>(i);
    return std::nullopt;
}

CalculatorError errorFor(Fault fault)
{
    // There is no default, so a compiler can warn about a new Fault without a case; the return
    // after the switch serves values outside the enumerators.
    switch (fault) {
    case Fault::none:
    case Fault::noRealResult: return CalculatorError::domain("The operation has no real result.");
    case Fault::rootDegreeZero: return CalculatorError::domain("A root degree cannot be zero.");
    case Fault::negativeRootDegree: return CalculatorError::domain("A negative number requires an odd integer root degree.");
    case Fault::factorialDomain: return CalculatorError::domain("Factorial requires a nonnegative integer.");
    case Fault::tangentUndefined: return CalculatorError::domain("Tangent is undefined at this angle.");
    case Fault::logarithmDomain: return CalculatorError::domain("Logarithms require a positive number.");
    case Fault::permutationDomain: return CalculatorError::domain("n and r must be integers with 0 \u2264 r \u2264 n.");
    case Fault::divisionByZero: return CalculatorError::divisionByZero();
    case Fault::overflow: return CalculatorError::overflow();
    case Fault::tooComplex: return CalculatorError::tooComplex();
    }
    return CalculatorError::domain("The operation has no real result.");
}

namespace ExpressionFunctions {

// Degree-mode sine and cosine are exact at the quarter turns.
double degreeSine(double h)
{
    // The callers reduce with fmod, which keeps the sign of the argument, so h lies strictly
    // between -360 and 360 and both signs of each quarter turn are tested.
    if (h == 0 || h == 180 || h == -180)
        return 0;
    if (h == 90 || h == -270)
        return 1;
    if (h == -90 || h == 270)
        return -1;
    return std::sin(h * degreesToRadians);
}

double degreeCosine(double h)
{
    if (h == 90 || h == -90 || h == 270 || h == -270)
        return 0;
    if (h == 0)
        return 1;
    if (h == 180 || h == -180)
        return -1;
    return std::cos(h * degreesToRadians);
}

Fault tangent(double x, AngleMode angleMode, double& result)
{
    const bool degrees = angleMode == AngleMode::degrees;
    const double h = degrees ? std::fmod(x, 360.0) : 0;
    const double angle = degrees ? h * degreesToRadians : x;
    const double c = std::cos(angle);
    // Written as a negated comparison so that a NaN cosine is refused too. At 90 degrees the
    // cosine comes out near 6e-17, not 0, which is why a threshold is used.
    if (!(std::fabs(c) > tangentThreshold))
        return Fault::tangentUndefined;
    if (degrees && (h == 0 || h == 180 || h == -180))
        result = 0;
    else
        result = std::tan(angle);
    return Fault::none;
}

namespace {

// Built once, on the first call. The table stops at 170 because 171! exceeds the largest double.
const std::array<double, 171>& factorials()
{
    static const std::array<double, 171> table = [] {
        std::array<double, 171> values{};
        double product = 1;
        values[0] = 1;
        for (int n = 1; n <= 170; ++n) {
            product *= n;
            values[n] = product;
        }
        return values;
    }();
    return table;
}

} // namespace

// The index is not checked: n must already be a whole number from 0 to 170.
double factorial(int n) { return factorials()[static_cast<std::size_t>(n)]; }

Fault detail::generalPower(double base, int exponent, double& result)
{
    const double value = std::pow(base, static_cast<double>(exponent));
    if (const Fault fault = checkFinite(value); fault != Fault::none)
        return fault;
    result = value;
    return Fault::none;
}

Fault permutation(double n, double r, bool combination, double& result)
{
    // NaN fails these comparisons and so ends here as well.
    if (!(n == std::trunc(n) && n >= 0 && r == std::trunc(r) && r >= 0 && r <= n))
        return Fault::permutationDomain;
    double k = r;
    // C(n, r) equals C(n, n - r), so the shorter product is taken: 100 nCr 98 needs 2 steps
    // instead of 98. This does not hold for arrangements.
    if (combination && n - r < r)
        k = n - r;
    // Bounds the loop below. It is tested after the shortening, so 20000 nCr 19999 passes with k =
    // 1.
    if (k > permutationLimit)
        return Fault::tooComplex;
    // While the running value stays below 2^53 it is computed exactly in
    // integers: C(n, i) = C(n, i-1)·(n-i+1) / i divides without remainder, so
    // 11 nCr 5 is exactly 462. Once it reaches 2^53 it continues in doubles,
    // each factor formed as a quotient first, which keeps the intermediate
    // values from overflowing.
    constexpr std::uint64_t exactLimit = std::uint64_t{1} << 53;
    // Below 2^53 every factor is a whole number that a double holds exactly, so its conversion to
    // an integer loses nothing.
    bool exact = n < static_cast<double>(exactLimit);
    std::uint64_t whole = 1;
    double value = 1;
    for (double i = 1; i <= k; ++i) {
        const double factor = (n - i) + 1;
        if (exact) {
            // Both operands are below 2^53, so the product can pass 64 bits but stays well within
            // 128. For 5 nCr 2 the steps give 1·5/1 = 5, then 5·4/2 = 10.
            const unsigned __int128 product = static_cast<unsigned __int128>(whole) * static_cast<std::uint64_t>(factor);
            const unsigned __int128 next = combination ? product / static_cast<std::uint64_t>(i) : product;
            if (next < exactLimit) {
                whole = static_cast<std::uint64_t>(next);
                value = static_cast<double>(whole);
                continue;
            }
            exact = false;
            value = static_cast<double>(next); // the nearest double to the exact value
        } else {
            value *= combination ? factor / i : factor / 1;
        }
        if (std::isinf(value))
            return Fault::overflow;
        if (std::isnan(value))
            return Fault::noRealResult;
        if (value == 0)
            value = 0;
    }
    result = value;
    return Fault::none;
}

} // namespace ExpressionFunctions

} // namespace kx57::expression
