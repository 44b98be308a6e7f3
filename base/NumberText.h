#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kx57::NumberText {

// printf("%.*g") in the POSIX locale, whatever the process locale is.
std::string general(double value, int precision);

// The whole text as a decimal floating-point literal, read in the "C" locale
// and correctly rounded. Overflow gives an infinity, underflow zero or a
// subnormal, as strtod does. Absent when the text is not one whole literal.
std::optional<double> parseDouble(std::string_view text);

// The C library's conversion of a whole text in the "C" locale, with all it
// accepts (hexadecimal, "inf", "nan") but no leading white space. Absent when
// any of the text is left over.
std::optional<double> parseWholeText(std::string_view text);

} // namespace kx57::NumberText
