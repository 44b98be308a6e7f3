/*
 * Runs a compiled TI-BASIC program in slices, so that a host can keep its screen and keys alive
 * between calls to advance. Each frame holds one program's code, its next instruction and its open
 * loops, while variables, screen and angle mode are shared by the programs that call each other.
 * An instruction either lets the run go on, moves the program counter, or changes the status, and
 * a status other than running ends the slice. A waiting machine goes on only after submit, a
 * paused one only after resume. Values typed by the user and values computed by statements pass
 * through the same evaluate and assign.
 */
#include "core/basic/TIBasicMachine.h"

#include "base/IndexedText.h"
#include "core/basic/TIBasicCompiler.h"
#include "core/basic/TIBasicError.h"
#include "core/basic/TIBasicStore.h"
#include "core/basic/TIBasicSyntax.h"
#include "core/engine/CalculatorError.h"
#include "core/engine/CalculatorVariables.h"
#include "core/engine/NumberFormatter57.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace kx57 {

namespace {

// Ans is an ordinary entry of variables_, so expressions find it in the same table as the letters.
const std::string answerName = "Ans";

// The cut is counted in characters and then applied as a byte length, so a multi-byte character
// such as θ takes one column and is not split.
std::string firstColumns(std::string_view text)
{
    return std::string(text.substr(0, IndexedText::prefixSize(text, TIBasicMachine::columnCount)));
}

std::string displayText(const BasicValue& value)
{
    return value.isString() ? value.text() : NumberFormatter57::string(value.rawNumber());
}

// Callers cast the value to an index after this check, so fractions, NaN and infinities must fail
// here: 3.0 passes for 1 to 8, 2.5 and 9.0 do not.
bool isWholeIn(double value, double low, double high)
{
    return std::isfinite(value) && std::trunc(value) == value && value >= low && value <= high;
}

// A steady clock does not jump when the system time is set; only differences between two readings
// mean anything.
std::int64_t steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// Validates before anything is built. Only the starting program is compiled here; library programs
// wait in sources_ until call needs them.
TIBasicMachine::TIBasicMachine(const TIBasicProgram& program, const std::vector<TIBasicProgram>& library,
                               const VariableTable& variables, AngleMode angleMode, std::int64_t stepLimit,
                               Clock clock)
    : angleMode_(angleMode), screen_(rowCount), clock_(std::move(clock))
{
    TIBasicStore::validate(library);
    TIBasicStore::validate({program});
    CalculatorVariables::merge(variables, variables_);
    // try_emplace keeps an Ans that came in with the variables and supplies 0 only when there was
    // none.
    variables_.try_emplace(answerName, 0.0);
    auto code = std::make_shared<const BasicCompiled>(TIBasicCompiler::compile(program));
    stepLimit_ = std::clamp<std::int64_t>(stepLimit, 1, maximumStepLimit);
    for (const auto& entry : library)
        sources_.insert_or_assign(entry.name, entry);
    // Inserted after the library, so the program being run replaces a library entry of the same
    // name.
    sources_.insert_or_assign(program.name, program);
    compiled_.emplace(program.name, code);
    frames_.push_back(Frame{code, 0, {}});
    currentProgram_ = program.name;
}

// Gives the row holding the current question, or nothing when no typed value is awaited; a menu
// also waits for input but is told apart by its choices.
std::optional<std::int64_t> TIBasicMachine::inputRow() const
{
    if (status_.kind() != TIBasicStatus::Kind::waitingForInput || !status_.input().choices.empty())
        return std::nullopt;
    // displayRow_ is the next row to write, so the question stands one above it: after a first
    // prompt on a clear screen displayRow_ is 1 and the result is 0.
    return std::clamp<std::int64_t>(displayRow_ - 1, 0, static_cast<std::int64_t>(rowCount) - 1);
}

std::int64_t TIBasicMachine::now() const
{
    return clock_ ? clock_() : steadyNanoseconds();
}

// Pops in a loop because a call may be the caller's last instruction; when the called program
// ends, both frames are finished at once.
bool TIBasicMachine::dropFinishedFrames()
{
    // At or past the end: a skip over the last instruction leaves pc one beyond.
    while (!frames_.empty()
           && frames_.back().pc >= static_cast<std::int64_t>(frames_.back().code->instructions.size()))
        frames_.pop_back();
    return frames_.empty();
}

// Runs at least one instruction if any is left, then stops at the first of these: a status change,
// a getKey that found no key, the time budget, or the step count. An error stops the machine for
// good and is thrown with the program name and line.
void TIBasicMachine::advance(std::int64_t maxSteps)
{
    if (status_.kind() != TIBasicStatus::Kind::running)
        return;
    const std::int64_t start = now();
    yieldedForKey_ = false;
    const std::int64_t slice = std::clamp<std::int64_t>(maxSteps, 1, maximumSliceSteps);
    for (std::int64_t executed = 0;;) {
        if (dropFinishedFrames()) {
            status_ = TIBasicStatus::finished();
            return;
        }
        // The frame list may grow during the command; keep the code alive.
        const std::shared_ptr<const BasicCompiled> code = frame().code;
        // The index is kept apart because pc moves on before the command runs, and block commands
        // need their own position to find their partners.
        const std::int64_t index = frame().pc;
        const BasicInstruction& instruction = code->instructions[static_cast<std::size_t>(index)];
        currentProgram_ = code->name;
        currentLine_ = instruction.line;
        try {
            // computeSteps_ counts instructions since the last answer, resume or key read, so the
            // limit catches loops that run without the user. With a limit of 1 the first
            // instruction runs and the second throws.
            if (computeSteps_ >= stepLimit_)
                throw CalculatorError::domain("Instruction limit reached. Check the program's loop conditions.");
            ++steps_;
            ++computeSteps_;
            // Advanced before execute, so jumps simply overwrite pc, and a call leaves the caller
            // already pointing at the instruction after it.
            ++frame().pc;
            execute(instruction.command, index);
        } catch (const TIBasicError&) {
            status_ = TIBasicStatus::stopped();
            pending_.reset();
            throw;
        } catch (const Error& error) {
            status_ = TIBasicStatus::stopped();
            pending_.reset();
            // Program and line were recorded before execution, so they still name the failing
            // statement if the command has changed the frames.
            throw TIBasicError(currentProgram_, currentLine_, error.errorDescription());
        }
        if (status_.kind() != TIBasicStatus::Kind::running)
            return;
        ++executed;
        // Tested after the instruction, so even a slice with no time left makes progress.
        if (yieldedForKey_ || now() - start > sliceBudgetNanoseconds || executed >= slice)
            break;
    }
    // Reports the end in the same slice that ran the last instruction, instead of one advance
    // later.
    if (dropFinishedFrames())
        status_ = TIBasicStatus::finished();
}

// Does nothing unless a question is open. A rejected answer throws but leaves status_ and pending_
// as they were, so the same question can be answered again.
void TIBasicMachine::submit(std::string_view text)
{
    if (status_.kind() != TIBasicStatus::Kind::waitingForInput || !pending_)
        return;
    try {
        if (text.size() > maximumAnswerBytes)
            throw CalculatorError::tooComplex();
        if (pending_->kind == Pending::Kind::menu) {
            // The choice is evaluated like any expression and counts from 1: an answer of 2 takes
            // names[1].
            const double choice = evaluate(text).number();
            const auto count = pending_->names.size();
            if (!isWholeIn(choice, 1, static_cast<double>(count)))
                throw CalculatorError::domain("Choose a menu item from 1 to " + std::to_string(count) + ".");
            jump(pending_->names[static_cast<std::size_t>(choice) - 1]);
            // Reset only after the jump, which reads its label from pending_.
            pending_.reset();
            status_ = TIBasicStatus::running();
            computeSteps_ = 0;
            return;
        }
        const std::string name = pending_->names.front();
        // For a string variable, text without a leading quote is taken literally, blanks included,
        // so HELLO needs no quotes. Text that starts with a quote is evaluated, so "A"+"B" stores
        // AB.
        const bool typedString = BasicSyntax::isStringVariable(name)
                                 && !BasicSyntax::trimmed(text).starts_with('"');
        const BasicValue value = typedString ? BasicValue::fromString(std::string(text)) : evaluate(text);
        // Stored before the echo, so a value that the variable cannot take leaves screen and
        // output unchanged.
        assign(value, name, true);
        const std::string shown = displayText(value);
        appendOutput(shown);
        // The answer goes onto the row of its question, so A=? answered with 5 becomes A=?5, while
        // the output text keeps them on separate lines. The prompt must be read here, before ask
        // replaces the status.
        const auto echoRow = static_cast<std::size_t>(std::max<std::int64_t>(displayRow_ - 1, 0));
        screen_[echoRow] = firstColumns(status_.input().prompt + shown);
        // A Prompt with several names works through its list one answer at a time; the status
        // stays waiting until the last name is done.
        if (pending_->names.size() > 1) {
            pending_->names.erase(pending_->names.begin());
            ask(pending_->names.front() + "=?", pending_->names.front());
        } else {
            pending_.reset();
            status_ = TIBasicStatus::running();
        }
        computeSteps_ = 0;
    } catch (const TIBasicError&) {
        throw;
    } catch (const Error& error) {
        throw TIBasicError(currentProgram_, currentLine_, error.errorDescription());
    }
}

// pc already points past the Pause, so the next advance carries on from there.
void TIBasicMachine::resume()
{
    if (status_.kind() != TIBasicStatus::Kind::paused)
        return;
    computeSteps_ = 0;
    status_ = TIBasicStatus::running();
}

// With the frames gone the run cannot be taken up again; variables, screen and output stay
// readable.
void TIBasicMachine::stop()
{
    status_ = TIBasicStatus::stopped();
    pending_.reset();
    frames_.clear();
}

// Holds a single key: a new one replaces an unread one, and a code out of range clears it to 0,
// which means none.
void TIBasicMachine::enqueueKey(std::int64_t code)
{
    lastKey_ = code >= 0 && code <= maximumKeyCode ? code : 0;
}

// The expression works on its own copy of the key and the remainder is copied back afterwards. If
// evaluation throws, the copy back is not reached and the key stays pending.
BasicValue TIBasicMachine::evaluate(std::string_view text)
{
    TIBasicExpression expression(variables_, strings_, angleMode_, lastKey_);
    BasicValue value = expression.evaluate(text);
    lastKey_ = expression.lastKey;
    // Reading a key counts as contact with the user, so a loop that polls getKey does not run into
    // the step limit.
    if (expression.keyRead)
        computeSteps_ = 0;
    // Ends the slice after this instruction, which gives the host a chance to deliver a key before
    // the program polls again.
    if (expression.yieldForKey)
        yieldedForKey_ = true;
    return value;
}

// Ans follows numeric stores only when updateAnswer is set; loop counters and the IS> and DS<
// steps pass false. Storing a string leaves Ans alone.
void TIBasicMachine::assign(const BasicValue& value, const std::string& name, bool updateAnswer)
{
    if (BasicSyntax::isStringVariable(name)) {
        if (!value.isString())
            throw CalculatorError::domain("String variables require a string.");
        if (value.text().size() > maximumStringBytes)
            throw CalculatorError::tooComplex();
        strings_.insert_or_assign(name, value.text());
        return;
    }
    const double number = value.number();
    // A name already in the table has passed the variable rules.
    if (auto found = variables_.find(name); found != variables_.end())
        found->second = number;
    else
        CalculatorVariables::merge(VariableTable{{name, number}}, variables_);
    if (updateAnswer)
        variables_.insert_or_assign(answerName, number);
}

// Drops the oldest text in blocks of whole characters. It repeats because one long text can exceed
// the limit by more than a block.
void TIBasicMachine::appendOutput(std::string_view text)
{
    output_ += text;
    output_ += '\n';
    while (output_.size() > maximumOutputBytes)
        output_.erase(0, IndexedText::prefixSize(output_, outputDropCharacters));
}

// displayRow_ may equal rowCount, meaning the screen is full but not yet scrolled. With 8 rows,
// the ninth line removes row 0, is written to row 7 and sets displayRow_ back to 8.
void TIBasicMachine::writeRow(std::string text)
{
    if (displayRow_ > static_cast<std::int64_t>(rowCount) - 1) {
        screen_.erase(screen_.begin());
        screen_.emplace_back();
        displayRow_ = static_cast<std::int64_t>(rowCount) - 1;
    }
    screen_[static_cast<std::size_t>(displayRow_)] = std::move(text);
    ++displayRow_;
}

// The output text receives the whole value, the screen only what fits in one row.
void TIBasicMachine::displayValue(const BasicValue& value)
{
    if (value.isString()) {
        appendOutput(value.text());
        writeRow(firstColumns(value.text()));
        return;
    }
    const std::string text = displayText(value);
    appendOutput(text);
    // Numbers are right-aligned by character count: a three-character number gets 13 spaces before
    // it on a 16-column row.
    const std::size_t length = IndexedText(text).size();
    if (length <= columnCount)
        writeRow(std::string(columnCount - length, ' ') + text);
    else
        writeRow(firstColumns(text));
}

// Labels are looked up in the running program alone, and an unknown one throws before anything has
// changed.
void TIBasicMachine::jump(const std::string& label)
{
    Frame& current = frame();
    const auto found = current.code->labels.find(label);
    if (found == current.code->labels.end())
        throw CalculatorError::syntax("Unknown label " + label + ".");
    const std::int64_t target = found->second;
    // Keeps just the loops whose body contains the target. With a loop from 2 to 8, a label at 5
    // keeps it and one at 0 or 10 drops it; a leftover entry would make the End of an outer loop
    // fail.
    std::erase_if(current.loops, [&](const Loop& loop) { return !(loop.start < target && target <= loop.end); });
    current.pc = target + 1;
}

std::int64_t TIBasicMachine::endOf(std::int64_t index) const
{
    const auto& ends = frames_.back().code->ends;
    const auto found = ends.find(index);
    if (found == ends.end()) // the compiler closes every block; guard all the same
        throw CalculatorError::syntax("Missing End for this block.");
    return found->second;
}

// pc is already past the current instruction, so one more step passes over the next: from an If at
// 4, pc goes from 5 to 6.
void TIBasicMachine::skipNext()
{
    Frame& current = frame();
    current.pc = std::min<std::int64_t>(current.pc + 1, static_cast<std::int64_t>(current.code->instructions.size()));
}

// Decides at an End whether to go round again. pc already stands after the End, so leaving a loop
// needs no more than removing its entry.
void TIBasicMachine::finishBlock(std::int64_t index)
{
    const auto& starts = frame().code->starts;
    const auto found = starts.find(index);
    if (found == starts.end())
        throw CalculatorError::syntax("End has no opening block.");
    const std::int64_t start = found->second;
    const BasicCommand& opener = frame().code->instructions[static_cast<std::size_t>(start)].command;
    const bool isLoop = opener.is<BasicCommand::ForLoop>() || opener.is<BasicCommand::WhileLoop>()
                        || opener.is<BasicCommand::RepeatLoop>();
    if (!isLoop)
        return;
    // Loop entries are made by the opening instruction, so the innermost one must belong to this
    // End; a Goto into the body leaves it missing.
    if (frame().loops.empty() || frame().loops.back().start != start)
        throw CalculatorError::syntax("Cannot enter a loop body through Goto without its opening instruction.");
    // Repeat tests its condition here, so the body runs at least once, and a nonzero result ends
    // the loop.
    if (const auto* repeat = opener.as<BasicCommand::RepeatLoop>()) {
        if (evaluate(repeat->condition).number() != 0)
            frame().loops.pop_back();
        else
            frame().pc = start + 1;
        return;
    }
    // Goes back to the While itself, which tests the condition again; its entry stays on the list
    // for that visit.
    if (opener.is<BasicCommand::WhileLoop>()) {
        frame().pc = start;
        return;
    }
    // Copied so that the variable name outlives the entry. Limit and increment are those fixed by
    // the For, but the counter is read afresh, so changes made in the body count, and a deleted
    // variable counts as 0.
    const Loop loop = frame().loops.back();
    const std::string& variable = *loop.variable;
    const auto stored = variables_.find(variable);
    const double current = stored == variables_.end() ? 0.0 : stored->second;
    const double next = current + loop.increment;
    if (!std::isfinite(next))
        throw CalculatorError::overflow();
    // At 1e20 an increment of 1 is lost in rounding, and the loop would never reach its limit.
    if (stored != variables_.end() && next == current)
        throw CalculatorError::domain("For increment is too small to change the variable.");
    // Stored before the test, so For(A,1,3) leaves A at 4.
    assign(BasicValue::fromNumber(next), variable, false);
    if ((loop.increment > 0 && next <= loop.limit) || (loop.increment < 0 && next >= loop.limit))
        frame().pc = start + 1;
    else
        frame().loops.pop_back();
}

// The empty choices mark this as a question for a value. Callers must have filled pending_ first,
// since submit ignores an answer without it.
void TIBasicMachine::ask(const std::string& prompt, const std::string& variable)
{
    status_ = TIBasicStatus::waitingForInput(TIBasicInput{prompt, variable, {}});
    appendOutput(prompt);
    writeRow(firstColumns(prompt));
}

void TIBasicMachine::execute(const BasicCommand& command, std::int64_t index)
{
    using Kind = BasicCommand::Kind;
    // Cases that leave pc alone continue with the next instruction.
    switch (command.kind()) {
    case Kind::expression: {
        const BasicValue value = evaluate(command.as<BasicCommand::Expression>()->text);
        // A string result leaves Ans unchanged.
        if (value.isNumber())
            variables_.insert_or_assign(answerName, value.number());
        return;
    }
    case Kind::assign: {
        const auto& store = *command.as<BasicCommand::Assign>();
        assign(evaluate(store.value), store.target, true);
        return;
    }
    case Kind::display:
        for (const auto& item : command.as<BasicCommand::Display>()->items)
            displayValue(evaluate(item));
        return;
    case Kind::output:
        output(*command.as<BasicCommand::Output>());
        return;
    case Kind::input: {
        const auto& input = *command.as<BasicCommand::Input>();
        std::string prompt = "?";
        if (input.prompt) {
            const BasicValue value = evaluate(*input.prompt);
            if (!value.isString())
                throw CalculatorError::domain("A string expression is required.");
            prompt = value.text();
        }
        pending_ = Pending{Pending::Kind::variables, {input.variable}};
        ask(prompt, input.variable);
        return;
    }
    case Kind::prompt: {
        const auto& names = command.as<BasicCommand::Prompt>()->variables;
        pending_ = Pending{Pending::Kind::variables, names};
        ask(names.front() + "=?", names.front());
        return;
    }
    case Kind::pause: {
        const auto& pause = *command.as<BasicCommand::Pause>();
        if (pause.text)
            displayValue(evaluate(*pause.text));
        status_ = TIBasicStatus::paused();
        return;
    }
    case Kind::menu:
        menu(*command.as<BasicCommand::Menu>());
        return;
    case Kind::conditional:
        conditional(*command.as<BasicCommand::Conditional>(), index);
        return;
    case Kind::forLoop:
        forLoop(*command.as<BasicCommand::ForLoop>(), index);
        return;
    case Kind::whileLoop:
        whileLoop(*command.as<BasicCommand::WhileLoop>(), index);
        return;
    case Kind::repeatLoop:
        // The condition is not evaluated on entry; finishBlock does that at the End.
        frame().loops.push_back(Loop{index, endOf(index), std::nullopt, 0, 0});
        return;
    case Kind::label:
        return;
    case Kind::jump:
        jump(command.as<BasicCommand::Jump>()->label);
        return;
    case Kind::call:
        call(command.as<BasicCommand::Call>()->program);
        return;
    case Kind::angle:
        angleMode_ = command.as<BasicCommand::Angle>()->mode;
        return;
    case Kind::deleteVariable: {
        const std::string& name = command.as<BasicCommand::Delete>()->variable;
        if (BasicSyntax::isStringVariable(name))
            strings_.erase(name);
        else
            variables_.erase(name);
        return;
    }
    case Kind::skip:
        skip(*command.as<BasicCommand::Skip>());
        return;
    case Kind::clear:
        // Clears the screen only; the output text keeps its history.
        screen_.assign(rowCount, std::string());
        displayRow_ = 0;
        return;
    case Kind::then:
        return;
    // Reached by running off the end of the Then part, as a false If goes directly past the Else.
    // Control therefore continues after the End.
    case Kind::otherwise: {
        const auto& ends = frame().code->ends;
        const auto found = ends.find(index);
        if (found == ends.end())
            throw CalculatorError::syntax("Else has no matching End.");
        frame().pc = found->second + 1;
        return;
    }
    case Kind::end:
        finishBlock(index);
        return;
    case Kind::returnCall:
        // The frame takes its open loops with it, and the caller continues after its call.
        frames_.pop_back();
        if (frames_.empty())
            status_ = TIBasicStatus::finished();
        return;
    case Kind::stop:
        // Clearing all frames ends the calling programs too, unlike Return.
        frames_.clear();
        status_ = TIBasicStatus::finished();
        return;
    }
}

// Writes over part of the screen without moving displayRow_, so later Disp lines are not affected.
// All three expressions are evaluated before the first cell changes.
void TIBasicMachine::output(const BasicCommand::Output& command)
{
    const double row = evaluate(command.row).number();
    const double column = evaluate(command.column).number();
    if (!isWholeIn(row, 1, rowCount) || !isWholeIn(column, 1, columnCount))
        throw CalculatorError::domain("Output coordinates must be row 1\u20138, column 1\u201316.");
    const std::string text = displayText(evaluate(command.value));
    auto r = static_cast<std::size_t>(row) - 1;
    auto c = static_cast<std::size_t>(column) - 1;
    std::vector<std::string> cells; // the row being written, one character each
    // rowCount stands for no row loaded yet, so an empty text stores nothing.
    std::size_t loaded = rowCount;
    const auto store = [&] {
        std::string joined;
        for (const auto& cell : cells)
            joined += cell;
        screen_[loaded] = std::move(joined);
    };
    // Text runs on into the next row and is cut after the last one. "HELLO" at row 1, column 15
    // puts HE in columns 15 and 16 and LLO at the start of row 2.
    for (const auto character : IndexedText(text)) {
        if (r >= rowCount)
            break;
        if (loaded != r) {
            if (loaded < rowCount)
                store();
            cells.clear();
            for (const auto existing : IndexedText(screen_[r]))
                cells.emplace_back(existing);
            // Stored rows may be shorter than the screen is wide; the padding guarantees that
            // cells[c] exists.
            cells.resize(std::max(cells.size(), columnCount), " ");
            loaded = r;
        }
        cells[c] = character;
        if (++c == columnCount) {
            c = 0;
            ++r;
        }
    }
    if (loaded < rowCount)
        store();
    appendOutput(text);
}

// Evaluates every text and checks every label before clearing the screen, so a failing menu leaves
// the display intact.
void TIBasicMachine::menu(const BasicCommand::Menu& command)
{
    const BasicValue title = evaluate(command.title);
    if (!title.isString())
        throw CalculatorError::domain("A string expression is required.");
    std::vector<std::string> choices;
    for (const auto& item : command.items) {
        const BasicValue text = evaluate(item.text);
        if (!text.isString())
            throw CalculatorError::domain("A string expression is required.");
        choices.push_back(text.text());
    }
    std::vector<std::string> labels;
    for (const auto& item : command.items) {
        if (!frame().code->labels.contains(item.label))
            throw CalculatorError::syntax("Unknown label " + item.label + ".");
        labels.push_back(item.label);
    }
    screen_.assign(rowCount, std::string());
    appendOutput(title.text());
    screen_[0] = firstColumns(title.text());
    // The title takes row 0 and the items follow from row 1, so seven items fill eight rows
    // without scrolling.
    displayRow_ = 1;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        const std::string line = std::to_string(i + 1) + ":" + choices[i];
        appendOutput(line);
        writeRow(firstColumns(line));
    }
    // For a menu the names are labels, in the order of the choices, so that submit can use the
    // chosen number as an index.
    pending_ = Pending{Pending::Kind::menu, std::move(labels)};
    status_ = TIBasicStatus::waitingForInput(TIBasicInput{title.text(), "", std::move(choices)});
}

// An entry in ends marks a block If. With If at 3, Then at 4, Else at 7 and End at 9, true
// continues at 5 and false at 8, or at 10 if there is no Else. Without a block, a false condition
// skips one instruction.
void TIBasicMachine::conditional(const BasicCommand::Conditional& command, std::int64_t index)
{
    const double value = evaluate(command.condition).number();
    const auto& code = *frame().code;
    if (const auto end = code.ends.find(index); end != code.ends.end()) {
        if (value != 0) {
            frame().pc = index + 2;
        } else if (const auto otherwise = code.alternatives.find(index); otherwise != code.alternatives.end()) {
            frame().pc = otherwise->second + 1;
        } else {
            frame().pc = end->second + 1;
        }
        return;
    }
    if (value == 0)
        skipNext();
}

// Start, end and step are evaluated once, so changing a variable used in the limit does not affect
// a running loop.
void TIBasicMachine::forLoop(const BasicCommand::ForLoop& command, std::int64_t index)
{
    const double start = evaluate(command.start).number();
    const double end = evaluate(command.end).number();
    const double step = evaluate(command.step).number();
    if (step == 0)
        throw CalculatorError::domain("For increment cannot be zero.");
    const std::int64_t blockEnd = endOf(index);
    // Assigned before the range test, so For(A,5,1) sets A to 5 although its body does not run.
    // Equal bounds run the body once.
    assign(BasicValue::fromNumber(start), command.variable, false);
    if ((step > 0 && start > end) || (step < 0 && start < end)) {
        frame().pc = blockEnd + 1;
        return;
    }
    frame().loops.push_back(Loop{index, blockEnd, command.variable, end, step});
}

// Runs on first arrival and again after each round, when finishBlock sends control back here.
void TIBasicMachine::whileLoop(const BasicCommand::WhileLoop& command, std::int64_t index)
{
    const double value = evaluate(command.condition).number();
    const std::int64_t blockEnd = endOf(index);
    auto& loops = frame().loops;
    if (value != 0) {
        // On later rounds the entry is already innermost; adding another would pile up one per
        // round.
        if (loops.empty() || loops.back().start != index)
            loops.push_back(Loop{index, blockEnd, std::nullopt, 0, 0});
        return;
    }
    // Removal by start also suits a condition that is false at first arrival, when there is no
    // entry to remove.
    std::erase_if(loops, [&](const Loop& loop) { return loop.start == index; });
    frame().pc = blockEnd + 1;
}

void TIBasicMachine::call(const std::string& name)
{
    // The starting program counts as a frame too, so this also bounds recursion.
    if (frames_.size() >= maximumFrames)
        throw CalculatorError::domain("Program call depth exceeds 32.");
    auto found = compiled_.find(name);
    if (found == compiled_.end()) {
        const auto source = sources_.find(name);
        if (source == sources_.end())
            throw CalculatorError::undefinedVariable("prgm" + name);
        // Compiled at the first call and then shared, so repeated and recursive calls reuse the
        // code, each with its own pc and loops.
        auto code = std::make_shared<const BasicCompiled>(TIBasicCompiler::compile(source->second));
        found = compiled_.emplace(name, std::move(code)).first;
    }
    frames_.push_back(Frame{found->second, 0, {}});
}

// A variable that does not exist counts as 0.
void TIBasicMachine::skip(const BasicCommand::Skip& command)
{
    const auto found = variables_.find(command.variable);
    const double value = (found == variables_.end() ? 0.0 : found->second) + command.step;
    if (!std::isfinite(value))
        throw CalculatorError::overflow();
    // Stored before the limit is evaluated, so a limit that uses the variable sees the new value.
    // IS>(A,5) skips when A goes from 5 to 6, but not from 4 to 5.
    assign(BasicValue::fromNumber(value), command.variable, false);
    const double limit = evaluate(command.limit).number();
    if ((command.step > 0 && value > limit) || (command.step < 0 && value < limit))
        skipNext();
}

} // namespace kx57
