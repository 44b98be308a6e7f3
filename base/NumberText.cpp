#include "base/NumberText.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace kx57::NumberText {

namespace {

locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace

std::string general(double value, int precision)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
    return std::string(buffer, result.ptr);
}

std::optional<double> parseDouble(std::string_view text)
{
    if (text.empty() || text.size() > 4096)
        return std::nullopt;
    // strtod accepts hex, inf and nan too; a literal here is only digits, one
    // point and an exponent.
    const char first = text.front();
    if (!(first == '.' || first == '+' || first == '-' || (first >= '0' && first <= '9')))
        return std::nullopt;
    for (const char c : text) {
        const bool ok = (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
        if (!ok)
            return std::nullopt;
    }
    return parseWholeText(text);
}

std::optional<double> parseWholeText(std::string_view text)
{
    // strtod skips leading white space; a text that starts with it is no number.
    if (text.empty() || text.front() == ' ' || (text.front() >= '\t' && text.front() <= '\r'))
        return std::nullopt;
    const std::string copy(text);
    char* end = nullptr;
    const double value = strtod_l(copy.c_str(), &end, cLocale());
    if (end != copy.c_str() + copy.size())
        return std::nullopt;
    return value;
}

} // namespace kx57::NumberText
