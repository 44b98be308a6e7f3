/*
 * Runs code in a kernel one request at a time and hands each outcome to a completion on a worker
 * thread. run() reserves the session through begin() and queues a job; workerLoop() passes it to
 * runJob(), which gets a kernel, sends the request, decodes the reply and releases the session.
 * The kernel is kept for the next run until a failure or cancel() retires it. stateLock_ guards
 * the active run and its connection, queueLock_ the jobs, and retiredLock_ the stopped kernels
 * awaiting destruction.
 */
#include "bridge/PythonSession.h"

#include "bridge/KernelConnection.h"
#include "bridge/KernelProtocol.h"
#include "bridge/PythonDiscovery.h"

#include <algorithm>
#include <cmath>

namespace kx57 {

PythonSession::PythonSession(std::optional<std::string> executablePath,
                             std::optional<std::filesystem::path> kernelScript)
    : executablePath_(executablePath ? std::move(*executablePath) : discoverPython()),
      kernelScript_(std::move(kernelScript))
{
    // Started in the body, after the initialisers have set the paths its jobs use.
    worker_ = std::thread([this] { workerLoop(); });
}

// Must not run on the worker thread, and so not from a completion, because a thread cannot join
// itself. The first cancel() cuts a running request short so that the join does not wait for its
// timeout.
PythonSession::~PythonSession()
{
    cancel(std::nullopt);
    {
        std::lock_guard lock(queueLock_);
        stopping_ = true;
    }
    queueCondition_.notify_all();
    worker_.join();
    // A run begun between the first cancel() and the setting of stopping_ may have left a kernel
    // behind; with the worker gone, this call retires it.
    cancel(std::nullopt);
    std::vector<std::shared_ptr<KernelConnection>> leaving;
    {
        std::lock_guard lock(retiredLock_);
        leaving.swap(retired_);
    }
    // Each was stopped when it was retired; their kill deadlines run side by
    // side and every destructor returns once its kernel is reaped.
    leaving.clear();
}

std::string PythonSession::discoverPython()
{
    return PythonDiscovery::interpreter(PythonDiscovery::Context::current());
}

Uuid PythonSession::run(std::string code, std::map<std::string, double> variables, double timeout,
                        Completion completion)
{
    // Everything is checked before the session is reserved, so a refused call leaves no trace.
    if (code.size() > maximumSourceBytes || variables.size() > maximumVariables
        || std::any_of(variables.begin(), variables.end(), [](const auto& v) { return !std::isfinite(v.second); })
        || !std::isfinite(timeout) || timeout <= 0)
        throw PythonSessionError::invalidInput();

    {
        // A session being torn down starts nothing new, not even from a
        // completion that is still running.
        std::lock_guard lock(queueLock_);
        if (stopping_)
            throw PythonSessionError::interrupted();
    }
    const Uuid id = Uuid::random();
    // Throws busy while another run is active, so nothing is queued in that case.
    begin(id);
    const double limit = std::min(timeout, maximumTimeout);
    {
        std::lock_guard lock(queueLock_);
        jobs_.push_back([this, id, code = std::move(code), variables = std::move(variables), limit,
                         completion = std::move(completion)] { runJob(id, code, variables, limit, completion); });
    }
    queueCondition_.notify_one();
    return id;
}

void PythonSession::runJob(const Uuid& id, const std::string& code, const std::map<std::string, double>& variables,
                           double timeout, const Completion& completion)
{
    // Filled on both the success and the failure path before the completion is called.
    std::optional<Outcome> outcome;
    try {
        // A run cancelled while still queued ends here without starting a kernel.
        if (wasInterrupted(id))
            throw PythonSessionError::interrupted();
        std::shared_ptr<KernelConnection> connection = acquireConnection(id);
        const std::string request = KernelProtocol::requestLine(code, variables);
        const std::string reply = connection->request(request, timeout);
        if (wasInterrupted(id))
            throw PythonSessionError::interrupted(); // a reply after a cancellation is dropped
        PythonResult result = KernelProtocol::decodeReply(reply);
        // Releases the session before the completion is called, so the completion may itself call
        // run() without getting busy.
        finish(id);
        outcome.emplace(std::move(result));
    } catch (...) {
        // Has to be read before finish(), after which the run is no longer active and would always
        // count as interrupted.
        const bool interrupted = wasInterrupted(id);
        // Any failure gives up the kernel too: after a timeout, for example, its late reply would
        // be taken for the answer to the next request.
        std::shared_ptr<KernelConnection> taken;
        {
            std::lock_guard lock(stateLock_);
            taken = std::move(connection_);
            connection_.reset();
        }
        if (taken)
            retire(std::move(taken));
        finish(id);
        if (interrupted) {
            outcome.emplace(PythonSessionError::interrupted());
        } else {
            try {
                // Rethrows the exception being handled, just to sort it by type.
                throw;
            } catch (const PythonSessionError& error) {
                outcome.emplace(error);
            } catch (...) {
                outcome.emplace(PythonSessionError::malformedResponse());
            }
        }
    }
    pruneRetired();
    if (completion) {
        try {
            completion(std::move(*outcome));
        } catch (...) {
            // The receiver's own failure must not take the worker down.
        }
    }
}

void PythonSession::begin(const Uuid& id)
{
    std::lock_guard lock(stateLock_);
    if (activeID_)
        throw PythonSessionError::busy();
    activeID_ = id;
    // Clears a flag that a cancel() may have set while no run was active; otherwise this run would
    // end before it began.
    interrupted_ = false;
}

void PythonSession::finish(const Uuid& id)
{
    std::lock_guard lock(stateLock_);
    if (activeID_ == id) {
        activeID_.reset();
        interrupted_ = false;
    }
}

bool PythonSession::wasInterrupted(const Uuid& id) const
{
    std::lock_guard lock(stateLock_);
    // A run that is no longer the active one counts as interrupted.
    return activeID_ != id || interrupted_;
}

bool PythonSession::isBusy() const
{
    std::lock_guard lock(stateLock_);
    return activeID_.has_value();
}

// Without an id it applies to whatever is active. The session stays busy until runJob() has
// noticed the stop and called finish().
void PythonSession::cancel(std::optional<Uuid> id)
{
    std::shared_ptr<KernelConnection> taken;
    {
        std::lock_guard lock(stateLock_);
        // A late cancel for a run that has ended must not hit its successor.
        if (id && activeID_ != id)
            return;
        interrupted_ = true;
        // runJob() may still hold its own reference, so the object outlives this step; stopping it
        // makes the pending request throw.
        taken = std::move(connection_);
        connection_.reset();
    }
    if (taken)
        retire(std::move(taken));
}

void PythonSession::interrupt()
{
    cancel(std::nullopt);
}

// The kernel goes along with the run, so the next run launches a new one.
void PythonSession::reset()
{
    cancel(std::nullopt);
}

std::shared_ptr<KernelConnection> PythonSession::acquireConnection(const Uuid& id)
{
    std::shared_ptr<KernelConnection> noted;
    {
        std::lock_guard lock(stateLock_);
        noted = connection_;
        if (interrupted_ || activeID_ != id)
            throw PythonSessionError::interrupted();
    }
    // A kernel that has ended since the last run is noticed by request(), whose exception makes
    // runJob() drop it.
    if (noted)
        return noted;

    std::optional<std::filesystem::path> script;
    // An explicitly given script that is not a regular file leads to resourceMissing, not to a
    // search elsewhere.
    if (kernelScript_) {
        std::error_code error;
        if (std::filesystem::is_regular_file(*kernelScript_, error))
            script = kernelScript_;
    } else {
        script = PythonDiscovery::kernelScript(PythonDiscovery::executableFolder());
    }
    if (!script)
        throw PythonSessionError::resourceMissing();

    // Launched without stateLock_, so cancel() and isBusy() do not wait for the launch.
    auto connection = std::make_shared<KernelConnection>(executablePath_, *script);
    {
        std::lock_guard lock(stateLock_);
        // A cancel() during the launch found no connection to stop, so the state is checked again
        // before this one is kept.
        if (!interrupted_ && activeID_ == id) {
            connection_ = connection;
            return connection;
        }
    }
    retire(std::move(connection));
    throw PythonSessionError::interrupted();
}

// Keeps the connection instead of destroying it, since its destructor waits for the kernel to be
// reaped.
void PythonSession::retire(std::shared_ptr<KernelConnection> connection)
{
    connection->stop();
    std::lock_guard lock(retiredLock_);
    retired_.push_back(std::move(connection));
}

void PythonSession::pruneRetired()
{
    std::vector<std::shared_ptr<KernelConnection>> done;
    {
        std::lock_guard lock(retiredLock_);
        // Moves the finished ones to the end: with A and C finished and B running, A B C becomes B
        // A C, and everything from A on is taken out.
        auto finished = std::stable_partition(retired_.begin(), retired_.end(),
                                              [](const auto& connection) { return !connection->isFinished(); });
        done.assign(std::make_move_iterator(finished), std::make_move_iterator(retired_.end()));
        retired_.erase(finished, retired_.end());
    }
    // Destroyed outside the lock; their readers have already ended.
}

void PythonSession::workerLoop()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(queueLock_);
            queueCondition_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Tests the queue and not stopping_, so jobs still queued at shutdown run and their
            // completions are called.
            if (jobs_.empty())
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Runs without queueLock_, which run() needs when a completion queues the next job.
        job();
    }
}

} // namespace kx57
