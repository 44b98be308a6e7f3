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

// Characters that never join a neighbour into one cluster on their own
// account (cluster-break class Other, not pictographic): ASCII and the
// symbols TI-BASIC programs are full of. A boundary between two of them is
// certain, except CR LF.
bool isSimple(char32_t c)
{
    if (c < 0x80)
        return true;
    switch (c) {
    case 0x00B2: // ²
    case 0x00B3: // ³
    case 0x00B9: // ¹
    case 0x00D7: // ×
    case 0x00F7: // ÷
    case 0x03B8: // θ
    case 0x03C0: // π
    case 0x2014: // —
    case 0x207B: // ⁻
    case 0x2192: // →
    case 0x221A: // √
    case 0x2260: // ≠
    case 0x2264: // ≤
    case 0x2265: // ≥
        return true;
    default:
        return false;
    }
}

} // namespace

std::string_view Characters::nextSlow()
{
    if (atEnd())
        return {};
    const std::size_t start = position_;
    if (region_) {
        if (position_ < regionEnd_) {
            region_->next();
            position_ = regionStart_ + region_->position();
            return text_.substr(start, position_ - start);
        }
        region_.reset();
    }
    const std::size_t size = text_.size();
    const unsigned char byte = static_cast<unsigned char>(text_[start]);
    if (byte < 0x80 && byte != '\r' && (start + 1 == size || static_cast<unsigned char>(text_[start + 1]) < 0x80))
        return text_.substr(start, (position_ = start + 1) - start);
    std::size_t second = start;
    char32_t first = Unicode::decodeNext(text_, second);
    if (isSimple(first)) {
        if (second == size)
            return text_.substr(start, (position_ = size) - start);
        std::size_t third = second;
        const char32_t next = Unicode::decodeNext(text_, third);
        if (first == U'\r' && next == U'\n')
            return text_.substr(start, (position_ = third) - start);
        if (isSimple(next))
            return text_.substr(start, (position_ = second) - start);
    }
    // A stretch that needs the full rules: up to the first pair of simple
    // characters (never CR LF), where a boundary is certain.
    std::size_t end = second;
    while (end < size) {
        std::size_t after = end;
        const char32_t next = Unicode::decodeNext(text_, after);
        if (isSimple(first) && isSimple(next) && !(first == U'\r' && next == U'\n'))
            break;
        first = next;
        end = after;
    }
    regionStart_ = start;
    regionEnd_ = end;
    region_.emplace(text_.substr(start, end - start));
    region_->next();
    position_ = regionStart_ + region_->position();
    return text_.substr(start, position_ - start);
}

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
    Characters cursor(text);
    while (!cursor.atEnd()) {
        const std::size_t at = cursor.position();
        const std::string_view c = cursor.next();
        if (is(c, '\"')) {
            inString = !inString;
        } else if (!inString) {
            if (is(c, '('))
                ++depth;
            else if (is(c, ')'))
                --depth;
            else if ((asciiSeparator ? is(c, separator[0]) : c == separator) && (!parentheses || depth == 0)) {
                parts.emplace_back(text.substr(partStart, at - partStart));
                partStart = cursor.position();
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
    Characters cursor(text);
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
    Characters cursor(text);
    while (!cursor.atEnd()) {
        const std::string_view c = cursor.next();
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
    std::string_view first;
    std::string_view last;
    std::size_t clusters = 0;
    {
        Characters cursor(completed);
        while (!cursor.atEnd()) {
            last = cursor.next();
            if (clusters++ == 0)
                first = last;
        }
    } // closed before arguments() walks the text again
    if (clusters < 2 || first != "(" || last != ")")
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
        Characters cursor(text);
        while (!cursor.atEnd()) {
            const std::string_view c = cursor.next();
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
    } // closed before split() walks the rewritten text
    auto parts = split(rewritten, storeArrow, false);
    for (auto& part : parts) {
        const std::string_view t = trimmed(part);
        if (t.size() != part.size())
            part = std::string(t);
    }
    return parts;
}

} // namespace kx57::BasicSyntax
