#pragma once

#include "core/engine/AngleMode.h"
#include "core/engine/CalculatorError.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kx57::expression {

// The callable names, in their declared order.
enum class FunctionId : std::int8_t {
    sin,
    cos,
    tan,
    asin,
    acos,
    atan,
    sinh,
    cosh,
    tanh,
    sqrt,
    cbrt,
    abs,
    log,
    ln,
    exp,
    floor,
    ceil,
    int_,
    round,
    min,
    max,
    ncr,
    npr,
};

constexpr std::array<std::string_view, 23> functionNames{"sin", "cos", "tan", "asin", "acos", "atan", "sinh", "cosh",
    "tanh", "sqrt", "cbrt", "abs", "log", "ln", "exp", "floor", "ceil", "int", "round", "min", "max", "ncr", "npr"};

// The function called by a lower-case name.
std::optional<FunctionId> functionNamed(std::string_view lowerName);

// A failure found while computing a value. Evaluation reports these as codes
// so that sampling many points that fail stays cheap; fault() turns one into
// the error the user sees.
enum class Fault : std::uint8_t {
    none,
    noRealResult,
    rootDegreeZero,
    negativeRootDegree,
    factorialDomain,
    tangentUndefined,
    logarithmDomain,
    permutationDomain,
    divisionByZero,
    overflow,
    tooComplex,
};

CalculatorError errorFor(Fault fault);

// NaN and infinities become faults, negative zero becomes zero.
inline Fault finish(double& value)
{
    if (std::isfinite(value) && value != 0) [[likely]]
        return Fault::none;
    if (std::isnan(value))
        return Fault::noRealResult;
    if (std::isinf(value))
        return Fault::overflow;
    if (value == 0)
        value = 0;
    return Fault::none;
}

namespace ExpressionFunctions {

constexpr double degreesToRadians = 0.017453292519943295;
constexpr double radiansToDegrees = 57.29577951308232;
constexpr double tangentThreshold = 1e-14;
constexpr double permutationLimit = 10000;
constexpr double largestFactorial = 170;

// A one-argument function (not min, max, ncr, npr) of x; the result is finished.
Fault apply(FunctionId function, double x, AngleMode angleMode, double& result);

// n nCr r when `combination`, else n nPr r.
Fault permutation(double n, double r, bool combination, double& result);

// n! for a whole n from 0 to 170, formed as 1·2·…·n.
double factorial(int n);

} // namespace ExpressionFunctions

} // namespace kx57::expression
