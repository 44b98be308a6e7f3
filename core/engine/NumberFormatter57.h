#pragma once

#include <string>

namespace kx57::NumberFormatter57 {

// The calculator's display text of a number: ten significant digits, "E"
// exponents ("1E10", "1E-05"), "0" for both zeros, "ERR:NONFINITE" for NaN and
// infinities. Independent of the process locale.
std::string string(double value);

} // namespace kx57::NumberFormatter57
