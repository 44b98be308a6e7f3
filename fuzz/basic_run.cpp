// Compiles and runs arbitrary program text with scripted answers and keys.
// Input: the program source, a NUL byte, then one script line per event:
// "k<code>" hands over a key, "x" stops, anything else answers the waiting
// question (a paused program is resumed instead).
#include "base/IndexedText.h"
#include "core/basic/TIBasicError.h"
#include "core/basic/TIBasicMachine.h"
#include "core/engine/CalculatorError.h"
#include "fuzz/FuzzCheck.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace kx57;

namespace {

using kx57::fuzz::check;

void checkInvariants(const TIBasicMachine& machine)
{
    check(machine.screen().size() == TIBasicMachine::rowCount);
    // Rows are measured in characters, through IndexedText, while the output and the strings are
    // measured in bytes.
    for (const auto& row : machine.screen())
        check(IndexedText(row).size() <= TIBasicMachine::columnCount);
    check(machine.output().size() <= TIBasicMachine::maximumOutputBytes);
    check(machine.displayRow() >= 0 && machine.displayRow() <= 8);
    check(machine.lastKey() >= 0 && machine.lastKey() <= TIBasicMachine::maximumKeyCode);
    check(machine.frames().size() <= TIBasicMachine::maximumFrames);
    for (const auto& [name, text] : machine.strings())
        check(text.size() <= TIBasicMachine::maximumStringBytes);
    const bool waiting = machine.status().kind() == TIBasicStatus::Kind::waitingForInput;
    // Holds in both directions: no waiting without a question, and no question left over in
    // another state.
    check(waiting == machine.pending().has_value());
    // A pc equal to the instruction count is valid and means the end was reached: three
    // instructions allow 0 to 3.
    for (const auto& frame : machine.frames())
        check(frame.pc >= 0 && frame.pc <= static_cast<std::int64_t>(frame.code->instructions.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = input.find('\0');
    // Without a NUL, cut is npos, so the whole input becomes the source and the script stays
    // empty.
    const std::string source(input.substr(0, cut));
    std::vector<std::string> script;
    if (cut != std::string_view::npos) {
        std::string_view rest = input.substr(cut + 1);
        // Takes at most 64 events. Blank lines count, but a final newline adds none: "5\n\nx\n"
        // gives "5", "" and "x".
        while (!rest.empty() && script.size() < 64) {
            const std::size_t end = rest.find('\n');
            script.emplace_back(rest.substr(0, end));
            // The test for npos matters: adding 1 to it wraps to 0 and would take the same line
            // again.
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
    }

    std::int64_t clock = 0;
    const auto program = TIBasicProgram{Uuid::random(), "FUZZ", source};
    // The library's SUB has the same text, so a source that calls SUB runs itself again and can
    // pile up frames.
    const std::vector<TIBasicProgram> library{TIBasicProgram{Uuid::random(), "SUB", source}};
    try {
        // The clock moves 100000 at each reading, independent of real time. It is captured by
        // reference and so must be declared before the machine.
        TIBasicMachine machine(program, library, {{"A", 1}}, AngleMode::radians, 2000, [&clock] {
            clock += 100000;
            return clock;
        });
        std::size_t next = 0;
        for (int round = 0; round < 200 && machine.status().isActive(); ++round) {
            try {
                machine.advance(100);
            } catch (const TIBasicError&) {
                // After an error the loop goes on for one event, which tests that a stopped
                // machine still keeps its invariants.
                check(machine.status().kind() == TIBasicStatus::Kind::stopped);
            }
            checkInvariants(machine);
            // Ends the run even if the program is still active, so n events allow at most n + 1
            // advances.
            if (next >= script.size())
                break;
            const std::string& event = script[next++];
            if (event.starts_with("k")) {
                // A "k" without digits gives 0, and a number too large for the type is clamped by
                // strtoll, so codes outside the key range get here too.
                machine.enqueueKey(std::strtoll(event.c_str() + 1, nullptr, 10));
            } else if (event == "x") {
                machine.stop();
            } else if (machine.status().kind() == TIBasicStatus::Kind::paused) {
                machine.resume();
            } else {
                try {
                    machine.submit(event);
                } catch (const TIBasicError&) {
                    // A refused answer must leave the question open for the next event.
                    check(machine.status().kind() == TIBasicStatus::Kind::waitingForInput);
                }
            }
            checkInvariants(machine);
        }
    } catch (const TIBasicError&) {
    } catch (const CalculatorError&) {
    }
    return 0;
}
