/*
 * Decides which names may hold a value and merges one table of values into another, all or
 * nothing. A name must get past the exact and case-blind refusals before its scalars are matched
 * against the pattern, and merge puts every incoming name through that check before it copies
 * anything.
 */
#include "core/engine/CalculatorVariables.h"

#include "base/Unicode.h"
#include "core/engine/CalculatorError.h"
#include "core/engine/ExpressionFunctions.h"

#include <cmath>

namespace kx57::CalculatorVariables {

namespace {

constexpr char32_t theta = U'\u03B8';

bool isAsciiLetter(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The whole-name pattern [A-Za-zθ][A-Za-z0-9_θ]{0,31}, checked scalar by scalar.
bool matchesNamePattern(std::string_view name)
{
    std::size_t offset = 0;
    std::size_t count = 0;
    while (offset < name.size()) {
        const char32_t c = Unicode::decodeNext(name, offset);
        const bool ok = count == 0 ? (isAsciiLetter(c) || c == theta)
                                   : (isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_' || c == theta);
        // The count rises only for an accepted scalar, so the 33rd one fails here.
        if (!ok || ++count > 32)
            return false;
    }
    return count >= 1;
}

} // namespace

const std::set<std::string>& reserved()
{
    // Built on the first call and shared afterwards. validName looks names up in lower case, so an
    // entry with a capital would never match.
    static const std::set<std::string> names = [] {
        std::set<std::string> all{"pi", "nroot"};
        for (const std::string_view name : expression::functionNames)
            all.emplace(name);
        return all;
    }();
    return names;
}

std::string uppercasedName(std::string_view text)
{
    static constexpr std::string_view capitalTheta = "\u0398";
    static constexpr std::string_view theta = "\u03B8";
    std::string upper = Unicode::uppercased(text);
    // Upper-casing turns θ into Θ, which this loop undoes.
    for (std::size_t at = upper.find(capitalTheta); at != std::string::npos; at = upper.find(capitalTheta, at))
        upper.replace(at, capitalTheta.size(), theta);
    return upper;
}

bool validName(std::string_view name)
{
    // Only the lower-case letter is refused; "E" passes as a variable.
    if (name == "e")
        return false;
    // Anything longer than 32 two-byte scalars cannot pass the pattern.
    if (name.size() > 64)
        return false;
    const std::string lower = Unicode::lowercased(name);
    if (lower == "ans" && name != "Ans")
        return false;
    if (reserved().count(lower))
        return false;
    return matchesNamePattern(name);
}

void merge(const VariableTable& incoming, VariableTable& target)
{
    for (const auto& [name, value] : incoming)
        if (!validName(name) || !std::isfinite(value))
            throw CalculatorError::domain("Use a scalar name distinct from constants and functions.");
    // Working on a copy keeps target untouched if the limit check throws.
    VariableTable copy = target;
    for (const auto& [name, value] : incoming)
        copy[name] = value;
    // Counted after merging, so replaced names take no extra slot: 1000 entries with Ans fit, but
    // 1000 without it count as 1001 and are refused.
    const std::size_t count = copy.size() + (copy.count("Ans") ? 0 : 1);
    if (count > maximumCount)
        throw CalculatorError::domain("Calculator supports at most 1,000 scalar variables.");
    target = std::move(copy);
}

} // namespace kx57::CalculatorVariables
