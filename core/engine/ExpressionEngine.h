#pragma once

#include "core/engine/AngleMode.h"
#include "core/engine/VariableTable.h"

#include <string_view>

namespace kx57 {

// Evaluates one line of calculator input to a real number.
class ExpressionEngine {
public:
    // The value of `text` over `variables` (only read) under `angleMode`:
    // always finite, never negative zero. Throws CalculatorError.
    double evaluate(std::string_view text, const VariableTable& variables, AngleMode angleMode) const;
};

} // namespace kx57
