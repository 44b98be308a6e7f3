#pragma once

#include "core/engine/ExpressionProgram.h"

#include <cstddef>
#include <vector>

namespace kx57::expression::ExpressionFolding {

// Folding done on the code as the compiler emits it: a lone constant or
// variable operand goes into the operator that uses it, and the terms of a
// polynomial, c·X^n and c·X, into the sum or difference that takes them.
// Each folded step is still checked in its turn, so values and failures stay
// those of the unfolded code.

// A binary operator whose right operand's code starts at `right` (the
// instruction just before it is the root of the left operand). True where
// `code` now holds the operation, one value lower on the stack than before;
// false where the caller emits `op` itself.
bool binary(std::vector<ExpressionProgram::Instruction>& code, ExpressionProgram::Op op, std::size_t right);

// A prefix minus of the last operand: true where a constant took it. The
// negation of a finite value cannot fail.
bool negate(std::vector<ExpressionProgram::Instruction>& code);

} // namespace kx57::expression::ExpressionFolding
