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
    std::vector<GraphSegment> result;
    if (!window.isValid() || isBlank(expression))
        return result;

    // The expression is read once; each sample replays the recorded
    // computations with X and x bound to one slot. Reading never depends on
    // the values, so this gives what evaluating the text at each x gives.
    LexedExpression lexed;
    try {
        lexed = ExpressionLexer::scan(expression);
    } catch (const CalculatorError&) {
        return result; // fails at every x
    }
    double x = 0;
    const ExpressionProgram program = ExpressionProgram::compile(lexed, ExpressionScope{&variables, &x});
    if (program.failure())
        return result; // fails at every x
    std::vector<double> stack(program.stackSize() + 1);
    const auto valueAt = [&](double at, double& y) {
        x = at;
        return program.run(angleMode, stack.data(), y) == Fault::none && std::isfinite(y);
    };

    const double xspan = window.xMax - window.xMin;
    const double yspan = window.yMax - window.yMin;
    const int n = count < minimumCount ? minimumCount : count > maximumCount ? maximumCount : count;
    GraphSegment current;
    const auto close = [&] {
        if (!current.empty()) {
            result.push_back(std::move(current));
            current = {};
        }
    };
    for (int i = 0; i < n; ++i) {
        const double at = window.xMin + xspan * (static_cast<double>(i) / static_cast<double>(n - 1));
        double y = 0;
        if (!valueAt(at, y)) {
            close();
            continue;
        }
        if (!current.empty()) {
            const GraphPoint last = current.back();
            double ym = 0;
            const bool probed = valueAt(last.x + (at - last.x) * 0.5, ym);
            bool cut = !probed;
            if (probed && std::fabs(y - last.y) / yspan > 2)
                cut = std::fabs(ym - (y * 0.5 + last.y * 0.5)) / yspan > 0.5;
            if (cut)
                close();
        }
        current.push_back({at, y});
    }
    close();
    return result;
}

} // namespace kx57::GraphSampler
