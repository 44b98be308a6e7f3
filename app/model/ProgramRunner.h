#pragma once

#include "app/model/BasicScheduler.h"
#include "app/model/Calculator.h"
#include "app/model/Publisher.h"
#include "base/Uuid.h"
#include "core/basic/TIBasicMachine.h"
#include "core/basic/TIBasicProgram.h"
#include "core/basic/TIBasicStatus.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kx57 {

// What the window shows of a program run: taken from the machine after every
// slice and published as one value.
struct BasicMirror {
    TIBasicStatus status = TIBasicStatus::finished();
    std::vector<std::string> screen = std::vector<std::string>(8);
    std::string output;
    std::string input; // typed for Input, Prompt or Menu
    std::optional<std::int64_t> inputRow;
    std::optional<std::string> error;
    std::string programName;
    std::int64_t line = 1;
    std::int64_t steps = 0;
};

// Runs one TI-BASIC program at a time in slices on the main thread, mirroring
// the machine and handing its variables to the calculator.
class ProgramRunner {
public:
    static constexpr int sliceSteps = 100;
    static constexpr int sliceIntervalMs = 16;
    static constexpr std::int64_t stepLimit = 100000;

    // `save` writes the workspace; called when a run ends.
    ProgramRunner(Outlet out, Calculator& calculator, std::function<void()> save);
    ~ProgramRunner();

    const BasicMirror& mirror() const { return mirror_; }
    const std::optional<TIBasicMachine>& machine() const { return machine_; }
    std::optional<TIBasicMachine>& machine() { return machine_; }
    const Uuid& runID() const { return runID_; }
    bool scheduled() const { return task_->pending(); }
    // A program is active while it runs, is paused or waits for input.
    bool active() const { return mirror_.status.isActive(); }

    void setScheduler(std::unique_ptr<BasicScheduler> scheduler);
    void setInput(std::string text); // refused beyond what the machine accepts
    void setError(std::optional<std::string> error);

    // A fresh mirror for a run of the named program, any waiting slice dropped.
    void prepare(const std::string& programName);
    // Compiles and starts the program against the library and the calculator's state.
    void start(const TIBasicProgram& program, const std::vector<TIBasicProgram>& library);
    // Ends the run; false when none was active.
    bool stop();
    void resume();

    // Mirrors the machine, then hands its variables to the calculator.
    void synchronize();
    // Schedules the next slice while the program runs.
    void schedule();
    void cancel() { task_->cancel(); }

private:
    void runSlice(Uuid runID);

    Outlet out_;
    Calculator& calculator_;
    std::function<void()> save_;
    BasicMirror mirror_;
    std::optional<TIBasicMachine> machine_;
    std::unique_ptr<BasicScheduler> task_; // drives the machine; at most one slice waits
    Uuid runID_;
};

} // namespace kx57
