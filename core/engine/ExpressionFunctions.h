#pragma once

#include "core/engine/AngleMode.h"
#include "core/engine/CalculatorError.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

namespace kx57::expression {

// The functions called by name, in the order of ExpressionFunctionList.h.
enum class FunctionId : std::int8_t {
#define KX57_FUNCTION(id, name, basic, op, arguments, domain, value) id,
#include "core/engine/ExpressionFunctionList.h"
#undef KX57_FUNCTION
};

enum class FunctionArguments : std::uint8_t { one, two, many };

// What the list says of each function, by FunctionId.
struct FunctionInfo {
    std::string_view name;
    std::string_view basicName; // empty where TI-BASIC has its own
    FunctionArguments arguments;
};

inline constexpr std::array functionList{
#define KX57_FUNCTION(id, name, basic, op, arguments, domain, value) \
    FunctionInfo{name, basic, FunctionArguments::arguments},
#include "core/engine/ExpressionFunctionList.h"
#undef KX57_FUNCTION
};

constexpr std::size_t functionCount = functionList.size();

constexpr const FunctionInfo& functionInfo(FunctionId function)
{
    return functionList[static_cast<std::size_t>(function)];
}

inline constexpr std::array<std::string_view, functionCount> functionNames = [] {
    std::array<std::string_view, functionCount> names{};
    for (std::size_t i = 0; i < functionCount; ++i)
        names[i] = functionList[i].name;
    return names;
}();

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

// NaN and infinities become faults; a zero keeps its sign.
inline Fault checkFinite(double value)
{
    if (std::fabs(value) <= std::numeric_limits<double>::max()) [[likely]]
        return Fault::none;
    return std::isnan(value) ? Fault::noRealResult : Fault::overflow;
}

// NaN and infinities become faults, negative zero becomes zero.
inline Fault finish(double& value)
{
    const Fault fault = checkFinite(value);
    if (value == 0)
        value = 0;
    return fault;
}

namespace ExpressionFunctions {

constexpr double degreesToRadians = 0.017453292519943295;
constexpr double radiansToDegrees = 57.29577951308232;
constexpr double tangentThreshold = 1e-14;
constexpr double permutationLimit = 10000;
constexpr double largestFactorial = 170;

double degreeSine(double h);
double degreeCosine(double h);
Fault tangent(double x, AngleMode angleMode, double& result);
// n nCr r when `combination`, else n nPr r.
Fault permutation(double n, double r, bool combination, double& result);

// The function's row of ExpressionFunctionList.h, of x where it takes one
// argument, else of a and b = x (the first and the second). The result is
// finite, but a zero may be negative. Inlined where `function` is a
// constant, it is that one row's code.
[[gnu::always_inline]] inline Fault apply(FunctionId function, double a, double x, AngleMode angleMode,
                                          double& result)
{
    const bool degrees = angleMode == AngleMode::degrees;
    const double b = x;
    double y = 0;
    Fault fault = Fault::none;
    // How each domain of the list checks its value.
#define KX57_DOMAIN_any(value) y = (value)
#define KX57_DOMAIN_real(value) fault = checkFinite(y = (value))
#define KX57_DOMAIN_positive(value) \
    y = (value); \
    if (!(x > 0)) \
        fault = Fault::logarithmDomain
#define KX57_DOMAIN_own(value) fault = (value)
    switch (function) {
#define KX57_FUNCTION(id, name, basic, op, arguments, domain, value) \
    case FunctionId::id: KX57_DOMAIN_##domain(value); break;
#include "core/engine/ExpressionFunctionList.h"
#undef KX57_FUNCTION
    }
#undef KX57_DOMAIN_any
#undef KX57_DOMAIN_real
#undef KX57_DOMAIN_positive
#undef KX57_DOMAIN_own
    (void)a;
    (void)b;
    if (fault != Fault::none)
        return fault;
    result = y;
    return Fault::none;
}

// A one-argument function of x.
[[gnu::always_inline]] inline Fault apply(FunctionId function, double x, AngleMode angleMode, double& result)
{
    return apply(function, 0, x, angleMode, result);
}

// Exponents that integerPower() takes.
constexpr int smallestIntegerPower = 2;
constexpr int largestIntegerPower = 8;

namespace detail {

// Whether the processor has a fused multiply-add instruction. Read before
// it is set (by another static initialiser), it is false, which is safe.
inline const bool processorFusesMultiplyAdd = [] {
#if defined(__x86_64__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("fma") != 0;
#else
    return false;
#endif
}();

// The exact a·b is p + productError(a, b, p) for p = a·b rounded, when the
// product is far from overflow and underflow. Built for any x86-64, the
// library's fma is a call; the instruction itself, where there is one, makes
// a polynomial a tenth quicker. Both round a·b - p once, to the same double.
inline double productError(double a, double b, double p)
{
    double c = -p;
#if defined(__x86_64__) && !defined(__FMA__)
    if (processorFusesMultiplyAdd) {
        asm("vfmadd231sd %2, %1, %0" : "+x"(c) : "x"(a), "x"(b));
        return c;
    }
#endif
    return std::fma(a, b, c);
}

// glibc (2.28 on) states pow's error as at most 0.511 ulp from its
// exponential step plus a relative error of 1.5·2^-68 in its logarithm,
// which the exponential multiplies by |ln result| (0.509 and 1.3·2^-68 where
// multiply-add is fused). For results from 2^-64 to 2^64, |ln result| is
// below 65·ln 2 and the bound below 0.5131 ulp: where the exact power lies
// closer to a double than 1 minus the bound, every other double is farther
// from it than pow can be, and that double is pow's.
constexpr int certainRange = 64;
constexpr double certainDistance = 1 - 0.511 - (certainRange + 1) * 0.6931471805599453 * (1.5 * 0x1p-68 * 0x1p53);

// pow(base, exponent) checked.
Fault generalPower(double base, int exponent, double& result);

} // namespace detail

// pow(base, exponent) checked (the result is finite; a zero may be negative),
// for a whole exponent from smallestIntegerPower to largestIntegerPower,
// giving the very double the library's pow gives.
//
// A plain x·x is not enough: pow is not correctly rounded, and differs from
// x·x for about one x in a thousand. So the power is formed by
// multiplication to twice double precision, which tells how far the exact
// value lies from the nearest double (to far better than the 2^-30 ulp taken
// off the distance); within detail::certainDistance of it, that double is
// what pow returns. Elsewhere (about 2.6 % of bases: near a rounding
// midpoint, beyond 2^±64, at a power of two, whose neighbours are not one
// ulp away on both sides) pow itself is called.
//
// powerByMultiplication() leaves the power formed by multiplication in
// `result` and tells whether it is pow's double, without a branch;
// integerPower() calls pow where it is not. PowerChain is the same
// multiplication one exponent at a time, for callers that want several
// powers of one base: its k-th step is exactly powerByMultiplication(base, k).
//
// The product error is a parameter so that code built for a processor with
// multiply-add can take the instruction directly (the exact error is one
// double, however it is found).
template <double (*productError)(double, double, double)>
class BasicPowerChain {
public:
    BasicPowerChain() = default; // no value until start()
    explicit BasicPowerChain(double base) { start(base); }

    // The square of `base`.
    void start(double base)
    {
        high_ = base * base;
        low_ = productError(base, base, high_);
    }

    // One more factor of `base`.
    void multiply(double base)
    {
        const double p = high_ * base;
        low_ = low_ * base + productError(high_, base, p);
        high_ = p;
    }

    // The power rounded to a double, and whether it is pow's double.
    bool rounded(double& result) const { return roundedFlag(result) != 0; }

    // The same with the answer as 1 or 0 in 64 bits, the width of the
    // values, which lets a loop over many chains use vector instructions.
    std::uint64_t roundedFlag(double& result) const
    {
        const double rounded = high_ + low_;
        const double remainder = low_ - (rounded - high_);
        std::uint64_t bits;
        std::memcpy(&bits, &rounded, sizeof bits);
        constexpr std::uint64_t exponentMask = 0x7ffull << 52, mantissaMask = (1ull << 52) - 1;
        constexpr std::uint64_t lowest = (1023ull - detail::certainRange) << 52;
        const std::uint64_t exponentBits = bits & exponentMask;
        const std::uint64_t ulpBits = exponentBits - (52ull << 52); // meaningful only within the range
        double ulp;
        std::memcpy(&ulp, &ulpBits, sizeof ulp);
        result = rounded;
        const auto flag = [](bool condition) { return static_cast<std::uint64_t>(condition); };
        return flag(exponentBits - lowest < (2ull * detail::certainRange << 52)) & flag((bits & mantissaMask) != 0)
            & flag(std::fabs(remainder) <= (detail::certainDistance - 0x1p-30) * ulp);
    }

private:
    double high_; // the power is high_ + low_ to twice double precision
    double low_;
};

using PowerChain = BasicPowerChain<detail::productError>;

inline bool powerByMultiplication(double base, int exponent, double& result)
{
    PowerChain chain(base);
    for (int k = 2; k < exponent; ++k)
        chain.multiply(base);
    return chain.rounded(result);
}

inline Fault integerPower(double base, int exponent, double& result)
{
    double value;
    if (powerByMultiplication(base, exponent, value)) [[likely]] {
        result = value;
        return Fault::none;
    }
    return detail::generalPower(base, exponent, result);
}

// The degree-th root of radicand, checked.
inline Fault root(double degree, double radicand, double& result)
{
    if (degree == 0)
        return Fault::rootDegreeZero;
    double value;
    if (radicand < 0) {
        const bool oddInteger
            = degree == std::trunc(degree) && std::fabs(std::fma(-2.0, std::trunc(degree * 0.5), degree)) == 1;
        if (!oddInteger)
            return Fault::negativeRootDegree;
        value = -std::pow(-radicand, 1 / degree);
    } else if (radicand == 0 && degree < 0) {
        return Fault::divisionByZero;
    } else {
        value = std::pow(radicand, 1 / degree);
    }
    if (const Fault fault = finish(value); fault != Fault::none)
        return fault;
    result = value;
    return Fault::none;
}


// n! for a whole n from 0 to 170, formed as 1·2·…·n.
double factorial(int n);

} // namespace ExpressionFunctions

} // namespace kx57::expression
