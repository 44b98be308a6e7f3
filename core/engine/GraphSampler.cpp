#include "core/engine/GraphSampler.h"

#include "base/Unicode.h"
#include "core/engine/ExpressionLexer.h"
#include "core/engine/ExpressionProgram.h"

#include <cmath>
#include <memory>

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

// The sampler's working memory, kept by each thread from one call to the
// next: handed back and taken again on every call, a few hundred kilobytes
// would be returned to the system and faulted in afresh each time. It only
// grows, to at most what the largest count needs (about 280 kB).
struct Buffers {
    std::vector<double> xs;
    std::vector<double> ys;
    std::vector<double> stack;
    std::unique_ptr<bool[]> valid;
    std::size_t validSize = 0;

    bool* validFor(std::size_t size)
    {
        if (size > validSize) {
            valid.reset(new bool[size]);
            validSize = size;
        }
        return valid.get();
    }
};

Buffers& buffers()
{
    thread_local Buffers kept;
    return kept;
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

    // Every position the rule may ask for is known beforehand (a probe lies
    // between two neighbouring samples), so all are evaluated first, many
    // at a time; the rule then reads them.
    const int n = sampleCount(count);
    Buffers& kept = buffers();
    std::vector<double>& xs = kept.xs;
    xs.resize(2 * static_cast<std::size_t>(n) - 1); // sample i at 2i, the probe before it at 2i - 1
    for (int i = 0; i < n; ++i) {
        const std::size_t k = 2 * static_cast<std::size_t>(i);
        xs[k] = samplePosition(window, i, n);
        if (k > 0)
            xs[k - 1] = midpoint(xs[k - 2], xs[k]);
    }
    std::vector<double>& ys = kept.ys;
    ys.resize(xs.size());
    bool* const valid = kept.validFor(xs.size());
    std::vector<double>& stack = kept.stack;
    stack.resize((program.stackSize() + 1) * ExpressionProgram::lanes);
    for (std::size_t start = 0; start < xs.size(); start += ExpressionProgram::lanes)
        program.runLanes(angleMode, xs.data() + start, xs.size() - start, stack.data(), ys.data() + start,
                         valid + start);
    const auto read = [&](std::size_t k, double& y) {
        y = ys[k];
        return valid[k];
    };
    return trace(
        window, count, [&](int i, double, double& y) { return read(2 * static_cast<std::size_t>(i), y); },
        [&](int i, double, double& y) { return read(2 * static_cast<std::size_t>(i) - 1, y); }, xs.data());
}

} // namespace kx57::GraphSampler
