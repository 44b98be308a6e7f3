#pragma once

#include "base/CellLimits.h"
#include "base/Uuid.h"
#include "bridge/PythonResult.h"
#include "bridge/PythonSessionError.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace kx57 {

class KernelConnection;

// The one way the application runs Python: one cell at a time in a kernel
// that is started on first use and kept while runs succeed, so names defined
// by one cell are seen by the next. Any failure after a run has begun throws
// the kernel away; the next run starts a fresh one. Safe to use from several
// threads.
class PythonSession {
public:
    using Outcome = std::variant<PythonResult, PythonSessionError>;
    using Completion = std::function<void(Outcome)>;

    static constexpr std::size_t maximumSourceBytes = CellLimits::sourceBytes;
    static constexpr std::size_t maximumVariables = 1000;
    static constexpr double maximumTimeout = 600;

    // Without an interpreter path, discoverPython() chooses one. `kernelScript`
    // replaces the kernel.py found beside the executable (tests use it).
    explicit PythonSession(std::optional<std::string> executablePath = std::nullopt,
                           std::optional<std::filesystem::path> kernelScript = std::nullopt);
    // Interrupts a run in flight (its completion receives `interrupted`),
    // waits for the worker, and returns once every kernel this session
    // started is gone: at most 0.2 s after SIGTERM it is killed with its group.
    ~PythonSession();

    PythonSession(const PythonSession&) = delete;
    PythonSession& operator=(const PythonSession&) = delete;

    static std::string discoverPython();
    const std::string& executablePath() const { return executablePath_; }

    // Starts a run and returns its identity. Throws invalidInput (source over
    // 256,000 UTF-8 bytes, more than 1,000 variables, a value or the time
    // limit not finite, a time limit not above 0), busy, or interrupted while
    // the session is being destroyed, and then never calls `completion`. Otherwise `completion` is called exactly once, on
    // the session's worker thread, never from inside run(), and only after the
    // session is idle again, so it may start the next run at once. The time
    // limit is capped at 600 seconds.
    Uuid run(std::string code, std::map<std::string, double> variables, double timeout, Completion completion);

    // Ends the given run (or, without an identity, any run) with `interrupted`
    // and stops the kernel; a run that has already finished is not affected.
    void cancel(std::optional<Uuid> id);
    // Stop the run in flight, if any, and the kernel, whether or not a run is
    // in flight. Both return at once; the next run starts a fresh kernel.
    void interrupt();
    void reset();

    bool isBusy() const;

private:
    void begin(const Uuid& id);
    void finish(const Uuid& id);
    bool wasInterrupted(const Uuid& id) const;
    std::shared_ptr<KernelConnection> acquireConnection(const Uuid& id);
    void runJob(const Uuid& id, const std::string& code, const std::map<std::string, double>& variables,
                double timeout, const Completion& completion);
    void retire(std::shared_ptr<KernelConnection> connection);
    void pruneRetired();
    void workerLoop();

    const std::string executablePath_;
    const std::optional<std::filesystem::path> kernelScript_;

    mutable std::mutex stateLock_;
    std::shared_ptr<KernelConnection> connection_;
    std::optional<Uuid> activeID_;
    bool interrupted_ = false;

    // Stopped kernels on their way out; kept until reaped so that teardown
    // can wait for them.
    std::mutex retiredLock_;
    std::vector<std::shared_ptr<KernelConnection>> retired_;

    std::mutex queueLock_;
    std::condition_variable queueCondition_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace kx57
