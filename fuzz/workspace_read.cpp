// Feeds arbitrary bytes to the workspace and notebook decoders. Every input
// must either decode or fail with one of the system's own errors; whatever
// decodes must encode again and read back to the same bytes. Reading the text
// where it lies must give what reading the library's tree of it gives: the
// same records or the same error text.
#include "base/Error.h"
#include "base/Json.h"
#include "core/workspace/NotebookStore.h"
#include "core/workspace/WorkspaceJson.h"
#include "core/workspace/WorkspaceStore.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using kx57::fuzz::check;

// The records' encoding, or the error text.
template <class Read>
std::string outcome(Read read)
{
    try {
        return "read " + read();
    } catch (const kx57::Error& error) {
        return std::string("error ") + error.what();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kx57;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const std::string snapshot = outcome([&] { return WorkspaceStore::compactEncoding(WorkspaceStore::decode(bytes)); });
    check(snapshot == outcome([&] {
              auto s = WorkspaceJson::fromJson<WorkspaceSnapshot>(Json::parse(bytes));
              WorkspaceStore::validate(s);
              return WorkspaceStore::compactEncoding(s);
          }));
    if (snapshot.starts_with("read ")) {
        const std::string encoded = snapshot.substr(5);
        check(WorkspaceStore::compactEncoding(WorkspaceStore::decode(encoded)) == encoded);
    }

    const std::string cells = outcome([&] { return NotebookStore::encode(NotebookStore::decode(bytes)); });
    check(cells == outcome([&] {
              auto c = WorkspaceJson::fromJson<std::vector<NotebookCell>>(Json::parse(bytes), Json::Path("cells"));
              NotebookStore::validate(c);
              return NotebookStore::encode(c);
          }));
    if (cells.starts_with("read ")) {
        const std::string encoded = cells.substr(5);
        check(NotebookStore::encode(NotebookStore::decode(encoded)) == encoded);
    }
    return 0;
}
