// Expression engine speed: each typical line parsed and evaluated from text,
// and the plot sampler; with muparser installed, the same lines through
// muparser's SetExpr + Eval, with the ratio printed at the end.
#include "core/engine/ExpressionEngine.h"
#include "core/engine/GraphSampler.h"

#include <benchmark/benchmark.h>

#ifdef KX57_HAVE_MUPARSER
#include <muParser.h>
#endif

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace kx57;

namespace {

struct Line {
    std::string name;
    std::string text;     // calculator syntax
    std::string muparser; // the same computation in muparser's syntax
    AngleMode mode = AngleMode::radians;
};

std::string longLine()
{
    // 200 tokens: 50 groups of four, the first sign a prefix.
    std::string text;
    const char* pieces[] = {"+X*3", "-2.5/X", "+X^2", "-4*X"};
    for (int i = 0; i < 50; ++i)
        text += pieces[i % 4];
    return text;
}

const std::vector<Line>& lines()
{
    static const std::vector<Line> all{
        {"arithmetic", "1+2*3-4/5+6^2-7", "1+2*3-4/5+6^2-7"},
        {"trig_degrees", "sin(30)+cos(60)*tan(45)", "sin(30*_pi/180)+cos(60*_pi/180)*tan(45*_pi/180)",
         AngleMode::degrees},
        {"implicit_multiplication", "3X(X+1)\u03C0X\u221AX", "3*X*(X+1)*_pi*X*sqrt(X)"},
        {"nested_parentheses", "((((((((1+X)*2)-3)/4)+5)*6)-7)/8)", "((((((((1+X)*2)-3)/4)+5)*6)-7)/8)"},
        {"tokens_200", longLine(), longLine()},
    };
    return all;
}

const VariableTable& table()
{
    static const VariableTable variables{{"X", 1.5}, {"A", 2}, {"Ans", 3}};
    return variables;
}

void evaluateLine(benchmark::State& state, const Line& line)
{
    const ExpressionEngine engine;
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.evaluate(line.text, table(), line.mode));
}

const GraphWindow sampleWindow{-10, 10, -10, 10};
const char* sampleExpression = "sin(X)+0.1X^2";

void sample600(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(GraphSampler::sample(sampleExpression, sampleWindow, table(), AngleMode::radians, 600));
}

#ifdef KX57_HAVE_MUPARSER
void muparserLine(benchmark::State& state, const Line& line)
{
    double x = 1.5;
    mu::Parser parser;
    parser.DefineVar("X", &x);
    for (auto _ : state) {
        parser.SetExpr(line.muparser);
        benchmark::DoNotOptimize(parser.Eval());
    }
}

void muparser600(benchmark::State& state, bool reparse)
{
    double x = 0;
    mu::Parser parser;
    parser.DefineVar("X", &x);
    parser.SetExpr("sin(X)+0.1*X^2");
    for (auto _ : state) {
        double total = 0;
        for (int i = 0; i < 600; ++i) {
            x = -10 + 20 * (i / 599.0);
            if (reparse)
                parser.SetExpr("sin(X)+0.1*X^2");
            total += parser.Eval();
        }
        benchmark::DoNotOptimize(total);
    }
}
#endif

// Remembers each run's time per iteration so that the end can print ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                nanoseconds[run.benchmark_name()]
                    = run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
    std::map<std::string, double> nanoseconds;
};

} // namespace

int main(int argc, char** argv)
{
    for (const Line& line : lines()) {
        benchmark::RegisterBenchmark(("evaluate/" + line.name).c_str(), evaluateLine, line);
#ifdef KX57_HAVE_MUPARSER
        benchmark::RegisterBenchmark(("muparser/" + line.name).c_str(), muparserLine, line);
#endif
    }
    benchmark::RegisterBenchmark("sample600/sin(X)+0.1X^2", sample600)->Unit(benchmark::kMicrosecond);
#ifdef KX57_HAVE_MUPARSER
    benchmark::RegisterBenchmark("muparser600/precompiled", muparser600, false)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("muparser600/reparsed", muparser600, true)->Unit(benchmark::kMicrosecond);
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto& ns = reporter.nanoseconds;
    std::printf("\n%-26s %14s %14s %10s\n", "line", "kx57 ns", "muparser ns", "ratio");
    for (const Line& line : lines()) {
        const auto own = ns.find("evaluate/" + line.name);
        if (own == ns.end())
            continue;
        const auto other = ns.find("muparser/" + line.name);
        if (other == ns.end())
            std::printf("%-26s %14.1f %14s %10s\n", line.name.c_str(), own->second, "-", "-");
        else
            std::printf("%-26s %14.1f %14.1f %9.1fx\n", line.name.c_str(), own->second, other->second,
                        other->second / own->second);
    }
    if (const auto own = ns.find("sample600/sin(X)+0.1X^2"); own != ns.end()) {
        std::printf("%-26s %14.1f", "sample600", own->second);
        if (const auto other = ns.find("muparser600/precompiled"); other != ns.end())
            std::printf(" %14.1f %9.2fx (muparser precompiled)", other->second, other->second / own->second);
        std::printf("\n");
    }
    return 0;
}
