#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Where the interpreter, the kernel script and the kernel's private
// Matplotlib folder are.
namespace kx57::PythonDiscovery {

// What discovery looks at, so that tests can supply their own world.
struct Context {
    std::function<std::optional<std::string>(const char*)> environment; // getenv
    std::filesystem::path home;
    std::filesystem::path currentFolder;
    std::filesystem::path executableFolder;
    std::function<bool(const std::filesystem::path&)> isExecutableFile;

    static Context current(); // this process
};

constexpr const char* fallbackInterpreter = "/usr/bin/python3";

// The candidates in the order they are tried (without KX57_PYTHON).
std::vector<std::filesystem::path> candidates(const Context& context);

// KX57_PYTHON when set and not empty (unchecked), else the first executable
// candidate, else the fallback.
std::string interpreter(const Context& context);

// A regular file that this user may execute.
bool isExecutableCandidate(const std::filesystem::path& path);

// The folder holding this program's executable.
std::filesystem::path executableFolder();

// kernel.py beside the executable, then in ../share/kx57; none when neither
// is a regular file.
std::optional<std::filesystem::path> kernelScript(const std::filesystem::path& executableFolder);

// A folder only this user can use (mode 0700, owned by the user, not a
// symbolic link) for Matplotlib's settings and cache, created when missing:
// under $XDG_RUNTIME_DIR, else under $XDG_CACHE_HOME (default ~/.cache).
// None when no such folder can be had.
std::optional<std::filesystem::path> privateMatplotlibFolder(const Context& context);

} // namespace kx57::PythonDiscovery
