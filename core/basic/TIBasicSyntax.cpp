#include "core/basic/TIBasicSyntax.h"

#include "base/Unicode.h"
#include "core/engine/CalculatorError.h"

namespace kx57::BasicSyntax {

namespace {

constexpr std::string_view theta = "\u03B8";

[[noreturn]] void fail(std::string_view message) { throw CalculatorError::syntax(std::string(message)); }

bool isLabelCharacter(std::string_view c)
{
    if (c == theta)
        return true;
    if (c.size() != 1)
        return false;
    return (c[0] >= 'A' && c[0] <= 'Z') || (c[0] >= '0' && c[0] <= '9');
}

// The start of the scalar that ends just before `end`.
std::size_t previousScalarStart(std::string_view text, std::size_t end)
{
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    return start;
}

} // namespace

bool isTrimmedSpace(char32_t s)
{
    // The Zs category, and the tab.
    return s == U'\t' || s == U' ' || s == 0x00A0 || s == 0x1680 || (s >= 0x2000 && s <= 0x200A) || s == 0x202F ||
           s == 0x205F || s == 0x3000;
}

std::string_view trimmed(std::string_view text)
{
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t next = begin;
        if (!isTrimmedSpace(Unicode::decodeNext(text, next)))
            break;
        begin = next;
    }
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = previousScalarStart(text, end);
        std::size_t probe = start;
        const char32_t scalar = Unicode::decodeNext(text, probe);
        if (probe != end || !isTrimmedSpace(scalar))
            break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::vector<std::string> split(std::string_view text, std::string_view separator, bool parentheses)
{
    std::vector<std::string> parts;
    std::string current;
    bool inString = false;
    int depth = 0;
    Unicode::GraphemeCursor cursor(text);
    while (!cursor.atEnd()) {
        const std::string_view c = cursor.next();
        if (c == "\"") {
            inString = !inString;
        } else if (!inString) {
            if (c == "(")
                ++depth;
            else if (c == ")")
                --depth;
            else if (c == separator && (!parentheses || depth == 0)) {
                parts.push_back(std::move(current));
                current.clear();
                continue;
            }
        }
        current.append(c);
    }
    parts.push_back(std::move(current));
    return parts;
}

std::vector<std::string> arguments(std::string_view text)
{
    auto parts = split(text, ",", true);
    for (auto& part : parts) {
        const std::string_view t = trimmed(part);
        if (t.size() != part.size())
            part = std::string(t);
    }
    return parts;
}

std::string label(std::string_view text)
{
    Unicode::GraphemeCursor cursor(text);
    int count = 0;
    while (!cursor.atEnd()) {
        if (++count > 2 || !isLabelCharacter(cursor.next()))
            fail("Labels use one or two uppercase letters or digits.");
    }
    if (count == 0)
        fail("Labels use one or two uppercase letters or digits.");
    return std::string(text);
}

bool isNumericVariable(std::string_view text)
{
    return text == theta || (text.size() == 1 && text[0] >= 'A' && text[0] <= 'Z');
}

bool isStringVariable(std::string_view text)
{
    return text.size() == 4 && text.starts_with("Str") && text[3] >= '0' && text[3] <= '9';
}

std::string variable(std::string_view text)
{
    const std::string_view name = trimmed(text);
    if (!isNumericVariable(name) && !isStringVariable(name))
        fail("Expected A–Z, θ, or Str0–Str9.");
    return std::string(name);
}

std::string balance(std::string_view text)
{
    std::string result(text);
    int depth = 0;
    bool inString = false;
    Unicode::GraphemeCursor cursor(text);
    while (!cursor.atEnd()) {
        const std::string_view c = cursor.next();
        if (inString) {
            if (c != "\"")
                continue;
            inString = false;
        } else if (c == "\"") {
            inString = true;
            continue;
        } else if (c == "(") {
            ++depth;
        } else if (c == ")") {
            --depth;
        }
        if (depth < 0 || depth > maximumNesting)
            fail("Unbalanced or deeply nested parentheses.");
    }
    if (inString)
        result.push_back('"');
    result.append(static_cast<std::size_t>(depth), ')');
    return result;
}

std::vector<std::string> functionArguments(std::string_view text)
{
    const std::string completed = balance(text);
    // Only the first and the last character matter: "(1)+(2)" is one argument.
    std::string_view first;
    std::string_view last;
    std::size_t clusters = 0;
    Unicode::GraphemeCursor cursor(completed);
    while (!cursor.atEnd()) {
        last = cursor.next();
        if (clusters++ == 0)
            first = last;
    }
    if (clusters < 2 || first != "(" || last != ")")
        fail("Expected parentheses.");
    return arguments(std::string_view(completed).substr(1, completed.size() - 2));
}

std::vector<std::string> splitArrow(std::string_view text)
{
    std::string rewritten;
    rewritten.reserve(text.size());
    bool inString = false;
    bool pendingMinus = false; // a "-" outside a string, not yet copied
    Unicode::GraphemeCursor cursor(text);
    while (!cursor.atEnd()) {
        const std::string_view c = cursor.next();
        if (pendingMinus) {
            pendingMinus = false;
            if (c == ">") {
                rewritten.append(storeArrow);
                continue;
            }
            rewritten.push_back('-');
        }
        if (c == "\"")
            inString = !inString;
        else if (!inString && c == "-") {
            pendingMinus = true;
            continue;
        }
        rewritten.append(c);
    }
    if (pendingMinus)
        rewritten.push_back('-');

    auto parts = split(rewritten, storeArrow, false);
    for (auto& part : parts) {
        const std::string_view t = trimmed(part);
        if (t.size() != part.size())
            part = std::string(t);
    }
    return parts;
}

} // namespace kx57::BasicSyntax
