#include "app/model/Persistence.h"

#include "base/Files.h"
#include "base/Uuid.h"
#include "core/workspace/BoundedFile.h"
#include "core/workspace/WorkspaceStore.h"

#include <exception>
#include <functional>
#include <string_view>
#include <system_error>

#include <sys/stat.h>

namespace kx57 {

namespace {

constexpr std::string_view unreadableCopied =
    "The saved workspace could not be read. A fresh workspace is open. The original was preserved at ";
constexpr std::string_view unreadableBlocked =
    "The saved workspace could not be read. Automatic saving is disabled to preserve your original file.";
constexpr std::string_view noDataFolder =
    "No folder for application data was found. Automatic saving is disabled.";
constexpr std::string_view readOnlyFile =
    " is read-only. Make the file writable so that KX57 can save your changes.";

// A user who took the write bit off the file meant it: replacing the file
// beside it would keep the mode and void the protection.
void refuseReadOnly(const std::filesystem::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0)
        throw FileError("\"" + path.filename().string() + "\"" + std::string(readOnlyFile));
}

} // namespace

Persistence::Persistence(Outlet out, bool persist, const std::filesystem::path& dataFolder)
    : out_(out), enabled_(persist)
{
    if (!dataFolder.empty())
        workspacePath_ = dataFolder / "KX57" / "workspace.json";
}

std::optional<WorkspaceSnapshot> Persistence::load(std::optional<std::string>& notice)
{
    if (!enabled_)
        return std::nullopt;
    if (workspacePath_.empty()) {
        blocked_ = true;
        notice = std::string(noDataFolder);
        return std::nullopt;
    }
    // What a save killed midway left behind; the file itself is old or new.
    Files::removeStaleTemporaries(workspacePath_);
    std::error_code ec;
    if (!std::filesystem::exists(workspacePath_, ec))
        return std::nullopt;
    try {
        const std::string bytes = BoundedFile::read(workspacePath_, WorkspaceStore::maximumBytes, WorkspaceStore::sizeMessage);
        WorkspaceSnapshot snapshot = WorkspaceStore::decode(bytes);
        // What was read is on disk already: an untouched window writes nothing.
        lastWritten_ = stamp(bytes);
        return snapshot;
    } catch (const std::exception&) {
        auto copy = workspacePath_.parent_path() / ("workspace-unreadable-" + Uuid::random().string() + ".json");
        std::error_code copyError;
        if (std::filesystem::copy_file(workspacePath_, copy, copyError) && !copyError) {
            notice = std::string(unreadableCopied) + copy.string() + ".";
        } else {
            // A copy cut short (a full disk) preserves nothing; the original stays.
            if (copyError != std::errc::file_exists)
                std::filesystem::remove(copy, ec);
            blocked_ = true;
            notice = std::string(unreadableBlocked);
        }
        return std::nullopt;
    }
}

Persistence::Stamp Persistence::stamp(std::string_view bytes)
{
    return {bytes.size(), std::hash<std::string_view>{}(bytes)};
}

void Persistence::write(const WorkspaceSnapshot& snapshot)
{
    const std::string bytes = WorkspaceStore::encode(snapshot);
    // An instance that changed nothing leaves the file to whoever changed it.
    const Stamp written = stamp(bytes);
    if (written == lastWritten_)
        return;
    refuseReadOnly(workspacePath_);
    WorkspaceStore::write(bytes, workspacePath_);
    lastWritten_ = written;
    out_.publish(savedAt_, Date::now());
}

} // namespace kx57
