#include "bridge/PythonSession.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <future>
#include <iterator>
#include <string>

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

// Bytes the system could still hand out, from /proc/meminfo.
long long availableMemory()
{
    std::ifstream meminfo("/proc/meminfo");
    std::string name;
    long long kilobytes = 0;
    std::string unit;
    while (meminfo >> name >> kilobytes >> unit)
        if (name == "MemAvailable:")
            return kilobytes * 1024;
    return 0;
}

struct LargeValue {
    const char* name;
    const char* code;
    long long bytes; // what the value takes in the kernel, about
};

const LargeValue largeValues[] = {
    {"nothing", "pass", 0},
    {"bytearray 1 GiB", "big = bytearray(1 << 30)", 1LL << 30},
    {"bytes 512 MiB", "big = bytes(1 << 29)", 1LL << 29},
    {"str 512 MiB", "big = 'x' * (1 << 29)", 1LL << 29},
    {"numpy 1 GiB", "import numpy\nbig = numpy.zeros(1 << 27)", 1LL << 30},
    {"dict of 2M", "big = {str(i): i for i in range(2_000_000)}", 300LL << 20},
    {"set of 2M", "big = set(range(2_000_000))", 200LL << 20},
    {"nested lists", "big = [[[[[[list(range(100))] * 50] * 50] * 50] * 50] * 50]", 1LL << 20},
    // A __repr__ that blocks in C code for about 7 s (the iterations are
    // measured on this machine first): the timer cannot stop it.
    {"repr blocking 7 s in C",
     "import hashlib, time\n"
     "_t = time.perf_counter()\n"
     "hashlib.pbkdf2_hmac('sha256', b'k', b's', 100_000)\n"
     "_n = int(100_000 * 7 / (time.perf_counter() - _t))\n"
     "class Blocking:\n"
     "    def __repr__(self):\n"
     "        hashlib.pbkdf2_hmac('sha256', b'k', b's', _n)\n"
     "        return 'done'\n"
     "big = Blocking()",
     0},
    {"list subclass of 600 MB bytes", "class Big(list): pass\nbig = Big([bytes(600 << 20)])", 600LL << 20},
};

// A trivial cell after a cell that left a large value in the namespace: the
// variable list of every reply must not cost as much as the value.
void trivialCellAfterLargeValue(benchmark::State& state)
{
    const LargeValue& value = largeValues[state.range(0)];
    state.SetLabel(value.name);
    // Room for the value, a copy of it and the rest of the machine's work.
    if (availableMemory() < 2 * value.bytes + (2LL << 30)) {
        state.SkipWithError("not enough free memory for the value");
        return;
    }
    PythonSession session(interpreter);
    if (!std::holds_alternative<kx57::PythonResult>(runAndWait(session, value.code))) {
        state.SkipWithError("the cell that makes the value failed");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(runAndWait(session, "pass"));
}
BENCHMARK(trivialCellAfterLargeValue)
    ->DenseRange(0, std::size(largeValues) - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
