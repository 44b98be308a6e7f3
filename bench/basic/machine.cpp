// Instructions per second of the TI-BASIC machine, next to the evaluations
// each instruction makes.
#include "core/basic/TIBasicExpression.h"
#include "core/basic/TIBasicMachine.h"
#include "core/engine/ExpressionEngine.h"

#include <benchmark/benchmark.h>

namespace {

using namespace kx57;

void runToEnd(benchmark::State& state, const std::string& source)
{
    std::int64_t instructions = 0;
    for (auto _ : state) {
        TIBasicMachine machine(TIBasicProgram{Uuid::random(), "BENCH", source}, {}, {}, AngleMode::radians, 100000);
        while (machine.status().kind() == TIBasicStatus::Kind::running)
            machine.advance(1000);
        if (machine.status().kind() != TIBasicStatus::Kind::finished)
            state.SkipWithError("the program did not finish");
        instructions += machine.steps();
    }
    state.counters["instructions/s"] = benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
}

// 20,001 instructions: the For, then a store and an End per pass.
void BM_MachineNumericLoop(benchmark::State& state)
{
    runToEnd(state, "For(I,1,10000)\nI+1\u2192A\nEnd");
}
BENCHMARK(BM_MachineNumericLoop)->Unit(benchmark::kMillisecond);

// The machine's own cost: the body evaluates nothing, the End steps the For.
void BM_MachineLoopWithoutEvaluation(benchmark::State& state)
{
    runToEnd(state, "For(I,1,10000)\nLbl A\nEnd");
}
BENCHMARK(BM_MachineLoopWithoutEvaluation)->Unit(benchmark::kMillisecond);

// A string that grows to 100 characters and starts again.
void BM_MachineStringLoop(benchmark::State& state)
{
    runToEnd(state, "\"\"\u2192Str1\nFor(I,1,10000)\nIf length(Str1)\u2265100\n\"\"\u2192Str1\nStr1+\"AB\"\u2192Str1\nEnd");
}
BENCHMARK(BM_MachineStringLoop)->Unit(benchmark::kMillisecond);

// The loop's only evaluation, through the TI-BASIC evaluator.
void BM_BasicExpressionOfTheStore(benchmark::State& state)
{
    const VariableTable variables{{"Ans", 0}, {"A", 5000}, {"I", 5000}};
    const StringVariables strings;
    for (auto _ : state) {
        TIBasicExpression expression(variables, strings, AngleMode::radians, 0);
        benchmark::DoNotOptimize(expression.evaluate("I+1"));
    }
}
BENCHMARK(BM_BasicExpressionOfTheStore);

// The same evaluation as the engine receives it.
void BM_EngineOfTheRewrittenStore(benchmark::State& state)
{
    const VariableTable empty;
    for (auto _ : state)
        benchmark::DoNotOptimize(ExpressionEngine{}.evaluate("(5000.0)+(1)", empty, AngleMode::radians));
}
BENCHMARK(BM_EngineOfTheRewrittenStore);

void BM_BasicExpressionOfTheConcatenation(benchmark::State& state)
{
    const VariableTable variables{{"Ans", 0}};
    const StringVariables strings{{"Str1", std::string(50, 'A')}};
    for (auto _ : state) {
        TIBasicExpression expression(variables, strings, AngleMode::radians, 0);
        benchmark::DoNotOptimize(expression.evaluate("Str1+\"AB\""));
    }
}
BENCHMARK(BM_BasicExpressionOfTheConcatenation);

} // namespace
