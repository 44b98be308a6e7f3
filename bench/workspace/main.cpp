// Save and load of a workspace near the 16 MB file limit, against copying the
// same bytes. Peak heap is measured by counting every allocation made during
// one operation (beyond what was live when it started) and reported as a
// multiple of the file's size.
#include "base/Files.h"
#include "bench/workspace/NearLimitSnapshot.h"
#include "core/workspace/WorkspaceStore.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Both counters are constant-initialised, so allocations made by static initialisers before main
// are already counted correctly. They hold requested sizes only; the headers added below are left
// out.
std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};

// Every replaced form of operator new ends here. A request of 0 bytes still allocates the header,
// so the result is a distinct non-null pointer, as operator new must return.
void* allocate(std::size_t size)
{
    // The size is kept in front of the block so that delete can count it.
    constexpr std::size_t header = alignof(std::max_align_t);
    // With a 16-byte max_align_t, a request for 100 bytes takes 116 from malloc, and the caller
    // gets the address 16 bytes in. Using the alignment itself as the header size keeps that
    // address suitably aligned for ordinary types.
    auto* block = static_cast<unsigned char*>(std::malloc(size + header));
    if (!block)
        throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(block) = size;
    const std::size_t now = liveBytes.fetch_add(size) + size;
    std::size_t peak = peakBytes.load();
    // A failed exchange reloads `peak`, so the loop ends either when this thread has stored `now`
    // or when another thread has already recorded a value at least as high. The peak can therefore
    // only rise between resets.
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
    return block + header;
}

void release(void* pointer) noexcept
{
    // Deleting null must do nothing, and there is no header in front of a null pointer to read.
    if (!pointer)
        return;
    constexpr std::size_t header = alignof(std::max_align_t);
    auto* block = static_cast<unsigned char*>(pointer) - header;
    // The size has to be read before the block is freed, because it lives inside that block.
    liveBytes.fetch_sub(*reinterpret_cast<std::size_t*>(block));
    std::free(block);
}

} // namespace

// The scalar, array and sized forms have to be replaced together: pointers from allocate() lie
// past the start of the malloc block, so only release() can free them. The sized deletes ignore
// their argument and use the stored size. Direct malloc calls and over-aligned new bypass these
// counters.
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* pointer) noexcept { release(pointer); }
void operator delete[](void* pointer) noexcept { release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { release(pointer); }

namespace {

using namespace kx57;
namespace fs = std::filesystem;

using bench::nearLimitSnapshot;

// Members are initialised in declaration order, so `folder` must stay ahead of the two paths built
// from it. The process id in the name keeps simultaneous runs apart.
struct Files_ {
    fs::path folder = fs::temp_directory_path() / ("kx57-bench-workspace-" + std::to_string(::getpid()));
    fs::path workspace = folder / "workspace.json";
    fs::path copy = folder / "copy.json";
    Files_() { fs::create_directories(folder); }
    ~Files_() { fs::remove_all(folder); }
};

Files_& files()
{
    // Created on first use and destroyed at normal exit, which removes the folder and everything
    // the benchmarks wrote into it.
    static Files_ f;
    return f;
}

const WorkspaceSnapshot& snapshot()
{
    static const WorkspaceSnapshot s = nearLimitSnapshot();
    return s;
}

// Call this after the timing loop, when state.iterations() is final and the file exists. A peak of
// 48 MB for a 16 MB file gives peak_per_file 3.0; the byte total lets the library report
// throughput.
void reportMemory(benchmark::State& state, std::size_t peakDuringOne, std::size_t fileBytes)
{
    state.counters["file_MB"] = static_cast<double>(fileBytes) / 1'048'576;
    state.counters["peak_heap_MB"] = static_cast<double>(peakDuringOne) / 1'048'576;
    state.counters["peak_per_file"] = static_cast<double>(peakDuringOne) / static_cast<double>(fileBytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fileBytes));
}

// Resetting the peak to the current live count makes the result independent of what is already
// held, such as the shared snapshot. If 50 MB are live and the count reaches 80 MB during the
// operation, the result is 30 MB. The counters are process-wide, so allocations by other threads
// in that time are included.
template <class Operation>
std::size_t peakOf(Operation operation)
{
    const std::size_t before = liveBytes.load();
    peakBytes = before;
    operation();
    return peakBytes.load() - before;
}

void BM_Save(benchmark::State& state)
{
    // The snapshot is fetched before the loop so that building it counts towards neither the time
    // nor the peak.
    const auto& s = snapshot();
    std::size_t peak = 0;
    for (auto _ : state)
        peak = std::max(peak, peakOf([&] { WorkspaceStore::save(s, files().workspace); }));
    reportMemory(state, peak, fs::file_size(files().workspace));
}

void BM_Load(benchmark::State& state)
{
    // Saving here, outside the timed loop, lets this benchmark run alone under a filter without
    // relying on BM_Save having left a file.
    WorkspaceStore::save(snapshot(), files().workspace);
    std::size_t peak = 0;
    // The loaded workspace is a temporary that dies inside the operation, so its destruction is
    // part of the measured time and nothing accumulates from one iteration to the next.
    for (auto _ : state)
        peak = std::max(peak, peakOf([&] { benchmark::DoNotOptimize(WorkspaceStore::load(files().workspace)); }));
    reportMemory(state, peak, fs::file_size(files().workspace));
}

// The floor: read the same file and write its bytes atomically elsewhere.
void BM_CopySameBytes(benchmark::State& state)
{
    WorkspaceStore::save(snapshot(), files().workspace);
    std::size_t peak = 0;
    for (auto _ : state)
        peak = std::max(peak, peakOf([&] {
            const auto read = Files::readBounded(files().workspace, WorkspaceStore::maximumBytes);
            Files::writeAtomically(files().copy, read.bytes);
        }));
    reportMemory(state, peak, fs::file_size(files().workspace));
}

// Reading grows linearly with the number of values: a small workspace with
// an unknown member (which readers ignore) holding N empty objects, either as
// the elements of one array or as the members of one object, whose keys come
// sorted (as the writer leaves them) or shuffled.
enum class Shape { arrayElements, sortedMembers, shuffledMembers };

// Builds the text by hand and splices it into a real encoding, so the rest of the file is a valid
// workspace.
std::string manyObjects(Shape shape, std::size_t count)
{
    std::string extra = shape == Shape::arrayElements ? "[" : "{";
    // The longest member in the registered range has a seven-digit key: "k1000000":{} and its
    // comma take 14 bytes.
    extra.reserve(count * 14);
    for (std::size_t i = 0; i < count; ++i) {
        if (i)
            extra += ',';
        // Starting at `count` keeps the keys equally long, so text order equals numeric order:
        // 10,000 objects use k10000 to k19999. In the shuffled case 7919 is prime and shares no
        // factor with the powers of ten used as counts, so i * 7919 % count visits each residue
        // once and no key repeats; the first keys are k10000, k17919 and k15838.
        if (shape == Shape::sortedMembers)
            extra += "\"k" + std::to_string(count + i) + "\":"; // all of one length
        else if (shape == Shape::shuffledMembers)
            extra += "\"k" + std::to_string(count + i * 7919 % count) + "\":";
        extra += "{}";
    }
    extra += shape == Shape::arrayElements ? "]" : "}";
    WorkspaceSnapshot small;
    small.window = GraphWindow{-10, 10, -10, 10};
    const std::string rest = WorkspaceStore::compactEncoding(small);
    // substr(1) drops the opening brace of the encoding, since the new text supplies its own brace
    // followed by the extra member.
    return "{\"extra\":" + extra + "," + rest.substr(1);
}

void loadMany(benchmark::State& state, Shape shape)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    const auto file = files().folder / "many.json";
    Files::writeAtomically(file, manyObjects(shape, count));
    for (auto _ : state)
        benchmark::DoNotOptimize(WorkspaceStore::load(file));
    // Counting objects as items yields a rate per object, which stays roughly level across the
    // three sizes if loading is linear.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
    state.counters["file_MB"] = static_cast<double>(fs::file_size(file)) / 1'048'576;
}

void BM_LoadObjectsInArray(benchmark::State& state) { loadMany(state, Shape::arrayElements); }
void BM_LoadSortedMembers(benchmark::State& state) { loadMany(state, Shape::sortedMembers); }
void BM_LoadShuffledMembers(benchmark::State& state) { loadMany(state, Shape::shuffledMembers); }

void BM_CompactEncoding(benchmark::State& state)
{
    std::size_t size = 0;
    for (auto _ : state)
        size = WorkspaceStore::compactEncoding(snapshot()).size();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

} // namespace

BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopySameBytes)->Unit(benchmark::kMillisecond);
// The range expands to 10,000, 100,000 and 1,000,000 objects, each reaching loadMany() through
// state.range(0).
BENCHMARK(BM_LoadObjectsInArray)->RangeMultiplier(10)->Range(10'000, 1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSortedMembers)->RangeMultiplier(10)->Range(10'000, 1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadShuffledMembers)->RangeMultiplier(10)->Range(10'000, 1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompactEncoding)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes, hence the single division by 1024. It is the high-water
    // mark of the whole process, covering the snapshot and every benchmark that ran, unlike the
    // per-operation heap figures.
    std::printf("process peak resident set: %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024);
    return 0;
}
