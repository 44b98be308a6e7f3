#pragma once

#include "core/engine/AngleMode.h"
#include "core/engine/CalculatorError.h"
#include "core/engine/ExpressionFunctions.h"
#include "core/engine/ExpressionLexer.h"
#include "core/engine/ExpressionScope.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kx57::expression {

// One expression read by the recursive-descent parser, recorded as the list
// of computations the parser performs, in the order it performs them.
// A constant or variable operand is folded into the operator that uses it;
// reading it cannot fail (a constant) or fails just before the operator (a
// variable), so the order of failures stays the same. So are a polynomial's
// terms (c·X^n and c·X) into the sum or difference that takes them.
//
// The parser's path through the tokens never depends on the values computed,
// only on the tokens, so recording it once and replaying it gives the same
// value and the same error, in the same order, as evaluating while parsing.
// A parse failure (syntax, nesting limit, unknown name) ends the recording;
// replaying first performs the computations before it (which may fail on
// their own, as they would have) and then reports it.
//
// A run of terms of one variable, c·v^n, c·v, v and constants, added one
// after the other, is marked as a polynomial: a single evaluation forms all
// its powers of v together and sums the terms in one step, in the same order
// and with the same roundings. Only where that sum is not finite (or v is
// not) are the instructions themselves replayed, to fail as they would.
class ExpressionProgram {
public:
    enum class Op : std::uint8_t {
#define KX57_OP(name, effect) name,
#include "core/engine/ExpressionOpList.h"
#undef KX57_OP
    };
    static constexpr std::size_t opCount = static_cast<std::size_t>(Op::end) + 1;

    // How many values each instruction adds to the stack.
    static constexpr std::array<int, opCount> effects{{
#define KX57_OP(name, effect) effect,
#include "core/engine/ExpressionOpList.h"
#undef KX57_OP
    }};
    static constexpr int effect(Op op) { return effects[static_cast<std::size_t>(op)]; }

    // The instruction that calls each function, by FunctionId.
    static constexpr std::array<Op, functionCount> calls{{
#define KX57_FUNCTION(id, name, basic, op, arguments, domain, value) Op::op,
#include "core/engine/ExpressionFunctionList.h"
#undef KX57_FUNCTION
    }};
    static constexpr Op callOf(FunctionId function) { return calls[static_cast<std::size_t>(function)]; }

    struct Instruction {
        Op op;
        std::int32_t exponent; // of the whole and scaled powers
        const double* variable;
        double value;
    };

    // Nesting levels allowed to each counted parse level.
    static constexpr int maximumDepth = 127;

    static ExpressionProgram compile(const LexedExpression& lexed, const ExpressionScope& scope);

    // Replays the computations. `stack` holds at least stackSize() values.
    // Fault::none with failure() absent means `result` holds the value.
    Fault run(AngleMode angleMode, double* stack, double& result) const;

    std::size_t stackSize() const { return stackSize_; }
    const std::optional<CalculatorError>& failure() const { return failure_; }

    // Runs and throws the first failure; the value otherwise.
    double evaluate(AngleMode angleMode) const;

    // Lanes run at once: for each i below `count` (at most `lanes`), the
    // value with the scope's x equal to xs[i], in values[i], and whether
    // run() would succeed there, in valid[i]. Only for a program that read
    // its text to the end (failure() absent). `stack` holds at least
    // (stackSize() + 1) · lanes values; its first row is never read.
    static constexpr std::size_t lanes = 64;
    void runLanes(AngleMode angleMode, const double* xs, std::size_t count, double* stack, double* values,
                  bool* valid) const;

private:
    friend class ExpressionCompiler;

    // One term: the coefficient times the variable to the exponent (0 for
    // a constant, 1 for the variable itself).
    struct Term {
        double coefficient;
        int exponent;
    };
    // The terms that a run of instructions adds, one per instruction.
    struct Polynomial {
        static constexpr std::size_t maximumTerms = 16; // a longer run goes on in the next
        const double* variable = nullptr;
        bool pushes = false; // the first term is a new value, not added to the top
        int highest = 1;     // the highest exponent from 2 up, else 1
        unsigned powers = 0; // bit n set where a term has the exponent n, from 2 up
        std::size_t count = 0;
        std::array<Term, maximumTerms> terms{};

        void add(Term term)
        {
            if (term.exponent >= 2) {
                powers |= 1u << term.exponent;
                highest = term.exponent > highest ? term.exponent : highest;
            }
            terms[count++] = term;
        }
    };

    // The term that an instruction pushes as a new value, or that it adds
    // to the top, if it is one.
    static std::optional<Term> pushedTerm(const Instruction& in);
    static std::optional<Term> addedTerm(const Instruction& in);
    // Marks the polynomials in code_.
    void markPolynomials();
    [[gnu::noinline]] Fault runPolynomial(AngleMode angleMode, double* stack, double& result) const;
    // Runs the instructions from `in`.
    [[gnu::noinline]] Fault replay(const Instruction* in, AngleMode angleMode, double* stack, double& result) const;
    // The polynomial's value at its variable, with `top` below it; false
    // where it fails or is not finite, and the instructions must say why.
    static bool sum(const Polynomial& polynomial, double top, double& result);
    // Its value at x, with `top` below it, whether finite or not.
    static double polynomialValue(const Polynomial& polynomial, double x, double top);
    // The same over n lanes, x[i] for each, into top[i].
    static void polynomialLanes(const Polynomial& polynomial, const double* x, std::size_t n, double* top);
    static void polynomialLanesAvx2(const Polynomial& polynomial, const double* x, std::size_t n, double* top);
    template <double (*productError)(double, double, double)>
    static void polynomialLanesWith(const Polynomial& polynomial, const double* x, std::size_t n, double* top);

    std::vector<Instruction> code_;
    std::vector<Polynomial> polynomials_;
    bool wholePolynomial_ = false; // the code is the first polynomial and its end
    const double* lane_ = nullptr; // the scope's x
    std::optional<CalculatorError> failure_;
    std::size_t stackSize_ = 0;
};

// Every step the marked instructions take is an addition or a product of a
// finite coefficient and a power, and such a step turns a value that is not
// finite into one that is not finite either (NaN stays NaN, an infinity
// stays infinite or becomes NaN). So a finite value here means every step
// was finite, no check could have failed, and the instructions, making the
// same operations in the same order, give this very value.
// A power that PowerChain cannot vouch for comes from pow, as in integerPower().
inline double ExpressionProgram::polynomialValue(const Polynomial& polynomial, double x, double top)
{
    double power[ExpressionFunctions::largestIntegerPower + 1];
    power[0] = 1;
    power[1] = x;
    if (polynomial.highest >= 2) {
        ExpressionFunctions::PowerChain chain(x);
        for (int n = 2;; ++n) {
            if (!chain.rounded(power[n]) && (polynomial.powers & (1u << n))) [[unlikely]]
                power[n] = std::pow(x, static_cast<double>(n));
            if (n == polynomial.highest)
                break;
            chain.multiply(x);
        }
    }
    const Term* term = polynomial.terms.data();
    const Term* const end = term + polynomial.count;
    // A new value is the first term itself: 0 + -0 would lose a sign.
    double value = top;
    if (polynomial.pushes) {
        value = term->coefficient * power[term->exponent];
        ++term;
    }
    for (; term != end; ++term)
        value = value + term->coefficient * power[term->exponent];
    return value;
}

} // namespace kx57::expression
