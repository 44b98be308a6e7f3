#include "core/basic/TIBasicSyntax.h"

#include "base/IndexedText.h"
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

} // namespace

std::string_view trimmed(std::string_view text) { return Unicode::trimmed(text, Unicode::isSpaceSeparatorOrTab); }

/* text    = part {separator part}
   part    = {literal | character}
   literal = '"' {character} ['"']
   With `parentheses`, a separator inside parentheses belongs to its part. */
std::vector<std::string> split(std::string_view text, std::string_view separator, bool parentheses)
{
    // Everything but the separators is kept, so each part is one stretch of the text.
    std::vector<std::string> parts;
    std::size_t partStart = 0;
    const bool asciiSeparator = separator.size() == 1;
    bool inString = false;
    int depth = 0;
    for (IndexedText::Walk walk(text); !walk.atEnd();) {
        const std::size_t at = walk.position();
        const std::string_view c = walk.next();
        if (is(c, '\"')) {
            inString = !inString;
        } else if (!inString) {
            if (is(c, '('))
                ++depth;
            else if (is(c, ')'))
                --depth;
            else if ((asciiSeparator ? is(c, separator[0]) : c == separator) && (!parentheses || depth == 0)) {
                parts.emplace_back(text.substr(partStart, at - partStart));
                partStart = walk.position();
            }
        }
    }
    parts.emplace_back(text.substr(partStart));
    return parts;
}

/* arguments = argument {"," argument}    (commas inside parentheses or literals do not cut) */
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

/* label = label-character [label-character]
   label-character = "A" | ... | "Z" | "0" | ... | "9" | "θ" */
std::string label(std::string_view text)
{
    int count = 0;
    for (IndexedText::Walk walk(text); !walk.atEnd();) {
        if (++count > 2 || !isLabelCharacter(walk.next()))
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

/* variable = "A" | ... | "Z" | "θ" | "Str" digit    (spaces around it trimmed) */
std::string variable(std::string_view text)
{
    const std::string_view name = trimmed(text);
    if (!isNumericVariable(name) && !isStringVariable(name))
        fail("Expected A–Z, θ, or Str0–Str9.");
    return std::string(name);
}

/* text = {literal | "(" text [")"] | character - ")"}    (at most 64 open at once)
   literal = '"' {character} ['"']
   The missing closing quote and parentheses are appended. */
std::string balance(std::string_view text)
{
    std::string result(text);
    int depth = 0;
    bool inString = false;
    for (IndexedText::Walk walk(text); !walk.atEnd();) {
        const std::string_view c = walk.next();
        if (inString) {
            if (!is(c, '\"'))
                continue;
            inString = false;
        } else if (is(c, '\"')) {
            inString = true;
            continue;
        } else if (is(c, '(')) {
            ++depth;
        } else if (is(c, ')')) {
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

/* function-arguments = "(" arguments ")"    (after balance) */
std::vector<std::string> functionArguments(std::string_view text)
{
    const std::string completed = balance(text);
    // Only the first and the last character matter: "(1)+(2)" is one argument.
    const IndexedText chars(completed);
    const std::size_t n = chars.size();
    if (n < 2 || !chars.is(0, '(') || !chars.is(n - 1, ')'))
        fail("Expected parentheses.");
    return arguments(std::string_view(completed).substr(1, completed.size() - 2));
}

/* statement = part {("→" | "->") part}    (arrows inside literals do not cut) */
std::vector<std::string> splitArrow(std::string_view text)
{
    std::string rewritten;
    rewritten.reserve(text.size());
    bool inString = false;
    {
        bool pendingMinus = false; // a "-" outside a string, not yet copied
        for (IndexedText::Walk walk(text); !walk.atEnd();) {
            const std::string_view c = walk.next();
            if (pendingMinus) {
                pendingMinus = false;
                if (is(c, '>')) {
                    rewritten.append(storeArrow);
                    continue;
                }
                rewritten.push_back('-');
            }
            if (is(c, '\"'))
                inString = !inString;
            else if (!inString && is(c, '-')) {
                pendingMinus = true;
                continue;
            }
            rewritten.append(c);
        }
        if (pendingMinus)
            rewritten.push_back('-');
    }
    auto parts = split(rewritten, storeArrow, false);
    for (auto& part : parts) {
        const std::string_view t = trimmed(part);
        if (t.size() != part.size())
            part = std::string(t);
    }
    return parts;
}

} // namespace kx57::BasicSyntax
