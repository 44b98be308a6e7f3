/*
 * Helpers for tests that start real Python processes. Process lookups read /proc, and the fixture
 * uses one of them after each test to catch children left behind. Other helpers poll for
 * conditions that come true some time later, build a Python cell that scatters processes over
 * several sessions, and turn a session's callback into a blocking call whose outcome can then be
 * unpacked as a result or a failure kind.
 */
#pragma once

#include "bridge/PythonSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <thread>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace kx57::test {

inline const std::string python = "/usr/bin/python3";
inline const std::filesystem::path scriptedKernel = KX57_SOURCE_DIR "/tests/bridge/fakes/scripted_kernel.py";

struct ProcessEntry {
    pid_t pid;
    pid_t parent;
    char state; // 'Z' for a zombie
};

// Every process in /proc.
inline std::vector<ProcessEntry> processTable()
{
    std::vector<ProcessEntry> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // /proc also holds entries such as "self" and "meminfo"; only names made of digits alone
        // are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        // A process may end between the listing and this read. Its entry is then skipped and the
        // scan goes on.
        if (!std::getline(stat, line))
            continue;
        // pid (comm) state ppid ...; comm may hold spaces and parentheses.
        const auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        long parent = 0;
        // For "42 (a) b) S 7 ..." the last parenthesis is the one after "b", so the scan starts at
        // " S 7" and yields state S and parent 7.
        if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &parent) == 2)
            found.push_back({static_cast<pid_t>(std::stol(name)), static_cast<pid_t>(parent), state});
    }
    return found;
}

// Children of this process that still exist, zombies included.
inline std::vector<pid_t> children()
{
    std::vector<pid_t> found;
    for (const ProcessEntry& entry : processTable())
        if (entry.parent == ::getpid())
            found.push_back(entry.pid);
    return found;
}

// The living processes below `root`, however deep.
inline std::vector<pid_t> descendants(pid_t root)
{
    // Living processes indexed by parent, all from one scan of /proc. The loop below walks this
    // index with a stack, and `root` itself is not part of the result.
    std::map<pid_t, std::vector<pid_t>> below;
    for (const ProcessEntry& entry : processTable())
        if (entry.state != 'Z')
            below[entry.parent].push_back(entry.pid);
    std::vector<pid_t> found;
    std::vector<pid_t> waiting = below[root];
    while (!waiting.empty()) {
        const pid_t pid = waiting.back();
        waiting.pop_back();
        found.push_back(pid);
        // Indexing a pid without children creates an empty list, so a leaf adds nothing and the
        // walk ends.
        waiting.insert(waiting.end(), below[pid].begin(), below[pid].end());
    }
    return found;
}

// Whether a process (not a zombie) or any member of a group is left.
inline bool processAlive(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    const auto close = line.rfind(')');
    // A space and then the state letter follow the parenthesis: in "7 (sh) S 1" it stands at index
    // 5 and the state at 7. The size check keeps that index within the line.
    return close != std::string::npos && line.size() > close + 2 && line[close + 2] != 'Z';
}

inline bool groupExists(pid_t group)
{
    // Signal 0 delivers nothing and only checks for a target; the negative number addresses the
    // whole group instead of one process.
    return ::kill(-group, 0) == 0;
}

// Waits for the condition for up to `seconds`.
template <typename Condition>
bool eventually(Condition condition, double seconds = 5)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last look after the deadline, so a condition that came true during the final sleep still
    // counts. With `seconds` at 0 this is the only check.
    return condition();
}

// Every test ends without a child process of ours, running or zombie.
class NoLeftoverProcesses : public ::testing::Test {
protected:
    // Runs after the test body has returned, so connections local to the body are already
    // destroyed. Since children() includes zombies, a child that ended but was not reaped fails
    // the test too.
    void TearDown() override { EXPECT_EQ(children(), std::vector<pid_t>{}); }
};

// A cell that starts processes which try to outlive the kernel, writes their
// ids (and its own) to `file`, then runs `tail`.
inline std::string cellLeavingProcesses(const std::filesystem::path& file, const std::string& tail)
{
    // The file ends up with five ids: the kernel, a process in its own session, a living parent
    // with its detached child, and an orphan. start() returns the direct child's pid followed by
    // the pids printed to its pipe. The [1:] drops that first pid where it would be a duplicate
    // (the first call) or belongs to a parent that has exited (the last). Writing to ".part" and
    // renaming keeps a reader from seeing half a list. The path is pasted between single quotes,
    // so it must hold no quote or backslash.
    return "import os, subprocess, sys\n"
           "alone = 'import os, time; os.setsid(); print(os.getpid(), flush=True); time.sleep(1000)'\n"
           "def start(script, lines):\n"
           "    child = subprocess.Popen([sys.executable, '-c', script], stdout=subprocess.PIPE)\n"
           "    return [child.pid] + [int(child.stdout.readline()) for _ in range(lines)]\n"
           "ids = [os.getpid()]\n"
           "ids += start(alone, 1)[1:]\n"
           "# below a parent that lives on, in a session of its own\n"
           "ids += start('import subprocess, sys, time; subprocess.Popen([sys.executable, \"-c\", %r]); "
           "time.sleep(1000)' % alone, 1)\n"
           "# orphaned at once: the kernel adopts it\n"
           "ids += start('import subprocess, sys, os; subprocess.Popen([sys.executable, \"-c\", %r]); "
           "os._exit(0)' % alone, 1)[1:]\n"
           "path = '" + file.string() + "'\n"
           "open(path + '.part', 'w').write(' '.join(map(str, ids)))\n"
           "os.rename(path + '.part', path)\n" + tail;
}

// A file that does not exist yet gives an empty list, so this can be polled until the cell has
// written its ids.
inline std::vector<pid_t> idsIn(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::vector<pid_t> ids;
    for (pid_t id; in >> id;)
        ids.push_back(id);
    return ids;
}

// Runs a cell and waits for its one delivery.
inline PythonSession::Outcome runAndWait(PythonSession& session, std::string code,
                                         std::map<std::string, double> variables = {}, double timeout = 30)
{
    // A promise can only be moved; holding it through a shared pointer makes the callback copyable
    // and keeps the promise alive until delivery. A second delivery would throw in set_value, and
    // the final get() waits without a limit of its own.
    auto promise = std::make_shared<std::promise<PythonSession::Outcome>>();
    auto future = promise->get_future();
    session.run(std::move(code), std::move(variables), timeout,
                [promise](PythonSession::Outcome outcome) { promise->set_value(std::move(outcome)); });
    return future.get();
}

// The reference points into `outcome`, so the outcome must outlive it. After a failed run the test
// is marked as failed but continues with an empty result, which spares callers a null check.
inline const PythonResult& result(const PythonSession::Outcome& outcome)
{
    if (const auto* error = std::get_if<PythonSessionError>(&outcome))
        ADD_FAILURE() << "run failed: " << error->what();
    static const PythonResult none;
    const auto* value = std::get_if<PythonResult>(&outcome);
    return value ? *value : none;
}

// An empty optional means that the run delivered a result.
inline std::optional<PythonSessionError::Kind> failure(const PythonSession::Outcome& outcome)
{
    if (const auto* error = std::get_if<PythonSessionError>(&outcome))
        return error->kind();
    return std::nullopt;
}

} // namespace kx57::test
