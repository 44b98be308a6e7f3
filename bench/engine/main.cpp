// Expression engine speed: each typical line parsed and evaluated from text,
// a compiled line evaluated over many x, and the plot sampler on a few
// graphs (with the page faults each sampling takes). Beside them the same
// work in plain C++ and, with muparser installed (scripts/packages.txt lists
// it), through muparser (SetExpr + Eval for a line from text; Eval alone once
// compiled; the sampler's own loop with muparser evaluating). The table at
// the end gives the medians side by side.
#include "core/engine/ExpressionEngine.h"
#include "core/engine/ExpressionLexer.h"
#include "core/engine/ExpressionProgram.h"
#include "core/engine/GraphSampler.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#ifdef KX57_HAVE_MUPARSER
#include <muParser.h>
#endif

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

using namespace kx57;

namespace {

// One expression given to both engines as text. The name becomes part of the benchmark names under
// which the final table finds the results, so it has to be unique among the lines.
struct Line {
    std::string name;
    std::string text;     // calculator syntax
    std::string muparser; // the same computation in muparser's syntax
    // Reaches this engine only. The muparser text has to convert by itself, which is why
    // trig_degrees writes sin(30) as sin(30*_pi/180).
    AngleMode mode = AngleMode::radians;
};

std::string longLine()
{
    // 200 tokens: 50 groups of four, the first sign a prefix.
    std::string text;
    // These pieces use only syntax that both engines read alike, so the same text serves as the
    // muparser version too.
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

// The X here and the x in muparserLine must both stay 1.5, or the two columns would compute
// different things.
const VariableTable& table()
{
    static const VariableTable variables{{"X", 1.5}, {"A", 2}, {"Ans", 3}};
    return variables;
}

void evaluateLine(benchmark::State& state, const Line& line)
{
    const ExpressionEngine engine;
    // The engine gets the text anew on every pass, so parsing is part of the measured time.
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.evaluate(line.text, table(), line.mode));
}

// Functions of X, compiled once and evaluated at many x.
struct Curve {
    std::string name;
    std::string text;
    std::string muparser;
    // The same function in plain C++. It has to agree with both texts, or the ratios would compare
    // different work. The lambdas below capture nothing, so they convert to this pointer type.
    double (*native)(double);
};

const std::vector<Curve>& curves()
{
    static const std::vector<Curve> all{
        {"sin(X)+0.1X^2", "sin(X)+0.1X^2", "sin(X)+0.1*X^2", [](double x) { return std::sin(x) + 0.1 * std::pow(x, 2); }},
        {"polynomial", "X^3-2X^2+3X-4", "X^3-2*X^2+3*X-4",
         [](double x) { return std::pow(x, 3) - 2 * std::pow(x, 2) + 3 * x - 4; }},
        {"nested_functions", "sqrt(abs(sin(X)cos(X)))+ln(1+X^2)", "sqrt(abs(sin(X)*cos(X)))+ln(1+X^2)",
         [](double x) { return std::sqrt(std::fabs(std::sin(x) * std::cos(x))) + std::log(1 + std::pow(x, 2)); }},
    };
    return all;
}

// The x of each evaluation cycles through the graph's range.
constexpr std::size_t xCount = 1024;
// Runs from exactly -10 at i = 0 to exactly 10 at i = 1023, in steps of 20/1023. The values are
// computed on the first call only, and overXs makes that call before its timed loop.
const std::array<double, xCount>& xs()
{
    static const std::array<double, xCount> values = [] {
        std::array<double, xCount> v{};
        for (std::size_t i = 0; i < xCount; ++i)
            v[i] = -10 + 20 * (static_cast<double>(i) / (xCount - 1));
        return v;
    }();
    return values;
}

// Evaluations per run of `evaluate`, reported per evaluation.
template <class Evaluate>
void overXs(benchmark::State& state, double& x, Evaluate&& evaluate)
{
    const auto& values = xs();
    std::size_t i = 0;
    for (auto _ : state) {
        // evaluate takes no argument and reads x itself, so the caller must pass the very variable
        // its evaluator is bound to. The index wraps, so x returns to -10 after 1024 passes.
        x = values[i++ % xCount];
        benchmark::DoNotOptimize(evaluate());
    }
}

void compiledCurve(benchmark::State& state, const Curve& curve)
{
    using namespace expression;
    double x = 0;
    const LexedExpression lexed = ExpressionLexer::scan(curve.text);
    // The program is bound to the address of x, so a new value needs no new compilation, and x has
    // to live as long as the program. Scanning and compiling stay outside the timing.
    const ExpressionProgram program = ExpressionProgram::compile(lexed, ExpressionScope{&table(), &x});
    // Allocated once and reused by every run. The extra slot keeps the vector from being empty, so
    // data() points to real storage whatever stackSize() returns.
    std::vector<double> stack(program.stackSize() + 1);
    overXs(state, x, [&] {
        double y = 0;
        program.run(AngleMode::radians, stack.data(), y);
        return y;
    });
}

void nativeCurve(benchmark::State& state, const Curve& curve)
{
    double x = 0;
    // Goes through the same loop as the compiled curves, so that the cost of picking x is in both
    // times.
    overXs(state, x, [&] { return curve.native(x); });
}

const GraphWindow sampleWindow{-10, 10, -10, 10};

// One graph: a curve sampled at `count` positions through the public sampler.
struct Graph {
    const Curve& curve;
    int count;
    std::string name() const { return std::to_string(count) + "/" + curve.name; }
};

const std::vector<Graph>& graphs()
{
    static const std::vector<Graph> all{{curves()[1], 600}, {curves()[0], 600}, {curves()[0], 6000}};
    return all;
}

// Evaluations one sampling of the graph makes, counted through `trace`.
int sampleEvaluations(const Graph& graph)
{
    int evaluations = 0;
    GraphSampler::trace(sampleWindow, graph.count, [&](double x, double& y) {
        ++evaluations;
        y = graph.curve.native(x);
        return std::isfinite(y);
    });
    return evaluations;
}

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Runs `sampleOnce` per iteration; besides the time, the evaluations one
// sampling makes and the page faults per sampling (memory handed back to the
// system and faulted in again shows here).
template <class SampleOnce>
void overSamplings(benchmark::State& state, const Graph& graph, SampleOnce&& sampleOnce)
{
    const long faultsBefore = minorFaults();
    for (auto _ : state)
        benchmark::DoNotOptimize(sampleOnce());
    const long faults = minorFaults() - faultsBefore;
    state.counters["evaluations"] = sampleEvaluations(graph);
    state.counters["faults"] = benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
}

void sampleGraph(benchmark::State& state, const Graph& graph)
{
    overSamplings(state, graph, [&] {
        return GraphSampler::sample(graph.curve.text, sampleWindow, table(), AngleMode::radians, graph.count);
    });
}

void nativeGraph(benchmark::State& state, const Graph& graph)
{
    const auto native = graph.curve.native;
    overSamplings(state, graph, [&] {
        return GraphSampler::trace(sampleWindow, graph.count, [&](double x, double& y) {
            y = native(x);
            return std::isfinite(y);
        });
    });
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

void muparserCurve(benchmark::State& state, const Curve& curve)
{
    double x = 0;
    mu::Parser parser;
    parser.DefineVar("X", &x);
    // Set once: the first Eval parses and the later ones reuse the compiled form, reading x
    // through the address given to DefineVar.
    parser.SetExpr(curve.muparser);
    overXs(state, x, [&] { return parser.Eval(); });
}

// The sampler's loop with muparser evaluating: the same evaluations and the
// same segments.
void muparserGraph(benchmark::State& state, const Graph& graph)
{
    double x = 0;
    mu::Parser parser;
    parser.DefineVar("X", &x);
    parser.SetExpr(graph.curve.muparser);
    overSamplings(state, graph, [&] {
        return GraphSampler::trace(sampleWindow, graph.count, [&](double at, double& y) {
            x = at;
            try {
                y = parser.Eval();
            } catch (const mu::Parser::exception_type&) {
                return false;
            }
            return std::isfinite(y);
        });
    });
}
#endif

// Remembers each run's time per iteration so that the end can print ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With --benchmark_repetitions the median stands for the row.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median || (run.run_type == Run::RT_Iteration && run.repetitions <= 1)) {
                nanoseconds[run.run_name.str()]
                    = run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
                if (const auto it = run.counters.find("faults"); it != run.counters.end())
                    faults[run.run_name.str()] = it->second.value;
            }
        }
    }
    std::map<std::string, double> nanoseconds;
    std::map<std::string, double> faults; // page faults per iteration
};

} // namespace

void printRow(const std::map<std::string, double>& ns, const std::string& label, const std::string& own,
              const std::string& native, const std::string& muparser, double scale)
{
    const auto find = [&](const std::string& name) {
        const auto it = ns.find(name);
        return it == ns.end() ? -1.0 : it->second / scale;
    };
    const double k = find(own), n = find(native), m = find(muparser);
    if (k < 0)
        return;
    std::printf("%-48s %10.1f", label.c_str(), k);
    for (const double other : {n, m}) {
        if (other < 0)
            std::printf(" %10s %8s", "-", "-");
        else
            std::printf(" %10.1f %7.2fx", other, k / other);
    }
    std::printf("\n");
}

int main(int argc, char** argv)
{
    for (const Line& line : lines()) {
        benchmark::RegisterBenchmark(("evaluate/" + line.name).c_str(), evaluateLine, line);
#ifdef KX57_HAVE_MUPARSER
        benchmark::RegisterBenchmark(("muparser/" + line.name).c_str(), muparserLine, line);
#endif
    }
    for (const Curve& curve : curves()) {
        benchmark::RegisterBenchmark(("compiled/" + curve.name).c_str(), compiledCurve, curve);
        benchmark::RegisterBenchmark(("native/" + curve.name).c_str(), nativeCurve, curve);
#ifdef KX57_HAVE_MUPARSER
        benchmark::RegisterBenchmark(("muparser_compiled/" + curve.name).c_str(), muparserCurve, curve);
#endif
    }
    for (const Graph& graph : graphs()) {
        benchmark::RegisterBenchmark(("graph/" + graph.name()).c_str(), sampleGraph, graph)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("graph_native/" + graph.name()).c_str(), nativeGraph, graph)
            ->Unit(benchmark::kMicrosecond);
#ifdef KX57_HAVE_MUPARSER
        benchmark::RegisterBenchmark(("graph_muparser/" + graph.name()).c_str(), muparserGraph, graph)
            ->Unit(benchmark::kMicrosecond);
#endif
    }
    // The machine is shared: unless told otherwise, every row is run ten
    // times in random order against the others, and the table takes medians.
    std::vector<char*> args(argv, argv + argc);
    const auto given = [&](std::string_view flag) {
        for (int i = 1; i < argc; ++i)
            if (std::string_view(argv[i]).starts_with(flag))
                return true;
        return false;
    };
    std::string repetitions = "--benchmark_repetitions=10", interleaving = "--benchmark_enable_random_interleaving=true",
                aggregates = "--benchmark_report_aggregates_only=true";
    if (!given("--benchmark_repetitions")) {
        args.push_back(repetitions.data());
        if (!given("--benchmark_enable_random_interleaving"))
            args.push_back(interleaving.data());
        if (!given("--benchmark_report_aggregates_only"))
            args.push_back(aggregates.data());
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // ratio = KX57 time / the other's time: at or below 1.00 is as fast or faster.
    const auto& ns = reporter.nanoseconds;
    std::printf("\n%-48s %10s %10s %8s %10s %8s\n", "row (parse+evaluate: ns)", "kx57", "native", "ratio",
                "muparser", "ratio");
    for (const Line& line : lines())
        printRow(ns, line.name, "evaluate/" + line.name, "", "muparser/" + line.name, 1);
    std::printf("%-48s\n", "one compiled evaluation (ns)");
    for (const Curve& curve : curves())
        printRow(ns, curve.name, "compiled/" + curve.name, "native/" + curve.name, "muparser_compiled/" + curve.name,
                 1);
    std::printf("%-48s\n", "one graph (us)");
    for (const Graph& graph : graphs())
        printRow(ns,
                 graph.curve.name + ", " + std::to_string(graph.count) + " samples, "
                     + std::to_string(sampleEvaluations(graph)) + " evaluations",
                 "graph/" + graph.name(), "graph_native/" + graph.name(), "graph_muparser/" + graph.name(), 1000);
    std::printf("%-48s\n", "page faults per graph");
    for (const Graph& graph : graphs()) {
        const auto faults = [&](const std::string& name) {
            const auto it = reporter.faults.find(name);
            return it == reporter.faults.end() ? -1.0 : it->second;
        };
        if (faults("graph/" + graph.name()) < 0)
            continue;
        std::printf("%-48s %10.1f %10.1f %8s %10.1f\n", graph.name().c_str(), faults("graph/" + graph.name()),
                    faults("graph_native/" + graph.name()), "", faults("graph_muparser/" + graph.name()));
    }
    return 0;
}
