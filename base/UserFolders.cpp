/*
 * Finds the user's home and data folders from the environment, with the password database as
 * fallback for the home. The dataHome that takes arguments holds the rule and reads no environment
 * itself; the one without arguments feeds it this process's values.
 */
#include "base/UserFolders.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace kx57::UserFolders {

std::filesystem::path home()
{
    // An empty HOME counts as unset. A relative one is returned as it is; dataHome refuses it.
    if (const char* value = std::getenv("HOME"); value && *value)
        return value;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return {};
}

std::optional<std::filesystem::path> xdgFolder(const std::optional<std::string>& value)
{
    if (!value || value->empty())
        return std::nullopt;
    std::filesystem::path folder(*value);
    if (!folder.is_absolute())
        return std::nullopt;
    return folder;
}

std::filesystem::path dataHome(const std::optional<std::string>& xdgDataHome, const std::filesystem::path& home)
{
    if (auto folder = xdgFolder(xdgDataHome))
        return *folder;
    // Without a home there is no place for data: a relative one would follow
    // the current folder.
    if (home.empty() || !home.is_absolute())
        return {};
    return home / ".local/share";
}

std::filesystem::path dataHome()
{
    const char* value = std::getenv("XDG_DATA_HOME");
    // A std::string must not be built from a null pointer, so an unset variable becomes nullopt
    // first.
    return dataHome(value ? std::optional<std::string>(value) : std::nullopt, home());
}

} // namespace kx57::UserFolders
