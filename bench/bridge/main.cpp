#include "bridge/PythonSession.h"

#include <benchmark/benchmark.h>

#include <future>

namespace {

using kx57::PythonSession;

PythonSession::Outcome runAndWait(PythonSession& session, const std::string& code)
{
    std::promise<PythonSession::Outcome> promise;
    auto future = promise.get_future();
    session.run(code, {{"A", 1}, {"Ans", 2}}, 30, [&](PythonSession::Outcome outcome) { promise.set_value(std::move(outcome)); });
    return future.get();
}

const std::string interpreter = "/usr/bin/python3";

// One trivial cell through a running kernel: request, execution, reply,
// decoding and the hand-over from the worker thread.
void warmRoundTrip(benchmark::State& state)
{
    PythonSession session(interpreter);
    if (!std::holds_alternative<kx57::PythonResult>(runAndWait(session, "pass"))) {
        state.SkipWithError("the kernel did not start");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(runAndWait(session, "pass"));
}
BENCHMARK(warmRoundTrip)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The first run of a new session: interpreter start, kernel set-up and one
// cell, then the kernel's teardown outside the timing.
void coldFirstRun(benchmark::State& state)
{
    for (auto _ : state) {
        auto session = std::make_unique<PythonSession>(interpreter);
        benchmark::DoNotOptimize(runAndWait(*session, "pass"));
        state.PauseTiming();
        session.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(coldFirstRun)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
