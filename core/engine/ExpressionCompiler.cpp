#include "core/engine/ExpressionProgram.h"

#include "base/IndexedText.h"
#include "base/Unicode.h"

#include <optional>
#include <string>

namespace kx57::expression {

namespace {

constexpr double piValue = 3.141592653589793;
constexpr double eValue = 2.718281828459045;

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

    // The grammar, one rule per function below. Terminals are tokens: "*"
    // also stands for × and the middle dot, "/" for ÷; name is any name the
    // lexer gives (nroot is its own token), matched in any case but e.
    //
    // line = expression end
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

    void emit(Op op, double value = 0, const double* variable = nullptr)
    {
        program_.code_.push_back({op, 0, variable, value});
        height_ += ExpressionProgram::effect(op);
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
        if (code.size() == right + 1 && foldTerm(op, right)) {
            --height_;
            return;
        }
        if (right > 0 && code[right - 1].op == Op::constant) {
            if (const std::optional<Op> folded = leftConstantForm(op)) {
                const double value = code[right - 1].value;
                code.erase(code.begin() + static_cast<std::ptrdiff_t>(right - 1));
                code.push_back({*folded, 0, nullptr, value});
                --height_;
                return;
            }
        }
        emit(op);
    }

    // The terms of a polynomial, c·X^n and c·X, as one instruction each: a
    // constant times a variable's power, and a sum or difference whose right
    // operand (the one instruction from `right`) is such a term. Each step
    // is still checked in its turn, and -(c·y) is exactly (-c)·y.
    bool foldTerm(Op op, std::size_t right)
    {
        auto& code = program_.code_;
        Instruction& term = code.back();
        if (op == Op::multiply && term.op == Op::variableIntegerPower && right > 0
            && code[right - 1].op == Op::constant) {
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
        left.exponent = right.exponent;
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
                if (in.value == n) {
                    in.op = Op::integerPower;
                    in.exponent = n;
                }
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
            emit(Op::negate);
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

    // expression = product {("+" | "-") product}
    // (a counted nesting level)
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

    // product = combination {("*" | "/") combination | implied}
    // implied = combination, when it starts with a name other than nCr and
    //           nPr, with "π", "√" or "(" (multiplication without a sign)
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

    // combination = unary {("nCr" | "nPr") unary}
    void combination()
    {
        unary();
        while (isCombinationName(current())) {
            const bool isCombination = current().function == static_cast<std::int8_t>(FunctionId::ncr);
            take();
            unary();
            emit(isCombination ? Op::combination : Op::arrangement);
        }
    }

    // unary = ("-" | "+") unary | power
    // (each a counted nesting level)
    void unary() { signedOperand<&ExpressionCompiler::power>(); }

    // A rule of the form  rule = ("-" | "+") rule | operand.
    template <void (ExpressionCompiler::*operand)()>
    void signedOperand()
    {
        enter();
        if (kind() == TokenKind::minus) {
            take();
            signedOperand<operand>();
            negate();
        } else if (kind() == TokenKind::plus) {
            take();
            signedOperand<operand>();
        } else {
            (this->*operand)();
        }
        leave();
    }

    // power = postfix {("^" | "nroot") signed}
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
                emit(Op::root);
            } else {
                return;
            }
        }
    }

    // signed = ("-" | "+") signed | postfix
    // (each a counted nesting level)
    void signedPostfix() { signedOperand<&ExpressionCompiler::postfix>(); }

    // postfix = atom {"!" | "%"}
    //
    // Every atom's value is already finite; the postfix operators check their
    // own results.
    void postfix()
    {
        atom();
        for (;;) {
            if (kind() == TokenKind::factorial) {
                take();
                emit(Op::factorial);
            } else if (kind() == TokenKind::percent) {
                take();
                emit(Op::percent);
            } else {
                return;
            }
        }
    }

    // atom = number | "π" | "√" signed | "(" expression ")" | name
    void atom()
    {
        const Token& token = current();
        switch (token.kind) {
        case TokenKind::number:
            take();
            emit(Op::constant, token.number);
            return;
        case TokenKind::pi:
            take();
            emit(Op::constant, piValue);
            return;
        case TokenKind::squareRoot:
            take();
            signedPostfix();
            emit(callOf(FunctionId::sqrt));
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

    // name = function | "pi" | "e" | "Ans" | variable
    // (told apart by the lexer; a single lower-case letter that is not a
    // variable stands for its upper-case form)
    void name(const Token& token)
    {
        const std::string_view typed = lexed_.name(token);
        switch (token.nameClass) {
        case NameClass::function: call(token, typed); return;
        case NameClass::pi: emit(Op::constant, piValue); return;
        case NameClass::e: emit(Op::constant, eValue); return;
        case NameClass::ans:
            if (const double* value = scope_.find("Ans")) {
                emit(Op::variable, 0, value);
                return;
            }
            throw CalculatorError::undefinedVariable(std::string(typed));
        case NameClass::variable: break;
        }
        const double* value = scope_.find(typed);
        if (!value && isSingleLowerCaseCharacter(typed))
            value = scope_.find(Unicode::uppercased(typed));
        if (!value)
            throw CalculatorError::undefinedVariable(std::string(typed));
        emit(Op::variable, 0, value);
    }

    static bool isSingleLowerCaseCharacter(std::string_view typed)
    {
        if (Unicode::isAscii(typed))
            return typed.size() == 1 && !(typed[0] >= 'A' && typed[0] <= 'Z');
        return IndexedText(typed).size() == 1 && Unicode::lowercased(typed) == typed;
    }

    // function = functionName "(" expression {"," expression} ")"
    // (min and max take any count of arguments, nCr and nPr two, the others one)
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
                emit(Op::minimum);
            else if (function == FunctionId::max)
                emit(Op::maximum);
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
            emit(function == FunctionId::ncr ? Op::combination : Op::arrangement);
            return;
        default:
            if (count != 1)
                throw CalculatorError::syntax(std::string(lower) + " requires one argument.");
            emit(callOf(function));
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
    program.code_.push_back({Op::end, 0, nullptr, 0});
    program.markPolynomials();
    return program;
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
    std::size_t i = 0;
    while (i < code_.size()) {
        const std::optional<Term> first = pushedTerm(code_[i]);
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
