#pragma once

#include "core/basic/TIBasicInstruction.h"
#include "core/basic/TIBasicProgram.h"

#include <cstddef>

namespace kx57::TIBasicCompiler {

// Bounds on one compiled program.
inline constexpr std::size_t maximumStatementBytes = 4096;
inline constexpr std::size_t maximumInstructions = 8192;
inline constexpr std::size_t maximumDisplayItems = 32;

// Compiles a whole program: one instruction per statement, plus the label and
// block tables. Throws the CalculatorError of the program check unchanged,
// and a TIBasicError naming the program and the culprit line for everything
// wrong in the text.
BasicCompiled compile(const TIBasicProgram& program);

} // namespace kx57::TIBasicCompiler
