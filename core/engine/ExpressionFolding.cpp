#include "core/engine/ExpressionFolding.h"

#include <optional>

namespace kx57::expression::ExpressionFolding {

namespace {

using Op = ExpressionProgram::Op;
using Instruction = ExpressionProgram::Instruction;
using Code = std::vector<Instruction>;

bool foldRightConstant(Op op, Instruction& in)
{
    switch (op) {
    case Op::add: in.op = Op::addConstant; return true;
    case Op::subtract:
        in.op = Op::addConstant;
        in.value = -in.value;
        return true;
    case Op::multiply: in.op = Op::multiplyConstant; return true;
    case Op::divide:
        if (in.value == 0)
            return false; // fails when replayed, in its turn
        in.op = Op::divideConstant;
        return true;
    case Op::power:
        in.op = Op::powerConstant;
        for (int n = ExpressionFunctions::smallestIntegerPower; n <= ExpressionFunctions::largestIntegerPower; ++n)
            if (in.value == n) {
                in.op = Op::integerPower;
                in.exponent = n;
            }
        return true;
    default: return false;
    }
}

bool foldRightVariable(Op op, Instruction& in)
{
    switch (op) {
    case Op::add: in.op = Op::addVariable; return true;
    case Op::subtract: in.op = Op::subtractVariable; return true;
    case Op::multiply: in.op = Op::multiplyVariable; return true;
    case Op::divide: in.op = Op::divideVariable; return true;
    case Op::power: in.op = Op::powerVariable; return true;
    default: return false;
    }
}

// The form of an operation whose left operand is a constant, which it then
// carries itself (for subtract, divide and power, the form that keeps the order).
std::optional<Op> leftConstantForm(Op op)
{
    switch (op) {
    case Op::add: return Op::addConstant;
    case Op::subtract: return Op::subtractFromConstant;
    case Op::multiply: return Op::multiplyConstant;
    case Op::divide: return Op::divideConstantBy;
    case Op::power: return Op::constantPower;
    default: return std::nullopt;
    }
}

// A variable and a constant as the two operands: `left` takes them both
// (the variable read first, as it may fail), and `right`, the last
// instruction, goes.
void foldLeaves(Code& code, Instruction& left, const Instruction& right)
{
    Op op = right.op;
    double value = right.value;
    if (left.op == Op::variable) {
        switch (right.op) {
        case Op::addConstant: op = Op::variableAddConstant; break;
        case Op::multiplyConstant: op = Op::variableMultiplyConstant; break;
        case Op::integerPower: op = Op::variableIntegerPower; break;
        default: return;
        }
    } else if (left.op == Op::constant) {
        // Sums and products keep their value with the operands swapped.
        if (right.op == Op::addVariable)
            op = Op::variableAddConstant;
        else if (right.op == Op::multiplyVariable)
            op = Op::variableMultiplyConstant;
        else
            return;
        value = left.value;
        left.variable = right.variable;
    } else {
        return;
    }
    left.op = op;
    left.value = value;
    left.exponent = right.exponent;
    code.pop_back();
}

// The terms of a polynomial, c·X^n and c·X, as one instruction each: a
// constant times a variable's power, and a sum or difference whose right
// operand (the one instruction from `right`) is such a term. -(c·y) is
// exactly (-c)·y.
bool foldTerm(Code& code, Op op, std::size_t right)
{
    Instruction& term = code.back();
    if (op == Op::multiply && term.op == Op::variableIntegerPower && right > 0 && code[right - 1].op == Op::constant) {
        Instruction& left = code[right - 1];
        left = {Op::variableScaledPower, term.exponent, term.variable, left.value};
        code.pop_back();
        return true;
    }
    if (op != Op::add && op != Op::subtract)
        return false;
    const double sign = op == Op::add ? 1 : -1;
    switch (term.op) {
    case Op::variableIntegerPower:
        term = {Op::addScaledPower, term.exponent, term.variable, sign};
        return true;
    case Op::variableScaledPower:
        term.op = Op::addScaledPower;
        term.value *= sign;
        return true;
    case Op::variableMultiplyConstant:
        term.op = Op::addScaledVariable;
        term.value *= sign;
        return true;
    default: return false;
    }
}

} // namespace

bool binary(Code& code, Op op, std::size_t right)
{
    Instruction& last = code.back();
    if (code.size() == right + 1) {
        if ((last.op == Op::constant && foldRightConstant(op, last))
            || (last.op == Op::variable && foldRightVariable(op, last))) {
            if (right > 0)
                foldLeaves(code, code[right - 1], code.back());
            return true;
        }
    }
    if (code.size() == right + 1 && foldTerm(code, op, right))
        return true;
    if (right > 0 && code[right - 1].op == Op::constant) {
        if (const std::optional<Op> folded = leftConstantForm(op)) {
            const double value = code[right - 1].value;
            code.erase(code.begin() + static_cast<std::ptrdiff_t>(right - 1));
            code.push_back({*folded, 0, nullptr, value});
            return true;
        }
    }
    return false;
}

bool negate(Code& code)
{
    Instruction& last = code.back();
    if (last.op != Op::constant)
        return false;
    last.value = -last.value;
    return true;
}

} // namespace kx57::expression::ExpressionFolding
