// One workspace operation per process, for timing a first load as the user
// meets it (cold allocator, fresh pages) against other programs run the same
// way:
//   bench_workspace_load make FILE         writes the near-limit workspace
//   bench_workspace_load load FILE         loads it once
//   bench_workspace_load copy FILE DEST    the floor: read FILE, write DEST atomically
//   bench_workspace_load describe FILE...  what each file reads as, as a workspace
//                                          and as a notebook, one line each, to
//                                          compare two builds
// `load` and `copy` print the peak resident set of the process on stderr.
#include "base/Error.h"
#include "base/Files.h"
#include "bench/workspace/NearLimitSnapshot.h"
#include "core/workspace/NotebookStore.h"
#include "core/workspace/WorkspaceStore.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <typeinfo>

namespace {

using namespace kx57;

void printPeak()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::fprintf(stderr, "peak resident set: %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024);
}

std::uint64_t fnv1a(std::string_view bytes)
{
    std::uint64_t h = 1469598103934665603ull;
    for (const unsigned char c : bytes)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

// The records' compact encoding stands for them: it is a pure function of
// every field.
template <class Read>
void describe(const char* what, Read read)
{
    try {
        const std::string encoding = read();
        std::printf("  %s: read, %zu bytes, %016llx\n", what, encoding.size(), static_cast<unsigned long long>(fnv1a(encoding)));
    } catch (const Error& error) {
        std::printf("  %s: %s: %s\n", what, typeid(error).name(), error.what());
    }
}

int usage()
{
    std::fprintf(stderr, "usage: bench_workspace_load make|load|copy|describe FILE [DEST|FILE...]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    const std::string_view mode = argv[1];
    try {
        if (mode == "make") {
            WorkspaceStore::save(bench::nearLimitSnapshot(), argv[2]);
        } else if (mode == "load") {
            const WorkspaceSnapshot s = WorkspaceStore::load(argv[2]);
            std::size_t plotBytes = 0;
            for (const auto& cell : s.cells)
                for (const auto& plot : cell.plots)
                    plotBytes += plot.size();
            printPeak();
            std::printf("%zu history entries, %zu cells, %zu plot bytes\n", s.history.size(), s.cells.size(), plotBytes);
        } else if (mode == "copy" && argc == 4) {
            const auto read = Files::readBounded(argv[2], WorkspaceStore::maximumBytes);
            Files::writeAtomically(argv[3], read.bytes);
            printPeak();
        } else if (mode == "describe") {
            for (int i = 2; i < argc; ++i) {
                std::printf("%s\n", argv[i]);
                describe("workspace", [&] { return WorkspaceStore::compactEncoding(WorkspaceStore::load(argv[i])); });
                describe("notebook", [&] { return NotebookStore::encode(NotebookStore::load(argv[i])); });
            }
        } else {
            return usage();
        }
    } catch (const Error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
