/*
 * Runs a child interpreter and exchanges line-based messages with it. The constructor opens the
 * channels, spawns the child and starts the reader thread last. request() sends through
 * writeRequest() and then waits on the condition until the reader thread has split a reply line
 * out of the pipe. stop() signals the child and wakes the reader, which sends the delayed kill and
 * reaps the child. mutex_ guards the reply state and processMutex_ the process state; the two are
 * never held together.
 */
#include "bridge/KernelConnection.h"

#include "bridge/PythonDiscovery.h"
#include "bridge/PythonSessionError.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace kx57 {

namespace {

// Resets the variable to -1, so closing the same variable again does nothing and never hits a
// descriptor number reused elsewhere.
void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Adds the flag to those already set instead of replacing them; false when either call fails.
bool addNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// The application's environment with the kernel's own settings in place of
// any inherited value.
std::vector<std::string> kernelEnvironment()
{
    // MPLCONFIGDIR has to stay last, because its value is filled in through settings.back(). A
    // name without a value still removes the inherited variable.
    std::vector<std::pair<std::string, std::optional<std::string>>> settings = {
        {"PYTHONUNBUFFERED", "1"},
        {"PYTHONIOENCODING", "utf-8"},
        {"MPLBACKEND", "Agg"},
        {"MPLCONFIGDIR", std::nullopt},
    };
    // A folder only this user can reach; a shared one would let another user
    // plant Matplotlib settings. Without one Matplotlib keeps its defaults.
    if (auto folder = PythonDiscovery::privateMatplotlibFolder(PythonDiscovery::Context::current()))
        settings.back().second = folder->string();

    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view text(*entry);
        // Without an equals sign find() gives npos and the whole entry counts as the name.
        const std::string_view name = text.substr(0, text.find('='));
        const bool replaced = std::any_of(settings.begin(), settings.end(),
                                          [&](const auto& setting) { return setting.first == name; });
        if (!replaced)
            entries.emplace_back(text);
    }
    for (const auto& [name, value] : settings)
        if (value)
            entries.push_back(name + "=" + *value);
    return entries;
}

// Returns -1 when the system headers or the running system lack the call; readLoop() then checks
// for the child's end at short intervals instead.
int openPidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
        return static_cast<int>(fd);
    }
#else
    (void)pid;
#endif
    return -1;
}

} // namespace

KernelConnection::KernelConnection(const std::string& executable, const std::filesystem::path& kernel)
    : executable_(executable)
{
    int inputPair[2] = {-1, -1};
    int outputPipe[2] = {-1, -1};
    // Closes whatever has been opened so far, since unopened descriptors are still -1, and returns
    // the exception for the caller to throw.
    auto fail = [&]() {
        closeFd(inputPair[0]);
        closeFd(inputPair[1]);
        closeFd(outputPipe[0]);
        closeFd(outputPipe[1]);
        closeFd(wake_);
        return PythonSessionError::unavailable(executable);
    };

    // A socket rather than a pipe for the kernel's input: send() with
    // MSG_NOSIGNAL reports EPIPE for a dead kernel instead of raising SIGPIPE,
    // without touching any signal disposition of the application.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, inputPair) != 0)
        throw fail();
    if (::pipe2(outputPipe, O_CLOEXEC) != 0)
        throw fail();
    // Only our two ends become non-blocking; the child sees ordinary blocking standard input and
    // output.
    if (!addNonBlocking(inputPair[0]) || !addNonBlocking(outputPipe[0]))
        throw fail();
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0)
        throw fail();

    // The descriptors above are close-on-exec, so the child keeps only the copies that dup2 places
    // on 0 and 1.
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (::posix_spawn_file_actions_init(&actions) != 0)
        throw fail();
    if (::posix_spawnattr_init(&attributes) != 0) {
        ::posix_spawn_file_actions_destroy(&actions);
        throw fail();
    }
    ::posix_spawn_file_actions_adddup2(&actions, inputPair[1], STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, outputPipe[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    // Blocked and ignored signals survive exec, so the child gets an empty mask and default
    // handling; otherwise an inherited ignored SIGTERM would defeat stop(). Process group 0 means
    // a new group whose id is the child's own pid, which is what makes kill(-pid_) reach the whole
    // group.
    sigset_t noSignals;
    sigset_t allSignals;
    sigemptyset(&noSignals);
    sigfillset(&allSignals);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    ::posix_spawnattr_setpgroup(&attributes, 0);
    ::posix_spawnattr_setsigmask(&attributes, &noSignals);
    ::posix_spawnattr_setsigdefault(&attributes, &allSignals);

    // The argument and environment arrays hold bare pointers into these strings, which must stay
    // alive and unchanged until posix_spawn returns.
    const std::string script = kernel.string();
    std::vector<char*> arguments = {const_cast<char*>(executable.c_str()), const_cast<char*>("-I"),
                                    const_cast<char*>("-u"), const_cast<char*>(script.c_str()), nullptr};
    std::vector<std::string> environment = kernelEnvironment();
    std::vector<char*> environmentPointers;
    for (std::string& entry : environment)
        environmentPointers.push_back(entry.data());
    environmentPointers.push_back(nullptr);

    const int spawned = ::posix_spawn(&pid_, executable.c_str(), &actions, &attributes, arguments.data(),
                                      environmentPointers.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    // posix_spawn returns the error number itself, and after a failure the pid it leaves behind
    // has no meaning.
    if (spawned != 0) {
        pid_ = -1;
        throw fail();
    }

    // The child's ends must be closed here: while we held the pipe's write end, read() would never
    // report the end of output, and a dead kernel would not show up as EPIPE on the socket.
    closeFd(inputPair[1]);
    closeFd(outputPipe[1]);
    input_ = inputPair[0];
    output_ = outputPipe[0];
    pidFd_ = openPidFd(pid_);

    // A constructor that throws gets no destructor call, so a failed thread start has to kill,
    // reap and close by hand.
    try {
        reader_ = std::thread([this] { readLoop(); });
    } catch (...) {
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        closeFd(input_);
        closeFd(output_);
        closeFd(pidFd_);
        closeFd(wake_);
        throw PythonSessionError::unavailable(executable);
    }
}

// The reader polls these descriptors until it has reaped the child, so they may be closed only
// after the join.
KernelConnection::~KernelConnection()
{
    stop();
    if (reader_.joinable())
        reader_.join();
    closeFd(input_);
    closeFd(output_);
    closeFd(pidFd_);
    closeFd(wake_);
}

// Can be true while the process is still running, because stop() and the end of output both set it
// before the child is reaped.
bool KernelConnection::isClosed() const
{
    std::lock_guard lock(mutex_);
    return closed_;
}

bool KernelConnection::isFinished() const
{
    std::lock_guard lock(processMutex_);
    return readerDone_;
}

void KernelConnection::stop()
{
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    condition_.notify_all();
    {
        std::lock_guard lock(processMutex_);
        // A repeated call neither signals again nor pushes the kill deadline back.
        if (stopRequested_)
            return;
        stopRequested_ = true;
        // Not yet reaped, so the id still names our child (or its zombie).
        if (!reaped_ && !hasExited()) {
            // If the child has moved to another group, -pid_ would no longer address it, so the
            // child alone is signalled.
            groupLeader_ = ::getpgid(pid_) == pid_;
            ::kill(groupLeader_ ? -pid_ : pid_, SIGTERM);
            signalled_ = true;
            killDeadline_ = Clock::now() + killDelay;
        }
    }
    // The eventfd keeps its count until it is read, so the wake-up is not lost when the reader is
    // not yet in poll(). The flags are set first so that the woken reader sees them.
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t ignored = ::write(wake_, &one, sizeof one);
}

// Whether the child has ended, without reaping it: while its zombie remains
// its process id (and group id) cannot be reused.
bool KernelConnection::hasExited()
{
    // With WNOHANG waitid also succeeds when nothing has ended; si_pid then stays 0, which is how
    // the two cases are told apart.
    siginfo_t info {};
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno == ECHILD;
    return info.si_pid != 0;
}

void KernelConnection::takeChunk(const char* data, std::size_t size)
{
    {
        std::lock_guard lock(mutex_);
        if (size == 0) {
            closed_ = true;
        } else if (buffer_.size() + size > maximumResponse) {
            // The limit is tested against the held bytes plus the whole new chunk: 15,900,000 held
            // and 262,144 new make 16,162,144, which is over 16,000,000.
            invalid_ = true;
            closed_ = true;
        } else {
            std::size_t start = 0;
            // Only new bytes are searched. With "ab" held and "c\nde" arriving, the search starts
            // at 2, finds the line feed at 3, queues "abc" and leaves "de" after the erase.
            std::size_t searchFrom = buffer_.size(); // the buffer never holds a line feed
            buffer_.append(data, size);
            std::size_t end;
            while ((end = buffer_.find('\n', searchFrom)) != std::string::npos) {
                responses_.emplace_back(buffer_, start, end - start);
                start = searchFrom = end + 1;
                // A request takes one line off the queue, so two unread lines are tolerated and a
                // third ends the connection as malformed.
                if (responses_.size() >= 3) {
                    invalid_ = true;
                    closed_ = true;
                    break;
                }
            }
            buffer_.erase(0, start);
        }
    }
    condition_.notify_all();
}

// Reads until the pipe is empty for now (true) or finished, failed or closed (false).
bool KernelConnection::drainOutput()
{
    static thread_local std::vector<char> chunk(256 * 1024);
    for (;;) {
        {
            // Checked before each read, so that stop() or an oversized reply ends the loop even if
            // the child never pauses its output.
            std::lock_guard lock(mutex_);
            if (closed_)
                return false;
        }
        const ssize_t count = ::read(output_, chunk.data(), chunk.size());
        if (count > 0) {
            takeChunk(chunk.data(), static_cast<std::size_t>(count));
            continue;
        }
        if (count == 0) {
            takeChunk(nullptr, 0);
            return false;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return true;
        // Any other read error is treated as the end of output.
        takeChunk(nullptr, 0);
        return false;
    }
}

// Called once the child's end has been seen, so waitpid() does not wait long while holding the
// lock.
void KernelConnection::finishProcess()
{
    {
        std::lock_guard lock(processMutex_);
        // The kernel is gone; what is left of a group that was asked to stop
        // has no reason to linger. The zombie still holds the group id.
        if (signalled_ && groupLeader_)
            ::kill(-pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        // Set under the same lock as the waitpid() call, so stop() cannot signal a process id that
        // has already been released.
        reaped_ = true;
    }
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    condition_.notify_all();
}

void KernelConnection::readLoop()
{
    bool reading = true;
    for (;;) {
        int timeout = -1;
        {
            std::lock_guard lock(processMutex_);
            if (stopRequested_)
                reading = false;
            if (killDeadline_) {
                // Rounded up: with 0.4 ms left, rounding down would give a timeout of 0 and make
                // the loop spin.
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(*killDeadline_ - Clock::now());
                if (left.count() <= 0) {
                    if (!hasExited())
                        ::kill(groupLeader_ ? -pid_ : pid_, SIGKILL);
                    // Cleared so that SIGKILL is sent once; the loop then goes on waiting for the
                    // child's end.
                    killDeadline_.reset();
                } else {
                    timeout = static_cast<int>(left.count());
                }
            }
        }
        // Without a pidfd no descriptor reports the child's end, so each wait is capped at 20 ms:
        // -1 and 150 become 20, while 7 stays 7.
        if (pidFd_ < 0)
            timeout = timeout < 0 ? 20 : std::min(timeout, 20);

        pollfd fds[3];
        nfds_t count = 0;
        fds[count++] = {wake_, POLLIN, 0};
        // Slot 0 always belongs to wake_, so 0 can stand for "not polled" here and for the output
        // below.
        const nfds_t processSlot = pidFd_ >= 0 ? count : 0;
        if (pidFd_ >= 0)
            fds[count++] = {pidFd_, POLLIN, 0};
        // Once reading has stopped the pipe must leave the set, or its hang-up would wake every
        // poll() at once.
        const nfds_t outputSlot = reading ? count : 0;
        if (reading)
            fds[count++] = {output_, POLLIN, 0};

        const int ready = ::poll(fds, count, timeout);
        if (ready < 0 && errno != EINTR)
            break; // cannot happen with valid descriptors; the destructor still reaps
        if (ready > 0 && (fds[0].revents & POLLIN)) {
            // Reading resets the eventfd's count, without which the next poll() would return
            // immediately.
            std::uint64_t value;
            [[maybe_unused]] ssize_t ignored = ::read(wake_, &value, sizeof value);
        }
        {
            // stop() may have come during the poll, and output arriving after it is not read.
            std::lock_guard lock(processMutex_);
            if (stopRequested_)
                reading = false;
        }
        if (reading && outputSlot && (fds[outputSlot].revents & (POLLIN | POLLHUP | POLLERR)))
            reading = drainOutput();

        const bool processEnded = pidFd_ >= 0 ? (processSlot && (fds[processSlot].revents & (POLLIN | POLLHUP)))
                                              : hasExited();
        if (processEnded || (pidFd_ >= 0 && ready < 0 && hasExited())) {
            // A reply written just before the end still counts.
            if (reading)
                drainOutput();
            finishProcess();
            break;
        }
    }
    std::lock_guard lock(processMutex_);
    // Reached without a reaped child only when poll() failed and broke the loop.
    if (!reaped_) {
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        reaped_ = true;
    }
    readerDone_ = true;
}

// Must be called without mutex_ held, because isClosed() locks it. The socket may take only part
// of the bytes, so offset tracks what is left.
void KernelConnection::writeRequest(std::string_view bytes, Clock::time_point deadline)
{
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        if (isClosed())
            throw PythonSessionError::exited();
        const auto now = Clock::now();
        if (now >= deadline)
            throw PythonSessionError::timedOut();
        const ssize_t written =
            ::send(input_, bytes.data() + offset, bytes.size() - offset, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written > 0) {
            offset += static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Waits between 1 and 50 ms, so a stop() or the deadline is noticed soon even while
            // the socket stays full: 1200 ms left gives 50, 30 gives 30.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
            pollfd fd = {input_, POLLOUT, 0};
            ::poll(&fd, 1, static_cast<int>(std::clamp<long long>(left, 1, 50)));
            continue;
        }
        // What remains, such as EPIPE, means that the kernel no longer takes input.
        throw PythonSessionError::exited();
    }
}

std::string KernelConnection::request(std::string_view bytes, double timeout)
{
    // Longer than any caller asks for, short enough not to overflow the clock.
    const double seconds = std::clamp(timeout, 0.0, 1e7);
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    writeRequest(bytes, deadline);

    std::unique_lock lock(mutex_);
    // The queue is looked at before closed_, so a reply that arrived just before the kernel ended
    // is still returned.
    while (responses_.empty()) {
        if (closed_)
            throw invalid_ ? PythonSessionError::malformedResponse() : PythonSessionError::exited();
        if (invalid_)
            throw PythonSessionError::malformedResponse();
        // A reply may arrive together with the timeout, so the queue is checked again before
        // giving up.
        if (condition_.wait_until(lock, deadline) == std::cv_status::timeout && responses_.empty())
            throw PythonSessionError::timedOut();
    }
    if (invalid_)
        throw PythonSessionError::malformedResponse();
    std::string line = std::move(responses_.front());
    responses_.pop_front();
    return line;
}

} // namespace kx57
