#pragma once

#include "core/basic/TIBasicMachine.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A TI-BASIC program test written as a text file: the program (its own source
// or a shipped example by name), the programs it calls, and the steps that
// drive it with the expectations between them. The format is described in
// tests/core/basic/programs/README.md.
namespace kx57::test {

// A file that does not follow the format; what() reads "file:line: reason".
class ProgramFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ProgramFile {
    struct Step {
        int line = 0;
        std::string text; // the line as written, for the failure trace
        std::function<void(TIBasicMachine&)> apply;
    };

    TIBasicProgram program;
    std::vector<TIBasicProgram> library;
    std::vector<Step> steps;
};

// Throws ProgramFileError naming `file` and the line at fault.
ProgramFile parseProgramFile(std::string_view text, const std::string& file);

} // namespace kx57::test
