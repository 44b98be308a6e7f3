/*
 * Checks saving, bounded reading and the removal of leftover temporaries on real files, using
 * POSIX modes, links, FIFOs and signals. Each test works in its own folder from freshFolder and
 * deletes it at the end. Directory listings carry much of the proof: a finished or failed save may
 * leave no extra name beside its target. The umask and the injected write failure outlive a single
 * call, so the tests that set them also reset them.
 */
#include "base/Files.h"
#include "base/Uuid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace kx57;
namespace fs = std::filesystem;

namespace {

// The process id keeps parallel runs apart. Removing the folder first matters because
// create_directories accepts an existing one, and files left by an earlier run that had the same
// id would upset the tests that count entries.
fs::path freshFolder(const std::string& name)
{
    const fs::path dir = fs::temp_directory_path() / ("kx57-files-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// A file that cannot be opened reads as an empty string rather than an error, so compare the
// result with text that is not empty.
std::string contents(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(Files, AtomicWriteReplacesAndKeepsOldOnEveryFailure)
{
    const fs::path dir = freshFolder("atomic");
    const fs::path file = dir / "w.json";
    Files::writeAtomically(file, "old");
    EXPECT_EQ(contents(file), "old");
    for (auto step : {Files::WriteStep::create, Files::WriteStep::write, Files::WriteStep::sync, Files::WriteStep::close,
                      Files::WriteStep::rename}) {
        // Each step of the save is made to fail in turn. The setting is cleared straight after the
        // attempt, so that the injected failure cannot reach the ordinary save that follows the
        // loop.
        Files::failNextWritesAt(step);
        EXPECT_THROW(Files::writeAtomically(file, "new content"), FileError);
        Files::failNextWritesAt(std::nullopt);
        EXPECT_EQ(contents(file), "old");
        // The one entry is w.json itself; a temporary that survived the failure would make it two.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "temporary left behind";
    }
    Files::writeAtomically(file, "new");
    EXPECT_EQ(contents(file), "new");
    // A parent that is a regular file cannot hold the temporary.
    EXPECT_THROW(Files::writeAtomically(file / "x", "y"), FileError);
    // A name near the system's 255-byte limit still leaves room for the temporary.
    const fs::path longName = dir / (std::string(240, 'n') + ".json");
    // The name has 245 bytes. The form built by temporaryName would add 42 more, a dot in front
    // and a dot, a 36-character id and ".tmp" behind, which makes 287 and is over the limit. The
    // temporary therefore needs a shorter name here.
    Files::writeAtomically(longName, "long");
    EXPECT_EQ(contents(longName), "long");
    fs::remove(longName);
    fs::remove_all(dir);
}

TEST(Files, BoundedReadNeverTrustsTheSize)
{
    const fs::path dir = freshFolder("bounded");
    const fs::path file = dir / "f";
    Files::writeAtomically(file, "12345");
    auto r = Files::readBounded(file, 5);
    EXPECT_EQ(r.outcome, Files::BoundedRead::Outcome::ok);
    EXPECT_EQ(r.bytes, "12345");
    EXPECT_FALSE(r.overLimit);
    // With a limit of 4 the result still carries 5 bytes, so a caller has to look at overLimit and
    // not assume that the bytes fit the limit.
    r = Files::readBounded(file, 4);
    EXPECT_TRUE(r.overLimit);
    EXPECT_EQ(r.bytes.size(), 5u);

    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Nobody writes to this FIFO, so an ordinary blocking open for reading would hang the test.
    // /dev/zero, next, never reaches an end.
    EXPECT_EQ(Files::readBounded(fifo, 10).outcome, Files::BoundedRead::Outcome::notRegularFile);
    EXPECT_EQ(Files::readBounded("/dev/zero", 10).outcome, Files::BoundedRead::Outcome::notRegularFile);
    EXPECT_EQ(Files::readBounded(dir, 10).outcome, Files::BoundedRead::Outcome::notRegularFile);
    EXPECT_EQ(Files::readBounded(dir / "missing", 10).outcome, Files::BoundedRead::Outcome::unreadable);
    fs::remove_all(dir);
}

namespace {

// Uses lstat, so a symbolic link reports its own mode and not that of its target. The mask drops
// the file type and keeps the permission, setuid, setgid and sticky bits.
unsigned modeOf(const fs::path& p)
{
    struct stat info {};
    EXPECT_EQ(::lstat(p.c_str(), &info), 0) << p;
    return info.st_mode & 07777;
}

std::vector<std::string> namesIn(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Spells out the name pattern of a temporary by hand, independently of the code under test. Each
// call draws a new id, so two calls for the same target give two different names.
std::string temporaryName(const std::string& target) { return "." + target + "." + Uuid::random().string() + ".tmp"; }

} // namespace

TEST(Files, ASaveKeepsThePermissionBitsAndANewFileGetsTheModeAsked)
{
    const fs::path dir = freshFolder("modes");
    // The umask belongs to the whole process. It is fixed at 022 so that the expected modes do not
    // depend on the caller's environment, and the old value is put back for the tests that run
    // later.
    const mode_t umaskBefore = ::umask(022);
    for (unsigned mode : {0600u, 0444u, 0640u, 0755u}) {
        const fs::path file = dir / ("m" + std::to_string(mode));
        Files::writeAtomically(file, "old");
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        // The file exists by now, so its own bits win over the mode passed in. The 0444 case also
        // shows that a read-only file can be replaced: a rename needs write permission on the
        // folder, not on the file.
        Files::writeAtomically(file, "new", Files::privateFileMode);
        EXPECT_EQ(contents(file), "new");
        EXPECT_EQ(modeOf(file), mode) << std::oct << mode;
    }
    Files::writeAtomically(dir / "private", "x", Files::privateFileMode);
    EXPECT_EQ(modeOf(dir / "private"), 0600u);
    Files::writeAtomically(dir / "shared", "x");
    EXPECT_EQ(modeOf(dir / "shared"), 0644u);
    ::umask(077);
    Files::writeAtomically(dir / "masked", "x");
    EXPECT_EQ(modeOf(dir / "masked"), 0600u) << "the umask still applies to a new file";
    ::umask(umaskBefore);
    fs::remove_all(dir);
}

TEST(Files, ALinkStaysALinkAndItsTargetIsReplacedBesideIt)
{
    const fs::path dir = freshFolder("links");
    fs::create_directories(dir / "data");
    fs::create_directories(dir / "app");
    const fs::path real = dir / "data" / "real.json";
    Files::writeAtomically(real, "old");
    // 0640 differs from privateFileMode, which the saves below pass, so the mode check fails if
    // the target's own bits are not carried over.
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    // A relative link, and a link to that link.
    fs::create_symlink("../data/real.json", dir / "app" / "w.json");
    // Relative links resolve from the folder that holds them: again.json leads to app/w.json, and
    // that to data/real.json.
    fs::create_symlink("w.json", dir / "app" / "again.json");
    for (const char* name : {"w.json", "again.json"}) {
        const std::string bytes = std::string("new through ") + name;
        Files::writeAtomically(dir / "app" / name, bytes, Files::privateFileMode);
        // Renaming a temporary onto the link's own path would turn the link into a regular file
        // and leave real.json with its old content.
        EXPECT_TRUE(fs::is_symlink(dir / "app" / name)) << name;
        EXPECT_EQ(contents(real), bytes);
        EXPECT_EQ(modeOf(real), 0640u);
    }
    EXPECT_EQ(namesIn(dir / "data"), (std::vector<std::string>{"real.json"})) << "no temporary left";
    EXPECT_EQ(namesIn(dir / "app"), (std::vector<std::string>{"again.json", "w.json"}));

    // A link that leads nowhere, or in a loop, fails and writes nothing anywhere.
    fs::create_symlink("../data/missing.json", dir / "app" / "dangling.json");
    fs::create_symlink("loop2.json", dir / "app" / "loop1.json");
    fs::create_symlink("loop1.json", dir / "app" / "loop2.json");
    const std::pair<const char*, std::string> broken[] = {
        {"dangling.json", "Could not follow the symbolic link \"dangling.json\": No such file or directory."},
        {"loop1.json", "Could not follow the symbolic link \"loop1.json\": Too many levels of symbolic links."},
    };
    for (const auto& [name, message] : broken) {
        try {
            Files::writeAtomically(dir / "app" / name, "lost?");
            ADD_FAILURE() << name << " was written";
        } catch (const FileError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
        EXPECT_TRUE(fs::is_symlink(dir / "app" / name));
    }
    EXPECT_EQ(namesIn(dir / "data"), (std::vector<std::string>{"real.json"}));
    // The five are again.json, w.json, dangling.json, loop1.json and loop2.json, so no failed save
    // left a temporary here.
    EXPECT_EQ(namesIn(dir / "app").size(), 5u);
    fs::remove_all(dir);
}

TEST(Files, OnlyTheWritersOwnStaleTemporariesAreRemoved)
{
    const fs::path dir = freshFolder("stale");
    const fs::path file = dir / "workspace.json";
    Files::writeAtomically(file, "{}");
    const std::string id = Uuid::random().string();
    std::string lower = id;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::vector<std::string> stale{temporaryName("workspace.json"), temporaryName("workspace.json")};
    // The braced id and the run of 36 letters have the length of a real id, so a check of length
    // alone would delete them.
    const std::vector<std::string> lookAlikes{
        ".workspace.json." + lower + ".tmp",           // not the writer's letter case
        ".workspace.json." + id + ".tmp.bak",          // more after the suffix
        ".workspace.json." + id + ".tm",               // another suffix
        "workspace.json." + id + ".tmp",               // no leading dot
        ".workspace.json." + id.substr(1) + ".tmp",    // a short id
        ".workspace.json.{" + id.substr(2) + "}.tmp",  // not an id
        ".workspace.json." + std::string(36, 'A') + ".tmp",
        temporaryName("notes.json"),                   // another file's temporary
        "workspace-unreadable-" + id + ".json",
    };
    for (const auto& name : stale)
        Files::writeAtomically(dir / name, std::string(1000, 'x'));
    for (const auto& name : lookAlikes)
        Files::writeAtomically(dir / name, "keep");
    // Entries of the exact name that are not regular files stay too.
    const std::string linkName = temporaryName("workspace.json");
    const std::string folderName = temporaryName("workspace.json");
    fs::create_symlink("notes.json", dir / linkName);
    // Gives the link a regular file to point at. A check that followed links would take the link
    // for a regular file and remove it.
    Files::writeAtomically(dir / "notes.json", "linked");
    fs::create_directory(dir / folderName);

    EXPECT_EQ(Files::removeStaleTemporaries(file), stale.size());
    std::vector<std::string> expected = lookAlikes;
    expected.insert(expected.end(), {"workspace.json", "notes.json", linkName, folderName});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(dir), expected);
    EXPECT_EQ(contents(dir / "notes.json"), "linked");
    // A second pass finds nothing, although the link and the folder with matching names are still
    // there.
    EXPECT_EQ(Files::removeStaleTemporaries(file), 0u);

    // Through a link, beside the file it leads to; a missing file or folder is no error.
    fs::create_directories(dir / "elsewhere");
    Files::writeAtomically(dir / "elsewhere" / "real.json", "{}");
    fs::create_symlink("elsewhere/real.json", dir / "linked.json");
    // The temporary is named after real.json, the link's target, and not after linked.json.
    const std::string besideTarget = temporaryName("real.json");
    Files::writeAtomically(dir / "elsewhere" / besideTarget, "x");
    EXPECT_EQ(Files::removeStaleTemporaries(dir / "linked.json"), 1u);
    EXPECT_EQ(namesIn(dir / "elsewhere"), (std::vector<std::string>{"real.json"}));
    EXPECT_EQ(Files::removeStaleTemporaries(dir / "missing" / "workspace.json"), 0u);
    fs::remove_all(dir);
}

// A child process saves over and over until it is killed after a random delay. The file must then
// be entirely one fill letter at full size, whichever step the kill interrupted.
TEST(Files, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewFileAndOnlyTemporariesToRemove)
{
    const fs::path dir = freshFolder("killed");
    const fs::path file = dir / "workspace.json";
    constexpr std::size_t size = 4 << 20;
    Files::writeAtomically(file, std::string(size, 'a'));
    const char* wanted = std::getenv("KX57_KILL_TRIALS");
    const int trials = wanted ? std::atoi(wanted) : 20;
    // The fixed seed repeats the same delays on every run, though not the exact point the child
    // has reached when the signal arrives.
    std::mt19937 random(12345);
    std::size_t left = 0;
    for (int trial = 0; trial < trials; ++trial) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child must not return into the test runner. It ends by the signal, or after an
        // exception by _exit, which skips the exit handlers and buffered output inherited from the
        // parent.
        if (child == 0) {
            try {
                for (char fill = 'b';; fill = fill == 'b' ? 'a' : 'b')
                    Files::writeAtomically(file, std::string(size, fill));
            } catch (...) {
            }
            ::_exit(1);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 40'000)(random)));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        // The child has been reaped by now, so nothing is writing while the file is read.
        const std::string now = contents(file);
        ASSERT_EQ(now.size(), size) << "trial " << trial;
        // Comparing inside EXPECT_TRUE keeps the 4 MiB strings out of a failure message.
        EXPECT_TRUE(now == std::string(size, 'a') || now == std::string(size, 'b')) << "trial " << trial;
        // Not a running sum: temporaries pile up in the folder from trial to trial, so the latest
        // listing, less workspace.json, is already the total.
        left = namesIn(dir).size() - 1;
    }
    std::cout << "temporaries left after " << trials << " killed saves: " << left << '\n';
    // Equal counts show that every leftover had a name the cleanup recognises.
    EXPECT_EQ(Files::removeStaleTemporaries(file), left);
    EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"workspace.json"}));
    fs::remove_all(dir);
}
