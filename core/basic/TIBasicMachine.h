#pragma once

#include "core/basic/BasicValue.h"
#include "core/basic/TIBasicExpression.h"
#include "core/basic/TIBasicInstruction.h"
#include "core/basic/TIBasicProgram.h"
#include "core/basic/TIBasicStatus.h"
#include "core/engine/AngleMode.h"
#include "core/engine/VariableTable.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx57 {

// Runs one TI-BASIC program, with the programs it calls, on an 8x16 screen.
// A plain value: copying it copies the run. It never blocks: the caller
// advances it in short slices and answers its waits between them.
class TIBasicMachine {
public:
    // Nanoseconds on a monotonic clock; injectable so that slices are
    // deterministic in tests.
    using Clock = std::function<std::int64_t()>;

    static constexpr std::size_t rowCount = 8;
    static constexpr std::size_t columnCount = 16;
    static constexpr std::size_t maximumOutputBytes = 65536;
    static constexpr std::size_t outputDropCharacters = 4096;
    static constexpr std::size_t maximumStringBytes = 4096;
    static constexpr std::size_t maximumAnswerBytes = 4096;
    static constexpr std::size_t maximumFrames = 32;
    static constexpr std::int64_t maximumStepLimit = 100000;
    static constexpr std::int64_t maximumSliceSteps = 1000;
    static constexpr std::int64_t sliceBudgetNanoseconds = 3999999;
    static constexpr std::int64_t maximumKeyCode = 105;

    struct Loop {
        std::int64_t start = 0; // index of the For, While or Repeat
        std::int64_t end = 0;   // index of its End
        std::optional<std::string> variable; // For only
        double limit = 0;
        double increment = 0;
    };

    struct Frame {
        std::shared_ptr<const BasicCompiled> code;
        std::int64_t pc = 0; // next instruction
        std::vector<Loop> loops; // innermost last
    };

    // What submit() expects while the program waits.
    struct Pending {
        enum class Kind { variables, menu };
        Kind kind = Kind::variables;
        // The variables still to read (the first is asked now), or the label
        // of each menu choice.
        std::vector<std::string> names;
    };

    // Checks the library and the program, merges the variables, compiles the
    // program. Throws CalculatorError (library, variables) or TIBasicError
    // (compilation).
    TIBasicMachine(const TIBasicProgram& program, const std::vector<TIBasicProgram>& library,
                   const VariableTable& variables, AngleMode angleMode, std::int64_t stepLimit, Clock clock = {});

    const VariableTable& variables() const { return variables_; }
    const StringVariables& strings() const { return strings_; }
    AngleMode angleMode() const { return angleMode_; }
    const std::vector<std::string>& screen() const { return screen_; }
    const std::string& output() const { return output_; }
    const TIBasicStatus& status() const { return status_; }
    std::int64_t currentLine() const { return currentLine_; }
    const std::string& currentProgram() const { return currentProgram_; }
    std::int64_t steps() const { return steps_; }
    // The prompt's row while an Input or Prompt waits.
    std::optional<std::int64_t> inputRow() const;

    // Runs up to maxSteps (1...1000) instructions, less when the clock budget
    // runs out or a getKey finds no key. Run-time failures stop the machine
    // and are thrown as TIBasicError.
    void advance(std::int64_t maxSteps);
    // Answers the waiting Input, Prompt or Menu. A rejected answer is thrown
    // as TIBasicError and keeps the question open.
    void submit(std::string_view text);
    void resume();
    void stop();
    void enqueueKey(std::int64_t code);

    // Internal state, readable for tests.
    const std::vector<Frame>& frames() const { return frames_; }
    const std::optional<Pending>& pending() const { return pending_; }
    std::int64_t computeSteps() const { return computeSteps_; }
    std::int64_t stepLimit() const { return stepLimit_; }
    std::int64_t lastKey() const { return lastKey_; }
    std::int64_t displayRow() const { return displayRow_; }
    std::size_t compiledCount() const { return compiled_.size(); }

private:
    void execute(const BasicCommand& command, std::int64_t index);
    BasicValue evaluate(std::string_view text);
    void assign(const BasicValue& value, const std::string& name, bool updateAnswer);
    void jump(const std::string& label);
    void finishBlock(std::int64_t index);
    void displayValue(const BasicValue& value);
    void writeRow(std::string text);
    void appendOutput(std::string_view text);

    void output(const BasicCommand::Output& command);
    void menu(const BasicCommand::Menu& command);
    void conditional(const BasicCommand::Conditional& command, std::int64_t index);
    void forLoop(const BasicCommand::ForLoop& command, std::int64_t index);
    void whileLoop(const BasicCommand::WhileLoop& command, std::int64_t index);
    void call(const std::string& name);
    void skip(const BasicCommand::Skip& command);
    void ask(const std::string& prompt, const std::string& variable);

    Frame& frame() { return frames_.back(); }
    std::int64_t endOf(std::int64_t index) const;
    void skipNext();
    // Drops finished frames; true when none is left.
    bool dropFinishedFrames();
    std::int64_t now() const;

    VariableTable variables_;
    StringVariables strings_;
    AngleMode angleMode_;
    std::vector<std::string> screen_;
    std::string output_;
    TIBasicStatus status_;
    std::int64_t currentLine_ = 1;
    std::string currentProgram_;
    std::int64_t steps_ = 0;
    std::vector<Frame> frames_;
    std::map<std::string, TIBasicProgram> sources_;
    std::map<std::string, std::shared_ptr<const BasicCompiled>> compiled_;
    std::int64_t stepLimit_ = 1;
    std::int64_t computeSteps_ = 0;
    bool yieldedForKey_ = false;
    std::int64_t lastKey_ = 0;
    std::int64_t displayRow_ = 0;
    std::optional<Pending> pending_;
    Clock clock_;
};

// A steppable TI-BASIC runtime: what its driver reads and calls.
template <class R>
concept TIBasicRuntime = requires(R& runtime, const R& state, std::int64_t number, std::string_view text) {
    { state.variables() } -> std::convertible_to<const VariableTable&>;
    { state.strings() } -> std::convertible_to<const StringVariables&>;
    { state.angleMode() } -> std::convertible_to<AngleMode>;
    { state.screen() } -> std::convertible_to<const std::vector<std::string>&>;
    { state.output() } -> std::convertible_to<const std::string&>;
    { state.status() } -> std::convertible_to<const TIBasicStatus&>;
    { state.currentLine() } -> std::convertible_to<std::int64_t>;
    { state.currentProgram() } -> std::convertible_to<const std::string&>;
    { state.inputRow() } -> std::convertible_to<std::optional<std::int64_t>>;
    { state.steps() } -> std::convertible_to<std::int64_t>;
    runtime.advance(number);
    runtime.submit(text);
    runtime.resume();
    runtime.stop();
    runtime.enqueueKey(number);
};

static_assert(TIBasicRuntime<TIBasicMachine>);

} // namespace kx57
