#include "core/engine/ExpressionProgram.h"

#include "base/Unicode.h"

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
    void emit(Op op, int effect, double value = 0, const double* variable = nullptr, FunctionId function = FunctionId::sin)
    {
        program_.code_.push_back({op, function, variable, value});
        height_ += effect;
        if (height_ > static_cast<std::ptrdiff_t>(program_.stackSize_))
            program_.stackSize_ = static_cast<std::size_t>(height_);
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
                product();
                emit(Op::add, -1);
            } else if (kind() == TokenKind::minus) {
                take();
                product();
                emit(Op::subtract, -1);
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
            if (token.kind == TokenKind::times) {
                take();
                combination();
                emit(Op::multiply, -1);
            } else if (token.kind == TokenKind::divide) {
                take();
                combination();
                emit(Op::divide, -1);
            } else if ((token.kind == TokenKind::name && !isCombinationName(token)) || token.kind == TokenKind::pi
                || token.kind == TokenKind::squareRoot || token.kind == TokenKind::open) {
                combination(); // implicit multiplication
                emit(Op::multiply, -1);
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
            emit(Op::negate, 0);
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
                signedPostfix();
                emit(Op::power, -1);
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
            emit(Op::flipSign, 0);
        } else if (kind() == TokenKind::plus) {
            take();
            signedPostfix();
        } else {
            postfix();
        }
        leave();
    }

    // Every atom's value is already finite and never negative zero; the
    // postfix operators finish their own results.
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
            emit(Op::function, 0, 0, nullptr, FunctionId::sqrt);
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
            emit(Op::function, 0, 0, nullptr, function);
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
    program.code_.reserve(lexed.tokens.size());
    try {
        ExpressionCompiler(lexed, scope, program).run();
    } catch (const CalculatorError& error) {
        program.failure_ = error;
    }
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

Fault ExpressionProgram::run(AngleMode angleMode, double* stack, double& result) const
{
    double* top = stack - 1;
    Fault fault = Fault::none;
    for (const Instruction& in : code_) {
        switch (in.op) {
        case Op::constant: *++top = in.value; break;
        case Op::variable: {
            double v = *in.variable;
            if ((fault = finish(v)) != Fault::none)
                return fault;
            *++top = v;
            break;
        }
        case Op::add: {
            const double b = *top--;
            double v = *top + b;
            if ((fault = finish(v)) != Fault::none)
                return fault;
            *top = v;
            break;
        }
        case Op::subtract: {
            const double b = *top--;
            double v = *top + -b;
            if ((fault = finish(v)) != Fault::none)
                return fault;
            *top = v;
            break;
        }
        case Op::multiply: {
            const double b = *top--;
            double v = *top * b;
            if ((fault = finish(v)) != Fault::none)
                return fault;
            *top = v;
            break;
        }
        case Op::divide: {
            const double b = *top--;
            if (b == 0)
                return Fault::divisionByZero;
            double v = *top / b;
            if ((fault = finish(v)) != Fault::none)
                return fault;
            *top = v;
            break;
        }
        case Op::negate: {
            double v = -*top;
            if ((fault = finish(v)) != Fault::none)
                return fault;
            *top = v;
            break;
        }
        case Op::flipSign: *top = -*top; break;
        case Op::power: {
            const double b = *top--;
            double v = std::pow(*top, b);
            if ((fault = finish(v)) != Fault::none)
                return fault;
            *top = v;
            break;
        }
        case Op::root: {
            const double b = *top--;
            if ((fault = rootOf(*top, b, *top)) != Fault::none)
                return fault;
            break;
        }
        case Op::factorial: {
            const double v = *top;
            if (v < 0 || v != std::trunc(v))
                return Fault::factorialDomain;
            if (v > ExpressionFunctions::largestFactorial)
                return Fault::overflow;
            *top = ExpressionFunctions::factorial(static_cast<int>(v));
            break;
        }
        case Op::percent: {
            double v = *top / 100;
            if ((fault = finish(v)) != Fault::none)
                return fault;
            *top = v;
            break;
        }
        case Op::combination:
        case Op::arrangement: {
            const double r = *top--;
            if ((fault = ExpressionFunctions::permutation(*top, r, in.op == Op::combination, *top)) != Fault::none)
                return fault;
            break;
        }
        case Op::function:
            if ((fault = ExpressionFunctions::apply(in.function, *top, angleMode, *top)) != Fault::none)
                return fault;
            break;
        case Op::minimum: {
            const double b = *top--;
            if (b < *top)
                *top = b;
            break;
        }
        case Op::maximum: {
            const double b = *top--;
            if (b > *top)
                *top = b;
            break;
        }
        }
    }
    if (failure_)
        return Fault::none;
    double v = *top;
    if ((fault = finish(v)) != Fault::none)
        return fault;
    result = v;
    return Fault::none;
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
