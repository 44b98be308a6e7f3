/*
 * Runs a TI-BASIC program in short slices handed to a scheduler, leaving the thread free between
 * them. A run begins with prepare, which clears the mirror and draws a new run id, then start,
 * which builds the machine and schedules the first slice; each slice books the next while the
 * status is running. The mirror's status decides whether to go on, so synchronize must copy the
 * machine's state before that is asked. Saving follows a slice that leaves the running state,
 * which includes pausing or waiting for input.
 */
#include "app/model/ProgramRunner.h"

#include "core/basic/TIBasicStore.h"

#include <chrono>
#include <exception>

namespace kx57 {

ProgramRunner::ProgramRunner(Outlet out, Calculator& calculator, std::function<void()> save)
    : out_(out), calculator_(calculator), save_(std::move(save)), task_(makeTimerBasicScheduler()),
      runID_(Uuid::random())
{
}

// A waiting slice holds a pointer to this object and must not outlive it.
ProgramRunner::~ProgramRunner() { task_->cancel(); }

void ProgramRunner::setScheduler(std::unique_ptr<BasicScheduler> scheduler)
{
    // Read before cancelling, since the waiting slice is then moved to the new scheduler.
    bool wasPending = task_->pending();
    task_->cancel();
    task_ = std::move(scheduler);
    if (wasPending)
        schedule();
}

void ProgramRunner::setInput(std::string text)
{
    if (text.size() > TIBasicMachine::maximumAnswerBytes)
        return;
    out_.publish(mirror_.input, std::move(text));
}

void ProgramRunner::setError(std::optional<std::string> error) { out_.publish(mirror_.error, std::move(error)); }

void ProgramRunner::prepare(const std::string& programName)
{
    cancel();
    // A slice from the earlier run that still fires carries the old id and returns at once.
    runID_ = Uuid::random();
    BasicMirror fresh;
    // Status and input row stay until start mirrors the new machine; the other fields go back to
    // their defaults.
    fresh.status = mirror_.status;
    fresh.inputRow = mirror_.inputRow;
    fresh.programName = programName;
    out_.publish(mirror_, std::move(fresh));
}

void ProgramRunner::start(const TIBasicProgram& program, const std::vector<TIBasicProgram>& library)
{
    try {
        TIBasicStore::validate(library);
        machine_.emplace(program, library, calculator_.variables(), calculator_.angleMode(), stepLimit);
    } catch (const std::exception& e) {
        // When validation fails, the machine of an earlier run is still there and has to go.
        machine_.reset();
        out_.publish(mirror_.status, TIBasicStatus::stopped());
        out_.publish(mirror_.error, std::optional<std::string>(e.what()));
        return;
    }
    // Comes first because schedule does nothing unless the mirror already says running.
    synchronize();
    schedule();
}

void ProgramRunner::schedule()
{
    if (mirror_.status.kind() != TIBasicStatus::Kind::running)
        return;
    cancel();
    task_->schedule(std::chrono::milliseconds(0), [this, runID = runID_] { runSlice(runID); });
}

void ProgramRunner::runSlice(Uuid runID)
{
    // An outdated slice ends by itself.
    if (runID_ != runID || mirror_.status.kind() != TIBasicStatus::Kind::running)
        return;
    ChangeBatch batch(out_);
    if (machine_) {
        try {
            machine_->advance(sliceSteps);
        } catch (const std::exception& e) {
            machine_->stop();
            synchronize();
            // Published after synchronize, so this message replaces one left by a refused
            // adoption.
            out_.publish(mirror_.error, std::optional<std::string>(e.what()));
            save_();
            return;
        }
    }
    synchronize();
    if (mirror_.status.kind() == TIBasicStatus::Kind::running)
        task_->schedule(std::chrono::milliseconds(sliceIntervalMs), [this, runID] { runSlice(runID); });
    else
        save_();
}

void ProgramRunner::synchronize()
{
    if (!machine_)
        return;
    const TIBasicMachine& m = *machine_;
    // Input and error live only in the mirror, so they are carried over while the rest comes from
    // the machine.
    BasicMirror next{m.status(),   m.screen(),      m.output(),         std::move(mirror_.input), m.inputRow(),
                     std::move(mirror_.error), m.currentProgram(), m.currentLine(), m.steps()};
    out_.publish(mirror_, std::move(next));

    std::string failure;
    // The calculator can refuse the variables. That ends the run, and the status published here
    // replaces the one just mirrored.
    if (!calculator_.adopt(m.variables(), m.angleMode(), failure)) {
        machine_->stop();
        out_.publish(mirror_.status, TIBasicStatus::stopped());
        out_.publish(mirror_.error, std::optional<std::string>(std::move(failure)));
    }
}

bool ProgramRunner::stop()
{
    cancel();
    // Renewed even when nothing is active, so no earlier slice can continue.
    runID_ = Uuid::random();
    if (!active())
        return false;
    if (machine_) {
        machine_->stop();
        synchronize();
    } else {
        out_.publish(mirror_.status, TIBasicStatus::stopped());
    }
    return true;
}

void ProgramRunner::resume()
{
    if (mirror_.status.kind() != TIBasicStatus::Kind::paused)
        return;
    if (machine_)
        machine_->resume();
    // Cleared before synchronize, which would carry the old error over and may set a new one that
    // must stay visible.
    out_.publish(mirror_.error, std::nullopt);
    synchronize();
    schedule();
}

} // namespace kx57
