#pragma once

#include "core/engine/AngleMode.h"
#include "core/engine/CalculatorError.h"
#include "core/engine/ExpressionFunctions.h"
#include "core/engine/ExpressionLexer.h"
#include "core/engine/VariableTable.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kx57::expression {

// Where the names of an expression find their values: the caller's table,
// optionally overlaid with one value read as both "X" and "x".
struct ExpressionScope {
    const VariableTable* table = nullptr;
    const double* x = nullptr;

    const double* find(std::string_view name) const;
};

// One expression read by the recursive-descent parser, recorded as the list
// of computations the parser performs, in the order it performs them.
// A constant or variable operand is folded into the operator that uses it;
// reading it cannot fail (a constant) or fails just before the operator (a
// variable), so the order of failures stays the same.
//
// The parser's path through the tokens never depends on the values computed,
// only on the tokens, so recording it once and replaying it gives the same
// value and the same error, in the same order, as evaluating while parsing.
// A parse failure (syntax, nesting limit, unknown name) ends the recording;
// replaying first performs the computations before it (which may fail on
// their own, as they would have) and then reports it.
class ExpressionProgram {
public:
    enum class Op : std::uint8_t {
        constant,
        variable,
        // The left operand below the right one on the stack.
        add,
        subtract,
        multiply,
        divide,
        power,
        // The right operand is `value`.
        addConstant, // also a subtraction, of the negated constant
        multiplyConstant,
        divideConstant, // never by zero
        powerConstant,
        integerPower, // a whole exponent integerPower() takes
        // The right operand is `*variable`.
        addVariable,
        subtractVariable,
        multiplyVariable,
        divideVariable,
        powerVariable,
        // The left operand is `value`.
        subtractFromConstant,
        divideConstantBy,
        constantPower,
        negate,
        root,
        factorial,
        percent,
        combination,
        arrangement,
        minimum,
        maximum,
        // A variable (read first) and a constant as the two operands.
        variableAddConstant,
        variableMultiplyConstant,
        variableIntegerPower,
        // One per one-argument function, in FunctionId order from sin to round.
        callSin,
        callCos,
        callTan,
        callAsin,
        callAcos,
        callAtan,
        callSinh,
        callCosh,
        callTanh,
        callSqrt,
        callCbrt,
        callAbs,
        callLog,
        callLn,
        callExp,
        callFloor,
        callCeil,
        callInt,
        callRound,
        end, // the last instruction
    };
    static constexpr std::size_t opCount = static_cast<std::size_t>(Op::end) + 1;

    struct Instruction {
        Op op;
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

    std::vector<Instruction> code_;
    const double* lane_ = nullptr; // the scope's x
    std::optional<CalculatorError> failure_;
    std::size_t stackSize_ = 0;
};

} // namespace kx57::expression
