// Feeds arbitrary bytes to the workspace and notebook decoders. Every input
// must either decode or fail with one of the system's own errors; whatever
// decodes must encode again and read back to the same bytes.
#include "base/Error.h"
#include "core/workspace/NotebookStore.h"
#include "core/workspace/WorkspaceStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const auto snapshot = kx57::WorkspaceStore::decode(bytes);
        const std::string encoded = kx57::WorkspaceStore::compactEncoding(snapshot);
        if (kx57::WorkspaceStore::compactEncoding(kx57::WorkspaceStore::decode(encoded)) != encoded)
            std::abort();
    } catch (const kx57::Error&) {
    }
    try {
        const auto cells = kx57::NotebookStore::decode(bytes);
        const std::string encoded = kx57::NotebookStore::encode(cells);
        if (kx57::NotebookStore::encode(kx57::NotebookStore::decode(encoded)) != encoded)
            std::abort();
    } catch (const kx57::Error&) {
    }
    return 0;
}
