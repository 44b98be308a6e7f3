#pragma once

#include "app/model/Publisher.h"
#include "base/Date.h"
#include "core/workspace/WorkspaceSnapshot.h"

#include <filesystem>
#include <optional>
#include <string>

namespace kx57 {

// Where the workspace is saved and whether it may be: a workspace that could
// not be read is never overwritten, and no data folder means no saving.
class Persistence {
public:
    // The workspace lives in <data folder>/KX57/workspace.json.
    Persistence(Publisher& out, bool persist, const std::filesystem::path& dataFolder);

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
    // What is in memory now matches the file: a later write of the same
    // content is skipped.
    void markSaved(const WorkspaceSnapshot& snapshot);
    // Writes the workspace atomically unless it equals what was loaded or
    // last written; throws on failure. A file its owner made read-only is
    // never replaced.
    void write(const WorkspaceSnapshot& snapshot);

private:
    Publisher& out_;
    std::filesystem::path workspacePath_;
    bool enabled_ = false;
    bool blocked_ = false;
    std::optional<Date> savedAt_;
    std::optional<std::string> lastWritten_; // the file's bytes as they are known to be
};

} // namespace kx57
