/*
 * Formats a double by settling non-finite values and zero first, then rewriting the exponent in
 * general number text.
 */
#include "core/engine/NumberFormatter57.h"

#include "base/NumberText.h"

#include <cmath>

namespace kx57::NumberFormatter57 {

std::string string(double value)
{
    if (!std::isfinite(value))
        return "ERR:NONFINITE";
    if (value == 0)
        return "0";
    std::string text = NumberText::general(value, 10);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Drops the plus sign: "1e+10" becomes "1E10", while "1e-05" keeps its minus and becomes
        // "1E-05".
        if (text[i] == 'e' && i + 1 < text.size() && text[i + 1] == '+') {
            out += 'E';
            ++i;
        } else if (text[i] == 'e') {
            out += 'E';
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace kx57::NumberFormatter57
