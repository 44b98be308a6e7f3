// An atomic save of a large workspace over the previous one, alternating two
// contents. With KX57_SAVE_FOLDER set it saves into <folder>/KX57/workspace.json
// and leaves the file there, so that a script can kill it mid-save and start
// the application on what is left.
#include "core/workspace/NotebookStore.h"
#include "core/workspace/WorkspaceStore.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

using namespace kx57;
namespace fs = std::filesystem;

WorkspaceSnapshot largeSnapshot(std::string expression)
{
    WorkspaceSnapshot s;
    s.expression = std::move(expression);
    s.variables = {{"Ans", 0}};
    s.window = GraphWindow{-10, 10, -10, 10};
    // About 12 MB of notebook source, what a workspace holds at most.
    for (int i = 0; i < 48; ++i)
        s.cells.push_back(NotebookCell{Uuid::random(), std::string(NotebookStore::maximumSourceBytes, 'a' + i % 26), {}, {}, 1.0});
    s.programs.emplace();
    return s;
}

void BM_SaveLargeWorkspace(benchmark::State& state)
{
    const char* given = std::getenv("KX57_SAVE_FOLDER");
    const fs::path folder = given ? fs::path(given) : fs::temp_directory_path() / ("kx57-bench-saving-" + std::to_string(::getpid()));
    const fs::path file = folder / "KX57" / "workspace.json";
    const WorkspaceSnapshot versions[] = {largeSnapshot("1"), largeSnapshot("2")};
    std::size_t n = 0;
    for (auto _ : state)
        WorkspaceStore::save(versions[n++ % 2], file);
    state.counters["file_MB"] = static_cast<double>(fs::file_size(file)) / 1'048'576;
    if (!given)
        fs::remove_all(folder);
}

} // namespace

BENCHMARK(BM_SaveLargeWorkspace)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
