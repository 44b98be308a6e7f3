#include "core/engine/GraphSampler.h"

#include "base/Unicode.h"
#include "core/engine/ExpressionLexer.h"
#include "core/engine/ExpressionProgram.h"

#include <cmath>

namespace kx57::GraphSampler {

namespace {

bool isBlank(std::string_view text)
{
    std::size_t offset = 0;
    while (offset < text.size())
        if (!Unicode::isWhiteSpace(Unicode::decodeNext(text, offset)))
            return false;
    return true;
}

} // namespace

std::vector<GraphSegment> sample(std::string_view expression, const GraphWindow& window, const VariableTable& variables,
                                 AngleMode angleMode, int count)
{
    using namespace expression;
    if (!window.isValid() || isBlank(expression))
        return {};

    // The expression is read once; each sample replays the recorded
    // computations with X and x bound to one slot. Reading never depends on
    // the values, so this gives what evaluating the text at each x gives.
    LexedExpression lexed;
    try {
        lexed = ExpressionLexer::scan(expression);
    } catch (const CalculatorError&) {
        return {}; // fails at every x
    }
    double x = 0;
    const ExpressionProgram program = ExpressionProgram::compile(lexed, ExpressionScope{&variables, &x});
    if (program.failure())
        return {}; // fails at every x
    std::vector<double> stack(program.stackSize() + 1);
    return trace(window, count, [&](double at, double& y) {
        x = at;
        return program.run(angleMode, stack.data(), y) == Fault::none && std::isfinite(y);
    });
}

} // namespace kx57::GraphSampler
