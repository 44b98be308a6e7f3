/*
 * Finds the Python interpreter, the kernel script and a private Matplotlib folder by trying places
 * in a fixed order and taking the first that passes a check. The interpreter and Matplotlib
 * searches read their surroundings from a Context, which Context::current() fills from the
 * process, while the script search needs only the executable's folder. Failed probes move the
 * search on instead of throwing; the interpreter search ends in a fixed path, the other two in an
 * empty optional.
 */
#include "bridge/PythonDiscovery.h"

#include "base/UserFolders.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace kx57::PythonDiscovery {

namespace fs = std::filesystem;

namespace {

// An empty variable counts as unset, and so does a Context without an environment function, since
// calling an empty std::function would throw.
std::optional<std::string> nonEmpty(const Context& context, const char* name)
{
    if (!context.environment)
        return std::nullopt;
    std::optional<std::string> value = context.environment(name);
    if (value && value->empty())
        return std::nullopt;
    return value;
}

} // namespace

bool isExecutableCandidate(const fs::path& path)
{
    // stat follows symbolic links, so the linked python of a virtual environment passes. The
    // regular-file test is needed because X_OK also succeeds for folders that can be searched.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

namespace {

// Creates `folder` (mode 0700) when missing and checks that it is a real
// folder of this user that nobody else can enter; a folder of ours with looser
// permissions is tightened.
bool usablePrivateFolder(const fs::path& folder)
{
    std::error_code ignored;
    // An error here can be ignored because the mkdir below then fails too. Only the last folder
    // gets mode 0700; missing parents get the default permissions.
    fs::create_directories(folder.parent_path(), ignored);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    // lstat does not follow links, so a symbolic link at this path fails the folder test even if
    // it leads to a suitable folder. This check also covers whatever was there when mkdir reported
    // EEXIST.
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    // The mask picks out the group and other bits: 0755 leaves 0055 and is tightened, 0700 leaves
    // 0 and needs no chmod.
    if ((info.st_mode & 0077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        return false;
    return true;
}

} // namespace

Context Context::current()
{
    Context context;
    context.environment = [](const char* name) -> std::optional<std::string> {
        if (const char* value = std::getenv(name))
            return std::string(value);
        return std::nullopt;
    };
    context.home = UserFolders::home();
    std::error_code error;
    context.currentFolder = fs::current_path(error);
    context.executableFolder = PythonDiscovery::executableFolder();
    context.isExecutableFile = PythonDiscovery::isExecutableCandidate;
    return context;
}

std::vector<fs::path> candidates(const Context& context)
{
    std::vector<fs::path> found;
    // No home and no usable XDG_DATA_HOME: no place that follows the current folder.
    if (const fs::path dataHome = UserFolders::dataHome(nonEmpty(context, "XDG_DATA_HOME"), context.home); !dataHome.empty())
        found.push_back(dataHome / "KX57/venv/bin/python");
    // Going up two levels finds the environment of a source tree from its build output: an
    // executable in /work/build/app gives /work/.venv/bin/python.
    for (fs::path other : {context.currentFolder / ".venv/bin/python",
                           context.executableFolder.parent_path().parent_path() / ".venv/bin/python",
                           fs::path("/opt/homebrew/bin/python3"), fs::path("/usr/local/bin/python3"),
                           fs::path(fallbackInterpreter)})
        found.push_back(std::move(other));
    return found;
}

std::string interpreter(const Context& context)
{
    if (std::optional<std::string> chosen = nonEmpty(context, "KX57_PYTHON"))
        return *chosen;
    for (const fs::path& candidate : candidates(context))
        if (context.isExecutableFile && context.isExecutableFile(candidate))
            return candidate.string();
    // Reached when no candidate passed, so the caller still gets a path, and a missing interpreter
    // shows up at launch.
    return fallbackInterpreter;
}

fs::path executableFolder()
{
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : self.parent_path();
}

std::optional<fs::path> kernelScript(const fs::path& executableFolder)
{
    for (const fs::path& candidate : {executableFolder / "kernel.py", executableFolder / "../share/kx57/kernel.py"}) {
        std::error_code error;
        // The error_code overload reports an unreadable place as not a regular file, so the search
        // simply goes on.
        if (fs::is_regular_file(candidate, error))
            return candidate.lexically_normal();
    }
    return std::nullopt;
}

std::optional<fs::path> privateMatplotlibFolder(const Context& context)
{
    std::vector<fs::path> places;
    if (auto runtime = UserFolders::xdgFolder(nonEmpty(context, "XDG_RUNTIME_DIR")))
        places.push_back(*runtime / "kx57-matplotlib");
    // ~/.cache stands in only when XDG_CACHE_HOME yields no folder. If it yields one that fails
    // the check below, ~/.cache is not tried.
    if (auto cache = UserFolders::xdgFolder(nonEmpty(context, "XDG_CACHE_HOME")))
        places.push_back(*cache / "kx57-matplotlib");
    else if (!context.home.empty())
        places.push_back(context.home / ".cache/kx57-matplotlib");
    for (const fs::path& place : places)
        if (usablePrivateFolder(place))
            return place;
    return std::nullopt;
}

} // namespace kx57::PythonDiscovery
