#pragma once

#include "core/engine/VariableTable.h"

#include <string_view>

namespace kx57::expression {

// Where the names of an expression find their values: the caller's table,
// optionally overlaid with one value read as both "X" and "x".
struct ExpressionScope {
    const VariableTable* table = nullptr;
    const double* x = nullptr;

    const double* find(std::string_view name) const;
};

} // namespace kx57::expression
