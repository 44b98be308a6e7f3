#include "core/engine/ExpressionProgram.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kx57::expression {

namespace {

// The exact error of a product where the code is built for multiply-add.
[[gnu::always_inline]] inline double fusedProductError(double a, double b, double p) { return std::fma(a, b, -p); }

} // namespace

// The polynomial at x[i] for each lane, into top[i] (which holds the value
// below it where it does not push). Each step runs over all lanes, so that
// the compiler can use vector instructions; the few lanes that need pow are
// then formed again one by one, as a single evaluation forms them.
template <double (*productError)(double, double, double)>
[[gnu::always_inline]] inline void ExpressionProgram::polynomialLanesWith(const Polynomial& polynomial,
                                                                           const double* x, std::size_t n, double* top)
{
    double power[ExpressionFunctions::largestIntegerPower + 1][lanes];
    std::uint64_t exact[lanes]; // as wide as a double, which lets the check be vectorised
    for (std::size_t i = 0; i < n; ++i) {
        power[0][i] = 1;
        power[1][i] = x[i];
        exact[i] = 1;
    }
    if (polynomial.highest >= 2) {
        ExpressionFunctions::BasicPowerChain<productError> chain[lanes];
        for (std::size_t i = 0; i < n; ++i)
            chain[i].start(x[i]);
        for (int k = 2;; ++k) {
            if (polynomial.powers & (1u << k))
                for (std::size_t i = 0; i < n; ++i)
                    exact[i] &= chain[i].roundedFlag(power[k][i]);
            if (k == polynomial.highest)
                break;
            for (std::size_t i = 0; i < n; ++i)
                chain[i].multiply(x[i]);
        }
    }
    const Term* term = polynomial.terms.data();
    const Term* const end = term + polynomial.count;
    double value[lanes];
    if (polynomial.pushes) {
        for (std::size_t i = 0; i < n; ++i)
            value[i] = term->coefficient * power[term->exponent][i];
        ++term;
    } else {
        std::copy(top, top + n, value);
    }
    for (; term != end; ++term)
        for (std::size_t i = 0; i < n; ++i)
            value[i] = value[i] + term->coefficient * power[term->exponent][i];
    for (std::size_t i = 0; i < n; ++i) {
        if (!exact[i]) [[unlikely]]
            value[i] = polynomialValue(polynomial, x[i], top[i]);
        top[i] = value[i];
    }
}

#if defined(__x86_64__)
namespace {

// Whether the processor has AVX2 and multiply-add. Read before it is set
// (by another static initialiser), it is false, which is safe.
const bool processorHasAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}();

} // namespace

// Built for AVX2 and multiply-add beside the build for any x86-64, and taken
// only where the processor has them: four lanes per instruction. Vector and
// scalar arithmetic round alike, so the values are the same.
[[gnu::target("avx2,fma")]] void ExpressionProgram::polynomialLanesAvx2(const Polynomial& polynomial, const double* x,
                                                                      std::size_t n, double* top)
{
    polynomialLanesWith<fusedProductError>(polynomial, x, n, top);
}
#endif

void ExpressionProgram::polynomialLanes(const Polynomial& polynomial, const double* x, std::size_t n, double* top)
{
#if defined(__x86_64__)
    if (processorHasAvx2) {
        polynomialLanesAvx2(polynomial, x, n, top);
        return;
    }
#endif
    polynomialLanesWith<ExpressionFunctions::detail::productError>(polynomial, x, n, top);
}

// Each instruction runs over all lanes before the next. A lane that fails
// is only marked; it goes on with whatever values it has, which nothing
// reads, but is skipped where a value could make a step slow.
void ExpressionProgram::runLanes(AngleMode angleMode, const double* xs, std::size_t count, double* stack,
                                 double* values, bool* valid) const
{
    bool bad[lanes] = {};
    const std::size_t n = count < lanes ? count : lanes;
    double* top = stack; // the row of the top of the stack; the first row is below the bottom
    const auto check = [&](std::size_t i, double value) {
        if (checkFinite(value) != Fault::none)
            bad[i] = true;
        return value;
    };
    double y = 0; // where a step that can fail leaves its value
    const auto outcome = [&](std::size_t i, Fault fault, double& to) {
        if (fault != Fault::none)
            bad[i] = true;
        else
            to = y;
    };
    const auto variable = [&](const Instruction& in, std::size_t i) {
        return check(i, in.variable == lane_ ? xs[i] : *in.variable);
    };
    // Whole powers of `bases` into `to`: pow only for the lanes that need it,
    // gathered first, so that the common lanes take no branch.
    const auto powers = [&](const double* bases, double* to, int whole) {
        std::size_t slow[lanes];
        double slowBases[lanes];
        std::size_t m = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double base = bases[i];
            const bool exact = ExpressionFunctions::powerByMultiplication(base, whole, to[i]);
            slow[m] = i;
            slowBases[m] = base;
            m += !exact;
        }
        for (std::size_t k = 0; k < m; ++k)
            outcome(slow[k], ExpressionFunctions::detail::generalPower(slowBases[k], whole, y), to[slow[k]]);
    };
    // One loop per function, so that each is specialised. A function of two
    // skips the lanes that failed, as a bad value can make it slow.
    const auto call = [&](FunctionId function, double* below) __attribute__((always_inline)) {
        if (functionInfo(function).arguments == FunctionArguments::one) {
            for (std::size_t i = 0; i < n; ++i)
                outcome(i, ExpressionFunctions::apply(function, top[i], angleMode, y), top[i]);
            return;
        }
        for (std::size_t i = 0; i < n; ++i)
            if (!bad[i])
                outcome(i, ExpressionFunctions::apply(function, below[i], top[i], angleMode, y), below[i]);
        top = below;
    };
    // A polynomial's terms over the lanes, pushed or added to the top.
    const auto polynomialStep = [&](const Polynomial& polynomial) {
        double x[lanes];
        for (std::size_t i = 0; i < n; ++i)
            x[i] = check(i, polynomial.variable == lane_ ? xs[i] : *polynomial.variable);
        if (polynomial.pushes)
            top += lanes;
        polynomialLanes(polynomial, x, n, top);
        for (std::size_t i = 0; i < n; ++i)
            check(i, top[i]);
    };
    std::size_t skip = 0; // instructions a polynomial has stood for
    for (const Instruction& in : code_) {
        if (skip > 0) {
            --skip;
            continue;
        }
        // Only formed inside the buffer: before the first push there is no row below.
        double* below = top == stack ? top : top - lanes;
        switch (in.op) {
        case Op::constant:
            top += lanes;
            for (std::size_t i = 0; i < n; ++i)
                top[i] = in.value;
            break;
        case Op::variable:
            top += lanes;
            for (std::size_t i = 0; i < n; ++i)
                top[i] = variable(in, i);
            break;
        case Op::add:
            for (std::size_t i = 0; i < n; ++i)
                below[i] = check(i, below[i] + top[i]);
            top = below;
            break;
        case Op::subtract:
            for (std::size_t i = 0; i < n; ++i)
                below[i] = check(i, below[i] + -top[i]);
            top = below;
            break;
        case Op::multiply:
            for (std::size_t i = 0; i < n; ++i)
                below[i] = check(i, below[i] * top[i]);
            top = below;
            break;
        case Op::divide:
            for (std::size_t i = 0; i < n; ++i) {
                if (top[i] == 0)
                    bad[i] = true;
                below[i] = check(i, below[i] / top[i]);
            }
            top = below;
            break;
        case Op::power:
            for (std::size_t i = 0; i < n; ++i)
                below[i] = check(i, std::pow(below[i], top[i]));
            top = below;
            break;
        case Op::addConstant:
            for (std::size_t i = 0; i < n; ++i)
                top[i] = check(i, top[i] + in.value);
            break;
        case Op::multiplyConstant:
            for (std::size_t i = 0; i < n; ++i)
                top[i] = check(i, top[i] * in.value);
            break;
        case Op::divideConstant:
            for (std::size_t i = 0; i < n; ++i)
                top[i] = check(i, top[i] / in.value);
            break;
        case Op::powerConstant:
            for (std::size_t i = 0; i < n; ++i)
                top[i] = check(i, std::pow(top[i], in.value));
            break;
        case Op::integerPower: powers(top, top, in.exponent); break;
        case Op::addVariable:
            for (std::size_t i = 0; i < n; ++i)
                top[i] = check(i, top[i] + variable(in, i));
            break;
        case Op::subtractVariable:
            for (std::size_t i = 0; i < n; ++i)
                top[i] = check(i, top[i] + -variable(in, i));
            break;
        case Op::multiplyVariable:
            for (std::size_t i = 0; i < n; ++i)
                top[i] = check(i, top[i] * variable(in, i));
            break;
        case Op::divideVariable:
            for (std::size_t i = 0; i < n; ++i) {
                const double v = variable(in, i);
                if (v == 0)
                    bad[i] = true;
                top[i] = check(i, top[i] / v);
            }
            break;
        case Op::powerVariable:
            for (std::size_t i = 0; i < n; ++i)
                top[i] = check(i, std::pow(top[i], variable(in, i)));
            break;
        case Op::subtractFromConstant:
            for (std::size_t i = 0; i < n; ++i)
                top[i] = check(i, in.value + -top[i]);
            break;
        case Op::divideConstantBy:
            for (std::size_t i = 0; i < n; ++i) {
                if (top[i] == 0)
                    bad[i] = true;
                top[i] = check(i, in.value / top[i]);
            }
            break;
        case Op::constantPower:
            for (std::size_t i = 0; i < n; ++i)
                top[i] = check(i, std::pow(in.value, top[i]));
            break;
        case Op::negate:
            for (std::size_t i = 0; i < n; ++i)
                top[i] = -top[i];
            break;
        case Op::root:
            for (std::size_t i = 0; i < n; ++i)
                outcome(i, ExpressionFunctions::root(below[i], top[i], y), below[i]);
            top = below;
            break;
        case Op::factorial:
            for (std::size_t i = 0; i < n; ++i) {
                const double v = top[i];
                if (bad[i] || v < 0 || v != std::trunc(v) || v > ExpressionFunctions::largestFactorial)
                    bad[i] = true;
                else
                    top[i] = ExpressionFunctions::factorial(static_cast<int>(v));
            }
            break;
        case Op::percent:
            for (std::size_t i = 0; i < n; ++i)
                top[i] = check(i, top[i] / 100);
            break;
        case Op::variableAddConstant:
            top += lanes;
            for (std::size_t i = 0; i < n; ++i)
                top[i] = check(i, variable(in, i) + in.value);
            break;
        case Op::variableMultiplyConstant:
            top += lanes;
            for (std::size_t i = 0; i < n; ++i)
                top[i] = check(i, variable(in, i) * in.value);
            break;
        case Op::variableIntegerPower:
        case Op::variableScaledPower:
        case Op::addScaledPower: {
            // A power alone, formed over the lanes as a polynomial's are.
            Polynomial term;
            term.variable = in.variable;
            term.pushes = in.op != Op::addScaledPower;
            term.add(*(term.pushes ? pushedTerm(in) : addedTerm(in)));
            polynomialStep(term);
            break;
        }
        case Op::addScaledVariable:
            for (std::size_t i = 0; i < n; ++i)
                top[i] = check(i, top[i] + check(i, variable(in, i) * in.value));
            break;
        case Op::polynomial: {
            const Polynomial& polynomial = polynomials_[static_cast<std::size_t>(in.exponent)];
            polynomialStep(polynomial);
            skip = polynomial.count;
            break;
        }
        case Op::end:
            for (std::size_t i = 0; i < n; ++i) {
                double v = top[i];
                valid[i] = !bad[i] && !failure_ && finish(v) == Fault::none;
                values[i] = v;
            }
            return;
#define KX57_FUNCTION(id, name, basic, op, arguments, domain, value) \
    case Op::op: call(FunctionId::id, below); break;
#include "core/engine/ExpressionFunctionList.h"
#undef KX57_FUNCTION
        }
    }
}

} // namespace kx57::expression
