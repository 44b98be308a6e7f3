#pragma once

#include "core/engine/VariableTable.h"

#include <cstddef>
#include <set>
#include <string>
#include <string_view>

namespace kx57::CalculatorVariables {

// Entries a table may hold, one slot always counted for Ans.
constexpr std::size_t maximumCount = 1000;

// Lower-case names no variable may take in any letter case: pi, the function
// names and the root operator.
const std::set<std::string>& reserved();

// 1 to 32 characters: an ASCII letter or θ, then ASCII letters, digits, "_"
// or θ; not "e", not reserved in any case, and "Ans" only in that spelling.
bool validName(std::string_view name);

// Full upper-casing as the calculator spells names: θ, the keypad's own
// letter, stays as it is, and a capital Θ becomes θ (Θ would name another
// variable, one no key can type).
std::string uppercasedName(std::string_view text);

// Adds or replaces every incoming entry, or throws CalculatorError::domain and
// leaves target exactly as it was.
void merge(const VariableTable& incoming, VariableTable& target);

} // namespace kx57::CalculatorVariables
