#include "core/engine/ExpressionProgram.h"

#include <cmath>
#include <iterator>
#include <optional>
#include <vector>

namespace kx57::expression {

namespace {

// `value` checked into `to`; false with the fault set when it fails.
//
// Zeros are made positive only at the end. Until then the sign of a zero
// changes nothing but the sign of a later zero, or of a later infinity,
// which fails as overflow either way (a division checks for either zero).
inline bool store(double value, double& to, Fault& fault)
{
    // `to` is left as it was on failure. Callers may pass the same variable as operand and target,
    // because `value` is a finished copy before `to` is written.
    if ((fault = checkFinite(value)) != Fault::none) [[unlikely]]
        return false;
    to = value;
    return true;
}

// One function of `top`, or of the value below it and `top`, which takes
// its place; specialised where `function` is a constant.
[[gnu::always_inline]] inline bool call(FunctionId function, AngleMode angleMode, double*& below, double& top,
                                        Fault& fault)
{
    const bool two = functionInfo(function).arguments != FunctionArguments::one;
    const double a = two ? *--below : 0;
    double y;
    if ((fault = ExpressionFunctions::apply(function, a, top, angleMode, y)) != Fault::none) [[unlikely]]
        return false;
    top = y;
    return true;
}

// The constant times the variable's power, checked step by step into `to`.
[[gnu::always_inline]] inline bool scaledPower(const ExpressionProgram::Instruction& in, double& to, Fault& fault)
{
    double power;
    // The variable, its power and the product are each checked before the next step uses them.
    // With the variable 3, exponent 2 and constant 4, the steps are 3, 9 and 36.
    if (!store(*in.variable, power, fault))
        return false;
    if ((fault = ExpressionFunctions::integerPower(power, in.exponent, power)) != Fault::none)
        return false;
    return store(power * in.value, to, fault);
}

} // namespace

inline bool ExpressionProgram::sum(const Polynomial& polynomial, double top, double& result)
{
    const double x = *polynomial.variable;
    if (checkFinite(x) != Fault::none)
        return false;
    result = polynomialValue(polynomial, x, top);
    return checkFinite(result) == Fault::none;
}

Fault ExpressionProgram::run(AngleMode angleMode, double* stack, double& result) const
{
    // Apart, so that neither path pays for the other's registers.
    if (wholePolynomial_)
        return runPolynomial(angleMode, stack, result);
    return replay(code_.data(), angleMode, stack, result);
}

// A program that is one polynomial needs none of the replay's machinery
// unless it fails.
Fault ExpressionProgram::runPolynomial(AngleMode angleMode, double* stack, double& result) const
{
    double value;
    if (sum(polynomials_.front(), 0, value)) [[likely]] {
        if (value == 0)
            value = 0; // as finish() does
        result = value;
        return Fault::none;
    }
    return replay(code_.data(), angleMode, stack, result);
}

Fault ExpressionProgram::replay(const Instruction* in, AngleMode angleMode, double* stack, double& result) const
{
    // The top of the stack is kept in `top`, the values under it in `stack`
    // up to `below`; the first push saves a `top` that nothing reads.
    double* below = stack;
    double top = 0;
    double operand = 0;
    Fault fault = Fault::none;
    // Threaded dispatch: every handler jumps straight to the next one, so
    // each has its own, well predicted, jump.
    static const void* const handlers[] = {
#define KX57_OP(name, effect) &&do_##name,
#include "core/engine/ExpressionOpList.h"
#undef KX57_OP
    };
    static_assert(std::size(handlers) == opCount);
#define KX57_NEXT goto* handlers[static_cast<std::size_t>((++in)->op)]
    goto* handlers[static_cast<std::size_t>(in->op)];
do_constant:
    *below++ = top;
    top = in->value;
    KX57_NEXT;
do_variable:
    *below++ = top;
    if (!store(*in->variable, top, fault))
        return fault;
    KX57_NEXT;
do_add:
    if (!store(*--below + top, top, fault))
        return fault;
    KX57_NEXT;
do_subtract:
    if (!store(*--below + -top, top, fault))
        return fault;
    KX57_NEXT;
do_multiply:
    if (!store(*--below * top, top, fault))
        return fault;
    KX57_NEXT;
do_divide:
    if (top == 0)
        return Fault::divisionByZero;
    if (!store(*--below / top, top, fault))
        return fault;
    KX57_NEXT;
do_power:
    if (!store(std::pow(*--below, top), top, fault))
        return fault;
    KX57_NEXT;
do_addConstant:
    if (!store(top + in->value, top, fault))
        return fault;
    KX57_NEXT;
do_multiplyConstant:
    if (!store(top * in->value, top, fault))
        return fault;
    KX57_NEXT;
do_divideConstant:
    if (!store(top / in->value, top, fault))
        return fault;
    KX57_NEXT;
do_powerConstant:
    if (!store(std::pow(top, in->value), top, fault))
        return fault;
    KX57_NEXT;
do_integerPower:
    if ((fault = ExpressionFunctions::integerPower(top, in->exponent, operand)) != Fault::none)
        return fault;
    top = operand;
    KX57_NEXT;
do_variableAddConstant:
    *below++ = top;
    if (!store(*in->variable, operand, fault) || !store(operand + in->value, top, fault))
        return fault;
    KX57_NEXT;
do_variableMultiplyConstant:
    *below++ = top;
    if (!store(*in->variable, operand, fault) || !store(operand * in->value, top, fault))
        return fault;
    KX57_NEXT;
do_variableIntegerPower:
    *below++ = top;
    if (!store(*in->variable, operand, fault))
        return fault;
    if ((fault = ExpressionFunctions::integerPower(operand, in->exponent, operand)) != Fault::none)
        return fault;
    top = operand;
    KX57_NEXT;
do_variableScaledPower:
    *below++ = top;
    if (!scaledPower(*in, top, fault))
        return fault;
    KX57_NEXT;
do_addScaledPower:
    if (!scaledPower(*in, operand, fault) || !store(top + operand, top, fault))
        return fault;
    KX57_NEXT;
do_addScaledVariable:
    if (!store(*in->variable, operand, fault) || !store(operand * in->value, operand, fault)
        || !store(top + operand, top, fault))
        return fault;
    KX57_NEXT;
do_addVariable:
    if (!store(*in->variable, operand, fault) || !store(top + operand, top, fault))
        return fault;
    KX57_NEXT;
do_subtractVariable:
    if (!store(*in->variable, operand, fault) || !store(top + -operand, top, fault))
        return fault;
    KX57_NEXT;
do_multiplyVariable:
    if (!store(*in->variable, operand, fault) || !store(top * operand, top, fault))
        return fault;
    KX57_NEXT;
do_divideVariable:
    if (!store(*in->variable, operand, fault))
        return fault;
    if (operand == 0)
        return Fault::divisionByZero;
    if (!store(top / operand, top, fault))
        return fault;
    KX57_NEXT;
do_powerVariable:
    if (!store(*in->variable, operand, fault) || !store(std::pow(top, operand), top, fault))
        return fault;
    KX57_NEXT;
do_subtractFromConstant:
    if (!store(in->value + -top, top, fault))
        return fault;
    KX57_NEXT;
do_divideConstantBy:
    if (top == 0)
        return Fault::divisionByZero;
    if (!store(in->value / top, top, fault))
        return fault;
    KX57_NEXT;
do_constantPower:
    if (!store(std::pow(in->value, top), top, fault))
        return fault;
    KX57_NEXT;
do_negate:
    top = -top;
    KX57_NEXT;
do_root: {
    const double degree = *--below;
    if ((fault = ExpressionFunctions::root(degree, top, operand)) != Fault::none)
        return fault;
    top = operand;
    KX57_NEXT;
}
do_factorial:
    if (top < 0 || top != std::trunc(top))
        return Fault::factorialDomain;
    if (top > ExpressionFunctions::largestFactorial)
        return Fault::overflow;
    top = ExpressionFunctions::factorial(static_cast<int>(top));
    KX57_NEXT;
do_percent:
    if (!store(top / 100, top, fault))
        return fault;
    KX57_NEXT;
    // One handler per function of the list.
#define KX57_FUNCTION(id, name, basic, op, arguments, domain, value) \
    do_##op: \
    if (!call(FunctionId::id, angleMode, below, top, fault)) \
        return fault; \
    KX57_NEXT;
#include "core/engine/ExpressionFunctionList.h"
#undef KX57_FUNCTION
do_polynomial: {
    const Polynomial& polynomial = polynomials_[static_cast<std::size_t>(in->exponent)];
    if (sum(polynomial, top, operand)) [[likely]] {
        if (polynomial.pushes)
            *below++ = top;
        top = operand;
        in += polynomial.count; // the instructions it stands for
    }
    KX57_NEXT;
}
do_end:
    if (failure_)
        return Fault::none;
    if ((fault = finish(top)) != Fault::none)
        return fault;
    result = top;
    return Fault::none;
#undef KX57_NEXT
}

double ExpressionProgram::evaluate(AngleMode angleMode) const
{
    constexpr std::size_t localSize = 64;
    double local[localSize];
    std::vector<double> heap;
    double* stack = local;
    // Up to 64 values fit in the local array, avoiding an allocation. `heap` is declared outside
    // this block because its storage must last through run().
    if (stackSize_ > localSize) {
        heap.resize(stackSize_);
        stack = heap.data();
    }
    double result = 0;
    // The order matters: a fault from a computation that precedes the parse failure is thrown in
    // its place.
    if (const Fault fault = run(angleMode, stack, result); fault != Fault::none)
        throw errorFor(fault);
    if (failure_)
        throw *failure_;
    return result;
}

std::optional<ExpressionProgram::Term> ExpressionProgram::pushedTerm(const Instruction& in)
{
    switch (in.op) {
    case Op::constant: return Term{in.value, 0};
    case Op::variable: return Term{1, 1};
    case Op::variableMultiplyConstant: return Term{in.value, 1};
    case Op::variableIntegerPower: return Term{1, in.exponent};
    case Op::variableScaledPower: return Term{in.value, in.exponent};
    default: return std::nullopt;
    }
}

// Multiplying by 1 or -1 is exact, so v and -v are the terms 1·v and -1·v.
std::optional<ExpressionProgram::Term> ExpressionProgram::addedTerm(const Instruction& in)
{
    switch (in.op) {
    case Op::addConstant: return Term{in.value, 0};
    case Op::addVariable: return Term{1, 1};
    case Op::subtractVariable: return Term{-1, 1};
    case Op::addScaledVariable: return Term{in.value, 1};
    case Op::addScaledPower: return Term{in.value, in.exponent};
    default: return std::nullopt;
    }
}

void ExpressionProgram::markPolynomials()
{
    std::vector<Instruction> marked;
    marked.reserve(code_.size() + 1);
    std::size_t i = 0;
    while (i < code_.size()) {
        const std::optional<Term> first = pushedTerm(code_[i]);
        // A run takes at least two terms; most instructions start none, and
        // need not pay for a polynomial's table.
        if ((!first && !addedTerm(code_[i])) || i + 1 == code_.size() || !addedTerm(code_[i + 1])) {
            marked.push_back(code_[i++]);
            continue;
        }
        Polynomial polynomial;
        polynomial.pushes = first.has_value();
        std::size_t end = i;
        for (std::optional<Term> term = first ? first : addedTerm(code_[i]);
             term && polynomial.count < Polynomial::maximumTerms;
             term = ++end < code_.size() ? addedTerm(code_[end]) : std::nullopt) {
            // A constant term reads no variable.
            const double* variable = term->exponent > 0 ? code_[end].variable : nullptr;
            if (variable && polynomial.variable && variable != polynomial.variable)
                break;
            if (variable)
                polynomial.variable = variable;
            polynomial.add(*term);
        }
        // A single instruction gains nothing; without a variable there is
        // nothing to share.
        if (!polynomial.variable || end - i < 2) {
            marked.push_back(code_[i++]);
            continue;
        }
        marked.push_back({Op::polynomial, static_cast<std::int32_t>(polynomials_.size()), nullptr, 0});
        polynomials_.push_back(polynomial);
        marked.insert(marked.end(), code_.begin() + static_cast<std::ptrdiff_t>(i),
                      code_.begin() + static_cast<std::ptrdiff_t>(end));
        i = end;
    }
    code_ = std::move(marked);
    wholePolynomial_ = !failure_ && code_.front().op == Op::polynomial
        && code_.size() == polynomials_.front().count + 2;
}

} // namespace kx57::expression
