#pragma once

#include "app/model/Publisher.h"
#include "base/Date.h"
#include "core/workspace/WorkspaceSnapshot.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kx57 {

// Where the workspace is saved and whether it may be: a workspace that could
// not be read is never overwritten, and no data folder means no saving.
class Persistence {
public:
    // The workspace lives in <data folder>/KX57/workspace.json.
    Persistence(Outlet out, bool persist, const std::filesystem::path& dataFolder);

    const std::filesystem::path& workspacePath() const { return workspacePath_; }
    bool enabled() const { return enabled_; }
    bool blocked() const { return blocked_; }
    bool writable() const { return enabled_ && !blocked_; }
    // Nothing is written again in this process.
    void block() { blocked_ = true; }
    const std::optional<Date>& savedAt() const { return savedAt_; }

    // The saved workspace, when there is one to restore; `notice` tells the user
    // what went wrong with it. Before anyone listens.
    std::optional<WorkspaceSnapshot> load(std::optional<std::string>& notice);
    // Writes the workspace atomically unless its bytes equal what was loaded
    // or last written; throws on failure. A file its owner made read-only is
    // never replaced.
    void write(const WorkspaceSnapshot& snapshot);

private:
    Outlet out_;
    std::filesystem::path workspacePath_;
    bool enabled_ = false;
    bool blocked_ = false;
    std::optional<Date> savedAt_;
    // The file's bytes as they are known to be, by length and hash: keeping
    // the bytes themselves would hold a second copy of a large workspace.
    struct Stamp {
        std::size_t size = 0;
        std::size_t hash = 0;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp stamp(std::string_view bytes);
    std::optional<Stamp> lastWritten_;
};

} // namespace kx57
