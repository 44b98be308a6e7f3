#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <thread>

namespace kx57 {

// One running kernel: the child process in its own process group, a socket
// for its standard input (written without ever raising SIGPIPE), a pipe from
// its standard output, and a reader thread that splits the output into reply
// lines, notices the end of the process, reaps it and carries out the delayed
// kill after stop().
class KernelConnection {
public:
    using Clock = std::chrono::steady_clock;

    // The most bytes held as an unfinished reply line.
    static constexpr std::size_t maximumResponse = 16'000'000;
    // Time between SIGTERM and SIGKILL.
    static constexpr std::chrono::milliseconds killDelay{200};

    // Starts `executable` with "-I", "-u" and the script path. Throws
    // PythonSessionError::unavailable(executable) when it cannot be launched.
    KernelConnection(const std::string& executable, const std::filesystem::path& kernel);
    // Stops the kernel and returns once it is gone and reaped: at most
    // killDelay after the stop, plus the moment SIGKILL takes.
    ~KernelConnection();

    KernelConnection(const KernelConnection&) = delete;
    KernelConnection& operator=(const KernelConnection&) = delete;

    // Writes the request and waits for one reply line (without its line feed),
    // both under one deadline `timeout` seconds from now. Throws
    // PythonSessionError timedOut, exited or malformedResponse.
    std::string request(std::string_view bytes, double timeout);
    // Throws PythonSessionError exited or timedOut.
    void writeRequest(std::string_view bytes, Clock::time_point deadline);

    // Marks the connection closed, stops reading and sends SIGTERM to the
    // kernel's group (or the kernel alone when it left its group); SIGKILL
    // follows killDelay later unless it ended. Never blocks, never fails,
    // may be called repeatedly and from any thread.
    void stop();

    pid_t pid() const { return pid_; }
    bool isClosed() const;
    // True once the process has been reaped and the reader thread is done.
    bool isFinished() const;

private:
    void readLoop();
    void takeChunk(const char* data, std::size_t size); // size 0: end of output
    bool drainOutput(); // false once the output has ended
    bool hasExited();
    void finishProcess();

    std::string executable_;
    pid_t pid_ = -1;
    int input_ = -1;  // our end of the kernel's standard input (socket)
    int output_ = -1; // read end of the kernel's standard output
    int pidFd_ = -1;  // readable when the process ends; -1 when unsupported
    int wake_ = -1;   // eventfd that wakes the reader on stop()

    mutable std::mutex mutex_; // guards the reply state below
    std::condition_variable condition_;
    std::string buffer_;
    std::deque<std::string> responses_;
    bool closed_ = false;
    bool invalid_ = false;

    mutable std::mutex processMutex_; // guards the process state below
    bool stopRequested_ = false;
    bool signalled_ = false;
    bool groupLeader_ = false;
    bool reaped_ = false;
    std::optional<Clock::time_point> killDeadline_;

    bool readerDone_ = false; // under processMutex_
    std::thread reader_;
};

} // namespace kx57
