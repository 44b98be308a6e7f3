#include "core/engine/ExpressionFolding.h"
#include "core/engine/ExpressionProgram.h"

#include "base/IndexedText.h"
#include "base/Unicode.h"

#include <string>

namespace kx57::expression {

namespace {

constexpr double piValue = 3.141592653589793;
constexpr double eValue = 2.718281828459045;

} // namespace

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

    // A binary operator whose right operand's code starts at `right`, folded
    // with its operands where it can be.
    void binary(Op op, std::size_t right)
    {
        if (ExpressionFolding::binary(program_.code_, op, right))
            --height_;
        else
            emit(op);
    }

    // A prefix minus, of a term or of an exponent or radicand.
    void negate()
    {
        if (!ExpressionFolding::negate(program_.code_))
            emit(Op::negate);
    }

    // nCr and nPr, the functions of two, also stand between their operands.
    static bool isCombinationName(const Token& token)
    {
        return token.kind == TokenKind::name && token.nameClass == NameClass::function
            && functionInfo(static_cast<FunctionId>(token.function)).arguments == FunctionArguments::two;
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
            const auto function = static_cast<FunctionId>(current().function);
            take();
            unary();
            emit(ExpressionProgram::callOf(function));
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
            emit(ExpressionProgram::callOf(FunctionId::sqrt));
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
        const FunctionInfo& info = functionInfo(function);
        if (kind() != TokenKind::open)
            throw CalculatorError::syntax(std::string(typed) + " requires parentheses.");
        take();
        expression();
        int count = 1;
        while (kind() == TokenKind::comma) {
            take();
            expression();
            ++count;
            // min and max keep a running value, each argument folded into it.
            if (info.arguments == FunctionArguments::many)
                emit(ExpressionProgram::callOf(function));
        }
        if (kind() != TokenKind::close)
            throw CalculatorError::syntax("Missing closing parenthesis for " + std::string(typed) + ".");
        take();
        switch (info.arguments) {
        case FunctionArguments::many: return;
        case FunctionArguments::two:
            if (count != 2)
                throw CalculatorError::syntax(std::string(info.name) + " requires two arguments.");
            break;
        case FunctionArguments::one:
            if (count != 1)
                throw CalculatorError::syntax(std::string(info.name) + " requires one argument.");
            break;
        }
        emit(ExpressionProgram::callOf(function));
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

} // namespace kx57::expression
