#pragma once

#include "core/basic/TIBasicProgram.h"

#include <vector>

namespace kx57::TIBasicExamples {

// The built-in programs QUAD, FIB and GUESS, in that order. Built anew on
// every call, each with a fresh id.
std::vector<TIBasicProgram> programs();

} // namespace kx57::TIBasicExamples
