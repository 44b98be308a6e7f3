/*
 * Takes one line of input through lexing, compiling and evaluation in turn, with a null x so that
 * names resolve only through the variable table.
 */
#include "core/engine/ExpressionEngine.h"

#include "core/engine/ExpressionLexer.h"
#include "core/engine/ExpressionProgram.h"

namespace kx57 {

double ExpressionEngine::evaluate(std::string_view text, const VariableTable& variables, AngleMode angleMode) const
{
    using namespace expression;
    const LexedExpression lexed = ExpressionLexer::scan(text);
    const ExpressionScope scope{&variables, nullptr};
    return ExpressionProgram::compile(lexed, scope).evaluate(angleMode);
}

} // namespace kx57
