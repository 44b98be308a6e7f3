#include "core/engine/ExpressionProgram.h"

#include "base/Unicode.h"

#include <algorithm>
#include <cmath>

namespace kx57::expression {

namespace {

constexpr double piValue = 3.141592653589793;
constexpr double eValue = 2.718281828459045;

bool isAsciiText(std::string_view text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace

const double* ExpressionScope::find(std::string_view name) const
{
    if (x && name.size() == 1 && (name[0] == 'X' || name[0] == 'x'))
        return x;
    if (!table)
        return nullptr;
    const auto it = table->find(std::string(name));
    return it == table->end() ? nullptr : &it->second;
}

class ExpressionCompiler {
public:
    ExpressionCompiler(const LexedExpression& lexed, const ExpressionScope& scope, ExpressionProgram& program)
        : lexed_(lexed), tokens_(lexed.tokens.data()), scope_(scope), program_(program)
    {
    }

    void run()
    {
        expression();
        if (current().kind != TokenKind::end)
            throw CalculatorError::syntax("Unexpected token after the expression.");
    }

private:
    using Op = ExpressionProgram::Op;
    using Instruction = ExpressionProgram::Instruction;

    const Token& current() const { return tokens_[position_]; }
    TokenKind kind() const { return tokens_[position_].kind; }
    void take() { ++position_; }

    void enter()
    {
        if (depth_ > ExpressionProgram::maximumDepth)
            throw CalculatorError::tooComplex();
        ++depth_;
    }
    void leave() { --depth_; }

    // effect: how many values the instruction adds to the stack (+1, 0 or -1).
    void emit(Op op, int effect, double value = 0, const double* variable = nullptr)
    {
        program_.code_.push_back({op, variable, value});
        height_ += effect;
        if (height_ > static_cast<std::ptrdiff_t>(program_.stackSize_))
            program_.stackSize_ = static_cast<std::size_t>(height_);
    }

    // A binary operator whose right operand's code starts at `right`. A lone
    // constant or variable on either side is folded into it (the instruction
    // just before `right` is the root of the left operand).
    void binary(Op op, std::size_t right)
    {
        auto& code = program_.code_;
        Instruction& last = code.back();
        if (code.size() == right + 1) {
            if ((last.op == Op::constant && foldRightConstant(op, last))
                || (last.op == Op::variable && foldRightVariable(op, last))) {
                --height_;
                if (right > 0)
                    foldLeaves(code[right - 1], code.back());
                return;
            }
        }
        if (right > 0 && code[right - 1].op == Op::constant) {
            if (const std::optional<Op> folded = leftConstantForm(op)) {
                const double value = code[right - 1].value;
                code.erase(code.begin() + static_cast<std::ptrdiff_t>(right - 1));
                code.push_back({*folded, nullptr, value});
                --height_;
                return;
            }
        }
        emit(op, -1);
    }

    // A variable and a constant as the two operands: `left` takes them both
    // (the variable read first, as it may fail), and `right` goes.
    void foldLeaves(Instruction& left, const Instruction& right)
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
        program_.code_.pop_back();
    }

    static bool foldRightConstant(Op op, Instruction& in)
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
                if (in.value == n)
                    in.op = Op::integerPower;
            return true;
        default: return false;
        }
    }

    static bool foldRightVariable(Op op, Instruction& in)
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

    // Sums and products keep their value with the operands swapped.
    static std::optional<Op> leftConstantForm(Op op)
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

    // A prefix minus, of a term or of an exponent or radicand (the negation of
    // a finite value cannot fail); a constant operand takes it at once.
    void negate()
    {
        Instruction& last = program_.code_.back();
        if (last.op == Op::constant)
            last.value = -last.value;
        else
            emit(Op::negate, 0);
    }

    static Op callOf(FunctionId function)
    {
        static_assert(static_cast<int>(Op::callRound) - static_cast<int>(Op::callSin)
                      == static_cast<int>(FunctionId::round));
        return static_cast<Op>(static_cast<int>(Op::callSin) + static_cast<int>(function));
    }

    bool isCombinationName(const Token& token) const
    {
        return token.kind == TokenKind::name && token.nameClass == NameClass::function
            && (token.function == static_cast<std::int8_t>(FunctionId::ncr)
                || token.function == static_cast<std::int8_t>(FunctionId::npr));
    }

    void expression()
    {
        enter();
        product();
        for (;;) {
            if (kind() == TokenKind::plus) {
                take();
                const std::size_t right = program_.code_.size();
                product();
                binary(Op::add, right);
            } else if (kind() == TokenKind::minus) {
                take();
                const std::size_t right = program_.code_.size();
                product();
                binary(Op::subtract, right);
            } else {
                break;
            }
        }
        leave();
    }

    void product()
    {
        combination();
        for (;;) {
            const Token& token = current();
            const std::size_t right = program_.code_.size();
            if (token.kind == TokenKind::times) {
                take();
                combination();
                binary(Op::multiply, right);
            } else if (token.kind == TokenKind::divide) {
                take();
                combination();
                binary(Op::divide, right);
            } else if ((token.kind == TokenKind::name && !isCombinationName(token)) || token.kind == TokenKind::pi
                || token.kind == TokenKind::squareRoot || token.kind == TokenKind::open) {
                combination(); // implicit multiplication
                binary(Op::multiply, right);
            } else {
                return;
            }
        }
    }

    void combination()
    {
        unary();
        while (isCombinationName(current())) {
            const bool isCombination = current().function == static_cast<std::int8_t>(FunctionId::ncr);
            take();
            unary();
            emit(isCombination ? Op::combination : Op::arrangement, -1);
        }
    }

    void unary()
    {
        enter();
        if (kind() == TokenKind::minus) {
            take();
            unary();
            negate();
        } else if (kind() == TokenKind::plus) {
            take();
            unary();
        } else {
            power();
        }
        leave();
    }

    void power()
    {
        postfix();
        for (;;) {
            if (kind() == TokenKind::power) {
                take();
                const std::size_t right = program_.code_.size();
                signedPostfix();
                binary(Op::power, right);
            } else if (kind() == TokenKind::root) {
                take();
                signedPostfix();
                emit(Op::root, -1);
            } else {
                return;
            }
        }
    }

    void signedPostfix()
    {
        enter();
        if (kind() == TokenKind::minus) {
            take();
            signedPostfix();
            negate();
        } else if (kind() == TokenKind::plus) {
            take();
            signedPostfix();
        } else {
            postfix();
        }
        leave();
    }

    // Every atom's value is already finite; the postfix operators check their
    // own results.
    void postfix()
    {
        atom();
        for (;;) {
            if (kind() == TokenKind::factorial) {
                take();
                emit(Op::factorial, 0);
            } else if (kind() == TokenKind::percent) {
                take();
                emit(Op::percent, 0);
            } else {
                return;
            }
        }
    }

    void atom()
    {
        const Token& token = current();
        switch (token.kind) {
        case TokenKind::number:
            take();
            emit(Op::constant, 1, token.number);
            return;
        case TokenKind::pi:
            take();
            emit(Op::constant, 1, piValue);
            return;
        case TokenKind::squareRoot:
            take();
            signedPostfix();
            emit(callOf(FunctionId::sqrt), 0);
            return;
        case TokenKind::open:
            take();
            expression();
            if (kind() != TokenKind::close)
                throw CalculatorError::syntax("Missing closing parenthesis.");
            take();
            return;
        case TokenKind::end: throw CalculatorError::syntax("Enter a complete expression.");
        case TokenKind::name:
            take();
            name(token);
            return;
        default: throw CalculatorError::syntax("Expected a number, variable or parenthesis.");
        }
    }

    void name(const Token& token)
    {
        const std::string_view typed = lexed_.name(token);
        switch (token.nameClass) {
        case NameClass::function: call(token, typed); return;
        case NameClass::pi: emit(Op::constant, 1, piValue); return;
        case NameClass::e: emit(Op::constant, 1, eValue); return;
        case NameClass::ans:
            if (const double* value = scope_.find("Ans")) {
                emit(Op::variable, 1, 0, value);
                return;
            }
            throw CalculatorError::undefinedVariable(std::string(typed));
        case NameClass::variable: break;
        }
        const double* value = scope_.find(typed);
        if (!value && isSingleLowerCaseCharacter(typed))
            value = scope_.find(upper(typed));
        if (!value)
            throw CalculatorError::undefinedVariable(std::string(typed));
        emit(Op::variable, 1, 0, value);
    }

    static bool isSingleLowerCaseCharacter(std::string_view typed)
    {
        if (isAsciiText(typed))
            return typed.size() == 1 && !(typed[0] >= 'A' && typed[0] <= 'Z');
        return Unicode::graphemeCount(typed) == 1 && Unicode::lowercased(typed) == typed;
    }

    static std::string upper(std::string_view typed)
    {
        if (isAsciiText(typed)) {
            std::string result(typed);
            for (char& c : result)
                if (c >= 'a' && c <= 'z')
                    c = static_cast<char>(c - 'a' + 'A');
            return result;
        }
        return Unicode::uppercased(typed);
    }

    void call(const Token& token, std::string_view typed)
    {
        const auto function = static_cast<FunctionId>(token.function);
        const std::string_view lower = functionNames[static_cast<std::size_t>(token.function)];
        if (kind() != TokenKind::open)
            throw CalculatorError::syntax(std::string(typed) + " requires parentheses.");
        take();
        expression();
        int count = 1;
        while (kind() == TokenKind::comma) {
            take();
            expression();
            ++count;
            // min and max keep a running value: the first strictly smaller
            // (or greater) argument replaces it.
            if (function == FunctionId::min)
                emit(Op::minimum, -1);
            else if (function == FunctionId::max)
                emit(Op::maximum, -1);
        }
        if (kind() != TokenKind::close)
            throw CalculatorError::syntax("Missing closing parenthesis for " + std::string(typed) + ".");
        take();
        switch (function) {
        case FunctionId::min:
        case FunctionId::max: return;
        case FunctionId::ncr:
        case FunctionId::npr:
            if (count != 2)
                throw CalculatorError::syntax(std::string(lower) + " requires two arguments.");
            emit(function == FunctionId::ncr ? Op::combination : Op::arrangement, -1);
            return;
        default:
            if (count != 1)
                throw CalculatorError::syntax(std::string(lower) + " requires one argument.");
            emit(callOf(function), 0);
            return;
        }
    }

    const LexedExpression& lexed_;
    const Token* tokens_;
    const ExpressionScope& scope_;
    ExpressionProgram& program_;
    std::size_t position_ = 0;
    int depth_ = 0;
    std::ptrdiff_t height_ = 0;
};

ExpressionProgram ExpressionProgram::compile(const LexedExpression& lexed, const ExpressionScope& scope)
{
    ExpressionProgram program;
    program.lane_ = scope.x;
    program.code_.reserve(lexed.tokens.size());
    try {
        ExpressionCompiler(lexed, scope, program).run();
    } catch (const CalculatorError& error) {
        program.failure_ = error;
    }
    program.code_.push_back({Op::end, nullptr, 0});
    return program;
}

namespace {

Fault rootOf(double degree, double radicand, double& result)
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

} // namespace

namespace {

// `value` checked into `to`; false with the fault set when it fails.
//
// Zeros are made positive only at the end. Until then the sign of a zero
// changes nothing but the sign of a later zero, or of a later infinity,
// which fails as overflow either way (a division checks for either zero).
inline bool store(double value, double& to, Fault& fault)
{
    if ((fault = checkFinite(value)) != Fault::none) [[unlikely]]
        return false;
    to = value;
    return true;
}

// One function of `top`, specialised where `function` is a constant.
[[gnu::always_inline]] inline bool call(FunctionId function, AngleMode angleMode, double& top, Fault& fault)
{
    double y;
    if ((fault = ExpressionFunctions::apply(function, top, angleMode, y)) != Fault::none) [[unlikely]]
        return false;
    top = y;
    return true;
}

} // namespace

Fault ExpressionProgram::run(AngleMode angleMode, double* stack, double& result) const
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
        &&do_constant,
        &&do_variable,
        &&do_add,
        &&do_subtract,
        &&do_multiply,
        &&do_divide,
        &&do_power,
        &&do_addConstant,
        &&do_multiplyConstant,
        &&do_divideConstant,
        &&do_powerConstant,
        &&do_integerPower,
        &&do_addVariable,
        &&do_subtractVariable,
        &&do_multiplyVariable,
        &&do_divideVariable,
        &&do_powerVariable,
        &&do_subtractFromConstant,
        &&do_divideConstantBy,
        &&do_constantPower,
        &&do_negate,
        &&do_root,
        &&do_factorial,
        &&do_percent,
        &&do_combination,
        &&do_arrangement,
        &&do_minimum,
        &&do_maximum,
        &&do_variableAddConstant,
        &&do_variableMultiplyConstant,
        &&do_variableIntegerPower,
        &&do_callSin,
        &&do_callCos,
        &&do_callTan,
        &&do_callAsin,
        &&do_callAcos,
        &&do_callAtan,
        &&do_callSinh,
        &&do_callCosh,
        &&do_callTanh,
        &&do_callSqrt,
        &&do_callCbrt,
        &&do_callAbs,
        &&do_callLog,
        &&do_callLn,
        &&do_callExp,
        &&do_callFloor,
        &&do_callCeil,
        &&do_callInt,
        &&do_callRound,
        &&do_end
    };
    static_assert(std::size(handlers) == opCount);
    const Instruction* in = code_.data();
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
    if ((fault = ExpressionFunctions::integerPower(top, static_cast<int>(in->value), operand)) != Fault::none)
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
    if ((fault = ExpressionFunctions::integerPower(operand, static_cast<int>(in->value), operand)) != Fault::none)
        return fault;
    top = operand;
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
    if ((fault = rootOf(degree, top, operand)) != Fault::none)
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
do_combination:
do_arrangement: {
    const double n = *--below;
    if ((fault = ExpressionFunctions::permutation(n, top, in->op == Op::combination, operand)) != Fault::none)
        return fault;
    top = operand;
    KX57_NEXT;
}
do_callSin:
    if (!call(FunctionId::sin, angleMode, top, fault))
        return fault;
    KX57_NEXT;
do_callCos:
    if (!call(FunctionId::cos, angleMode, top, fault))
        return fault;
    KX57_NEXT;
do_callTan:
    if (!call(FunctionId::tan, angleMode, top, fault))
        return fault;
    KX57_NEXT;
do_callAsin:
    if (!call(FunctionId::asin, angleMode, top, fault))
        return fault;
    KX57_NEXT;
do_callAcos:
    if (!call(FunctionId::acos, angleMode, top, fault))
        return fault;
    KX57_NEXT;
do_callAtan:
    if (!call(FunctionId::atan, angleMode, top, fault))
        return fault;
    KX57_NEXT;
do_callSinh:
    if (!call(FunctionId::sinh, angleMode, top, fault))
        return fault;
    KX57_NEXT;
do_callCosh:
    if (!call(FunctionId::cosh, angleMode, top, fault))
        return fault;
    KX57_NEXT;
do_callTanh:
    if (!call(FunctionId::tanh, angleMode, top, fault))
        return fault;
    KX57_NEXT;
do_callSqrt:
    if (!call(FunctionId::sqrt, angleMode, top, fault))
        return fault;
    KX57_NEXT;
do_callCbrt:
    if (!call(FunctionId::cbrt, angleMode, top, fault))
        return fault;
    KX57_NEXT;
do_callAbs:
    if (!call(FunctionId::abs, angleMode, top, fault))
        return fault;
    KX57_NEXT;
do_callLog:
    if (!call(FunctionId::log, angleMode, top, fault))
        return fault;
    KX57_NEXT;
do_callLn:
    if (!call(FunctionId::ln, angleMode, top, fault))
        return fault;
    KX57_NEXT;
do_callExp:
    if (!call(FunctionId::exp, angleMode, top, fault))
        return fault;
    KX57_NEXT;
do_callFloor:
    if (!call(FunctionId::floor, angleMode, top, fault))
        return fault;
    KX57_NEXT;
do_callCeil:
    if (!call(FunctionId::ceil, angleMode, top, fault))
        return fault;
    KX57_NEXT;
do_callInt:
    if (!call(FunctionId::int_, angleMode, top, fault))
        return fault;
    KX57_NEXT;
do_callRound:
    if (!call(FunctionId::round, angleMode, top, fault))
        return fault;
    KX57_NEXT;
do_minimum: {
    const double a = *--below;
    if (!(top < a))
        top = a;
    KX57_NEXT;
}
do_maximum: {
    const double a = *--below;
    if (!(top > a))
        top = a;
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
    const auto powers = [&](const double* bases, double* to, double exponent) {
        const int whole = static_cast<int>(exponent);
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
    // One loop per function, so that each is specialised.
    const auto call = [&](FunctionId function) __attribute__((always_inline)) {
        for (std::size_t i = 0; i < n; ++i)
            outcome(i, ExpressionFunctions::apply(function, top[i], angleMode, y), top[i]);
    };
    for (const Instruction& in : code_) {
        double* below = top - lanes;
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
        case Op::integerPower: powers(top, top, in.value); break;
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
                outcome(i, rootOf(below[i], top[i], y), below[i]);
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
        case Op::combination:
        case Op::arrangement:
            for (std::size_t i = 0; i < n; ++i)
                if (!bad[i])
                    outcome(i, ExpressionFunctions::permutation(below[i], top[i], in.op == Op::combination, y),
                            below[i]);
            top = below;
            break;
        case Op::minimum:
            for (std::size_t i = 0; i < n; ++i)
                if (!(top[i] < below[i]))
                    top[i] = below[i];
            std::copy(top, top + n, below);
            top = below;
            break;
        case Op::maximum:
            for (std::size_t i = 0; i < n; ++i)
                if (!(top[i] > below[i]))
                    top[i] = below[i];
            std::copy(top, top + n, below);
            top = below;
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
            top += lanes;
            for (std::size_t i = 0; i < n; ++i)
                top[i] = variable(in, i);
            powers(top, top, in.value);
            break;
        case Op::end:
            for (std::size_t i = 0; i < n; ++i) {
                double v = top[i];
                valid[i] = !bad[i] && !failure_ && finish(v) == Fault::none;
                values[i] = v;
            }
            return;
        case Op::callSin: call(FunctionId::sin); break;
        case Op::callCos: call(FunctionId::cos); break;
        case Op::callTan: call(FunctionId::tan); break;
        case Op::callAsin: call(FunctionId::asin); break;
        case Op::callAcos: call(FunctionId::acos); break;
        case Op::callAtan: call(FunctionId::atan); break;
        case Op::callSinh: call(FunctionId::sinh); break;
        case Op::callCosh: call(FunctionId::cosh); break;
        case Op::callTanh: call(FunctionId::tanh); break;
        case Op::callSqrt: call(FunctionId::sqrt); break;
        case Op::callCbrt: call(FunctionId::cbrt); break;
        case Op::callAbs: call(FunctionId::abs); break;
        case Op::callLog: call(FunctionId::log); break;
        case Op::callLn: call(FunctionId::ln); break;
        case Op::callExp: call(FunctionId::exp); break;
        case Op::callFloor: call(FunctionId::floor); break;
        case Op::callCeil: call(FunctionId::ceil); break;
        case Op::callInt: call(FunctionId::int_); break;
        case Op::callRound: call(FunctionId::round); break;
        }
    }
}

double ExpressionProgram::evaluate(AngleMode angleMode) const
{
    constexpr std::size_t localSize = 64;
    double local[localSize];
    std::vector<double> heap;
    double* stack = local;
    if (stackSize_ > localSize) {
        heap.resize(stackSize_);
        stack = heap.data();
    }
    double result = 0;
    if (const Fault fault = run(angleMode, stack, result); fault != Fault::none)
        throw errorFor(fault);
    if (failure_)
        throw *failure_;
    return result;
}

} // namespace kx57::expression
