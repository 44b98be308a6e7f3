#pragma once

#include <filesystem>
#include <optional>
#include <string>

// The user's own folders, by the XDG base-directory rule: a folder named in
// the environment counts only when its path is absolute; a relative or empty
// value is ignored, as if unset.
namespace kx57::UserFolders {

// $HOME, else the password database's entry; empty when neither is known.
std::filesystem::path home();

// The value of an XDG folder variable when it names an absolute path.
std::optional<std::filesystem::path> xdgFolder(const std::optional<std::string>& value);

// $XDG_DATA_HOME by that rule, else <home>/.local/share; empty when neither
// is known.
std::filesystem::path dataHome(const std::optional<std::string>& xdgDataHome, const std::filesystem::path& home);

// The same for this process's environment.
std::filesystem::path dataHome();

} // namespace kx57::UserFolders
