/*
 * Both helpers work on the text alone and keep no state; the parser detects overflow before it
 * happens, and the cut goes by character, not by byte.
 */
#include "app/model/EntryText.h"

#include "base/IndexedText.h"

#include <algorithm>

namespace kx57 {

std::optional<std::int64_t> wholeInteger(std::string_view text)
{
    bool negative = !text.empty() && text[0] == '-';
    std::string_view digits = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? text.substr(1) : text;
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::int64_t value = 0;
    for (char c : digits) {
        int digit = c - '0';
        // Accumulated on the negative side, which holds the smallest value too.
        if (value < (INT64_MIN + digit) / 10)
            return std::nullopt;
        // The bound lets "-9223372036854775808" through: at its last digit, 8, value equals the
        // bound. A last digit of 9 is refused.
        value = value * 10 - digit;
    }
    if (!negative) {
        // INT64_MIN has no positive counterpart, so the same digits without a minus are refused.
        if (value == INT64_MIN)
            return std::nullopt;
        value = -value;
    }
    return value;
}

std::string removeLastCharacter(const std::string& text)
{
    const IndexedText characters(text);
    if (characters.empty())
        return text;
    return text.substr(0, characters.offset(characters.size() - 1));
}

} // namespace kx57
