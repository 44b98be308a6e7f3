#pragma once

#include <map>
#include <string>

namespace kx57 {

// Calculator variables by case-sensitive name; sorted, so every encoding of a
// table is deterministic.
using VariableTable = std::map<std::string, double>;

} // namespace kx57
