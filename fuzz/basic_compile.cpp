// Compiles arbitrary bytes as a program: it must compile or fail with a
// TIBasicError (or the program check's CalculatorError), and a compiled
// program's tables must point at the instructions they claim.
#include "base/IndexedText.h"
#include "base/Uuid.h"
#include "core/basic/TIBasicCompiler.h"
#include "core/basic/TIBasicError.h"
#include "core/basic/BasicScanner.h"
#include "core/basic/TIBasicSyntax.h"
#include "core/engine/CalculatorError.h"
#include "fuzz/FuzzCheck.h"
#include "tests/support/FullSegmentation.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace kx57;
using Command = BasicCommand;

namespace {

using kx57::fuzz::check;

// Valid indexes run from 0 to one below the size: with five instructions, 4 passes and 5 fails.
// The sign is tested before the cast to an unsigned type.
bool at(const BasicCompiled& compiled, std::int64_t index)
{
    return index >= 0 && static_cast<std::size_t>(index) < compiled.instructions.size();
}

// Takes an If at 2, its Else at 5 and the End at 8 as consistent when ends maps 2 and 5 to 8,
// starts maps 8 back to 2, and alternatives maps 2 to 5.
void checkTables(const BasicCompiled& compiled)
{
    std::int64_t previousLine = 1;
    for (const auto& instruction : compiled.instructions) {
        // Equal line numbers are allowed, so one source line may yield several instructions.
        check(instruction.line >= previousLine);
        previousLine = instruction.line;
    }
    for (const auto& [name, index] : compiled.labels)
        check(at(compiled, index) && compiled.instructions[index].command == Command{Command::Label{name}});
    for (const auto& [opener, end] : compiled.ends) {
        // Establishes the bounds first; the subscripts below and in the next loop rely on them.
        check(at(compiled, opener) && at(compiled, end) && end > opener);
        check(compiled.instructions[end].command.is<Command::End>());
    }
    // An Otherwise also has an entry in ends, so this makes sure the End leads back to the block's
    // real opener.
    for (const auto& [end, opener] : compiled.starts)
        check(compiled.ends.at(opener) == end && !compiled.instructions[opener].command.is<Command::Otherwise>());
    for (const auto& [opener, alternative] : compiled.alternatives) {
        check(compiled.instructions[opener].command.is<Command::Conditional>());
        check(compiled.instructions[alternative].command.is<Command::Otherwise>());
        check(compiled.ends.at(alternative) == compiled.ends.at(opener));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string source(reinterpret_cast<const char*>(data), size);

    // The index of characters must agree with full segmentation.
    if (size <= 512) {
        const IndexedText characters(source);
        const std::vector<std::string_view> walked(characters.begin(), characters.end());
        check(walked == support::fullSegmentation(source));
        // So must the expression scanner's index of characters.
        const BasicScanner scanner(source);
        // Comparing the sizes first keeps scanner[i] within range in the loop.
        check(scanner.size() == walked.size());
        for (std::size_t i = 0; i < walked.size(); ++i)
            check(scanner[i] == walked[i]);
    }

    try {
        // A failed check aborts rather than throws, so the handlers below can't swallow it. An
        // exception of another type escapes them and ends the run as well.
        checkTables(TIBasicCompiler::compile({Uuid{}, "FUZZ", source}));
    } catch (const TIBasicError& error) {
        check(error.program() == "FUZZ" && error.line() >= 1 && error.message().starts_with("ERR:"));
    } catch (const CalculatorError& error) {
        check(error.kind() == CalculatorError::Kind::domain);
    }
    return 0;
}
