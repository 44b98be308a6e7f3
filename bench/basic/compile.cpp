/*
 * Times TIBasicCompiler::compile on a program of mixed statements, on one very long line and on
 * input that it refuses. Each benchmark builds its source before the timed loop, so that only
 * compiling is measured. The first two also report bytes per second, taken from the real length of
 * the source.
 */
#include "base/Uuid.h"
#include "core/basic/TIBasicCompiler.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace kx57;

namespace {

// A program of about `bytes` bytes mixing every common statement form, with
// balanced blocks and unique labels.
std::string mixedProgram(std::size_t bytes)
{
    std::string source;
    int block = 0;
    while (true) {
        const std::string n = std::to_string(block);
        // Block 0 gets "AA" and block 27 "BB". The 676 pairs do not run out at 64 KB, as each part
        // is longer than 100 bytes.
        const char label[] = {static_cast<char>('A' + block % 26), static_cast<char>('A' + block / 26 % 26), 0};
        std::string part = "Lbl ";
        part += label;
        part += "\nFor(I,1," + n + ")\n"
                  "Disp \"VALUE\",I,I²+3\n"
                  "If I>5:Then\n"
                  "(I+√(I))/(2A)→X\n"
                  "Else\n"
                  "Output(1,2,\"θ→ TEXT:" + n + "\")\n"
                  "End\n"
                  "While X<" + n + ":X+1->X:End\n"
                  "End\n"
                  "Input \"N?\",N:Prompt A,B\n"
                  "Menu(\"M\",\"ONE\",A,\"TWO\",B)\n";
        // Only whole parts are added, so the blocks stay balanced and the result never exceeds
        // `bytes`.
        if (source.size() + part.size() > bytes)
            break;
        source += part;
        ++block;
    }
    return source;
}

void compileMixed(benchmark::State& state)
{
    const TIBasicProgram program{Uuid::random(), "BENCH", mixedProgram(static_cast<std::size_t>(state.range(0)))};
    std::size_t instructions = 0;
    for (auto _ : state) {
        auto compiled = TIBasicCompiler::compile(program);
        instructions = compiled.instructions.size();
        benchmark::DoNotOptimize(compiled);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * program.source.size()));
    state.counters["instructions"] = static_cast<double>(instructions);
}
BENCHMARK(compileMixed)->RangeMultiplier(2)->Range(8 << 10, 64 << 10)->Unit(benchmark::kMicrosecond);

// One 64 KB line of short statements: cutting at ":" must stay linear.
void compileLongLine(benchmark::State& state)
{
    std::string source;
    // A piece takes 8 bytes, as the arrow needs three in UTF-8. The loop ends at 65528 bytes,
    // which are 8191 statements.
    while (source.size() + 9 <= 65536)
        source += "A+B→C:";
    const TIBasicProgram program{Uuid::random(), "LINE", source};
    for (auto _ : state)
        benchmark::DoNotOptimize(TIBasicCompiler::compile(program));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * program.source.size()));
}
BENCHMARK(compileLongLine)->Unit(benchmark::kMicrosecond);

// The worst refused input: 64 KB of "(" is one statement over the limit.
void refuseOpenParentheses(benchmark::State& state)
{
    const TIBasicProgram program{Uuid::random(), "PAREN", std::string(65536, '(')};
    for (auto _ : state) {
        try {
            // The refusal arrives as an exception, so the time includes throwing and catching it.
            TIBasicCompiler::compile(program);
        } catch (const std::exception& error) {
            benchmark::DoNotOptimize(error.what());
        }
    }
}
BENCHMARK(refuseOpenParentheses)->Unit(benchmark::kMicrosecond);

} // namespace
