/*
 * Checks how the Python interpreter, the kernel script and a private Matplotlib folder are chosen.
 * The environment, the standard folders and the test for executables are handed in through a
 * Context, so the first tests describe an invented machine and need no files. The later ones work
 * in a real temporary folder, because file kinds, permissions and links matter there; that folder
 * is created for each test and removed afterwards.
 */
#include "bridge/PythonDiscovery.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace kx57 {
namespace {

namespace fs = std::filesystem;
using PythonDiscovery::Context;

// Builds the invented machine. Both lambdas capture their containers by value, since they are
// called after this function's parameters are gone.
Context world(std::map<std::string, std::string> environment, std::set<std::string> executables)
{
    Context context;
    context.environment = [environment](const char* name) -> std::optional<std::string> {
        auto found = environment.find(name);
        // A variable set to an empty string is returned as such and not as missing; the case with
        // an empty KX57_PYTHON depends on the difference.
        return found == environment.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
    context.home = "/home/u";
    context.currentFolder = "/work/project";
    // Two levels below /opt/kx57/build, which is why the expected candidates include
    // /opt/kx57/build/.venv.
    context.executableFolder = "/opt/kx57/build/release/bin";
    context.isExecutableFile = [executables](const fs::path& path) { return executables.count(path.string()) > 0; };
    return context;
}

TEST(PythonDiscovery, CandidatesInOrder)
{
    // Nothing is executable in this world and yet six paths come back: candidates() only lists,
    // and choosing is left to interpreter().
    EXPECT_EQ(PythonDiscovery::candidates(world({}, {})),
              (std::vector<fs::path>{"/home/u/.local/share/KX57/venv/bin/python", "/work/project/.venv/bin/python",
                                     "/opt/kx57/build/.venv/bin/python", "/opt/homebrew/bin/python3",
                                     "/usr/local/bin/python3", "/usr/bin/python3"}));
    EXPECT_EQ(PythonDiscovery::candidates(world({{"XDG_DATA_HOME", "/data"}}, {})).front(),
              "/data/KX57/venv/bin/python");
    // A relative XDG_DATA_HOME is ignored, as the XDG rules ask.
    EXPECT_EQ(PythonDiscovery::candidates(world({{"XDG_DATA_HOME", "data"}}, {})).front(),
              "/home/u/.local/share/KX57/venv/bin/python");
}

TEST(PythonDiscovery, ChoosesTheInterpreter)
{
    const std::set<std::string> all = {"/home/u/.local/share/KX57/venv/bin/python", "/work/project/.venv/bin/python",
                                       "/usr/local/bin/python3", "/usr/bin/python3"};
    struct Case {
        std::map<std::string, std::string> environment;
        std::set<std::string> executables;
        std::string expected;
    };
    // KX57_PYTHON wins even when it names nothing executable, but an empty value counts as unset.
    // The following cases take away the current winner so that the next candidate shows. With no
    // executable at all the answer is still /usr/bin/python3, so the caller gets a path that may
    // fail to start.
    const std::vector<Case> cases = {
        {{{"KX57_PYTHON", "/nowhere/python"}}, all, "/nowhere/python"}, // unchecked
        {{{"KX57_PYTHON", ""}}, all, "/home/u/.local/share/KX57/venv/bin/python"},
        {{}, all, "/home/u/.local/share/KX57/venv/bin/python"},
        {{}, {"/work/project/.venv/bin/python", "/usr/bin/python3"}, "/work/project/.venv/bin/python"},
        {{}, {"/opt/kx57/build/.venv/bin/python", "/usr/bin/python3"}, "/opt/kx57/build/.venv/bin/python"},
        {{}, {"/usr/local/bin/python3", "/usr/bin/python3"}, "/usr/local/bin/python3"},
        {{}, {}, "/usr/bin/python3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PythonDiscovery::interpreter(world(c.environment, c.executables)), c.expected);
}

class TemporaryFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and
        // `pattern` holds the real name afterwards.
        std::string pattern = (fs::temp_directory_path() / "kx57-bridge-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }
    static void touch(const fs::path& path, fs::perms perms)
    {
        fs::create_directories(path.parent_path());
        // The unnamed stream is closed at the end of this statement, before the permissions
        // change. Set first, a mode such as owner_read would keep an ordinary user from opening
        // the file for writing.
        std::ofstream(path) << "#!/bin/sh\n";
        fs::permissions(path, perms);
    }
    fs::path root;
};

using PythonDiscoveryFiles = TemporaryFolder;

TEST_F(PythonDiscoveryFiles, ExecutableCheckSkipsPlainFilesAndFolders)
{
    touch(root / "runs", fs::perms::owner_all);
    touch(root / "plain", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(root / "folder");
    EXPECT_FALSE(PythonDiscovery::isExecutableCandidate(root / "plain"));
    EXPECT_TRUE(PythonDiscovery::isExecutableCandidate(root / "runs"));
    // Folders usually carry execute bits too, so looking at the bits alone would accept this one.
    EXPECT_FALSE(PythonDiscovery::isExecutableCandidate(root / "folder"));
    EXPECT_FALSE(PythonDiscovery::isExecutableCandidate(root / "missing"));
}

TEST_F(PythonDiscoveryFiles, KernelScriptBesideTheExecutableWins)
{
    const fs::path bin = root / "bin";
    fs::create_directories(bin);
    EXPECT_EQ(PythonDiscovery::kernelScript(bin), std::nullopt);
    touch(root / "share/kx57/kernel.py", fs::perms::owner_read);
    // Paths compare by their text, so the result must be free of ".." even though the script is
    // found by going up from `bin`.
    EXPECT_EQ(PythonDiscovery::kernelScript(bin), root / "share/kx57/kernel.py");
    touch(bin / "kernel.py", fs::perms::owner_read);
    EXPECT_EQ(PythonDiscovery::kernelScript(bin), bin / "kernel.py");
    // A folder of that name is no script.
    fs::remove(bin / "kernel.py");
    fs::create_directories(bin / "kernel.py");
    // The search has to move on to the shared place instead of stopping at the folder.
    EXPECT_EQ(PythonDiscovery::kernelScript(bin), root / "share/kx57/kernel.py");
}

mode_t modeOf(const fs::path& path)
{
    struct stat info {};
    // lstat reports on a symbolic link itself and not on its target. The mask below keeps the
    // permission bits together with setuid, setgid and sticky.
    EXPECT_EQ(::lstat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

TEST_F(PythonDiscoveryFiles, MatplotlibFolderIsPrivate)
{
    const fs::path runtime = root / "runtime";
    fs::create_directories(runtime);
    auto folder = PythonDiscovery::privateMatplotlibFolder(world({{"XDG_RUNTIME_DIR", runtime.string()}}, {}));
    // An ASSERT, because the optional is dereferenced right after and must not be empty.
    ASSERT_EQ(folder, runtime / "kx57-matplotlib");
    EXPECT_EQ(modeOf(*folder), 0700u);

    // Ours but opened up: tightened again.
    fs::permissions(*folder, fs::perms::all);
    EXPECT_EQ(PythonDiscovery::privateMatplotlibFolder(world({{"XDG_RUNTIME_DIR", runtime.string()}}, {})), folder);
    EXPECT_EQ(modeOf(*folder), 0700u);

    // A symbolic link planted in its place is not followed: the cache folder is used.
    fs::remove(*folder);
    // The link's target is a folder this same user owns, so a check of the target's owner alone
    // would let it through.
    fs::create_directories(root / "elsewhere");
    fs::create_directory_symlink(root / "elsewhere", *folder);
    auto fallback = PythonDiscovery::privateMatplotlibFolder(
        world({{"XDG_RUNTIME_DIR", runtime.string()}, {"XDG_CACHE_HOME", (root / "cache").string()}}, {}));
    // Nothing has created "cache" before, so the function has to make the missing parent as well
    // as the folder itself.
    EXPECT_EQ(fallback, root / "cache/kx57-matplotlib");
    EXPECT_EQ(modeOf(root / "cache/kx57-matplotlib"), 0700u);

    Context homeOnly = world({}, {});
    // Home is moved into the temporary folder because the function creates the folder it returns.
    // With neither XDG variable set, the path falls back to .cache below home.
    homeOnly.home = root / "home";
    EXPECT_EQ(PythonDiscovery::privateMatplotlibFolder(homeOnly), root / "home/.cache/kx57-matplotlib");
}

} // namespace
} // namespace kx57
