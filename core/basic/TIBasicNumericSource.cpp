/*
 * Turns numeric TI-BASIC text into engine text in one left-to-right pass that appends to a result
 * string. Literals, constants, variables and the pending key become numbers on the spot, while
 * groups and TI-BASIC's own functions go back through the shared expression object's
 * evaluateValue, which returns their values. A name table built at compile time decides which
 * treatment a word gets. The pass changes state: reading getKey consumes the expression object's
 * key, so rewriting the same text twice can give different results.
 */
#include "core/basic/TIBasicNumericSource.h"

#include "base/NumberText.h"
#include "base/Unicode.h"
#include "core/basic/BasicScanner.h"
#include "core/basic/TIBasicExpression.h"
#include "core/basic/TIBasicSyntax.h"
#include "core/engine/CalculatorError.h"
#include "core/engine/ExpressionFunctions.h"
#include "core/engine/ExpressionLexer.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kx57 {

namespace {

// The kind selects the branch in text(): a calculatorFunction is copied by name for the engine,
// while a basicFunction is evaluated here and leaves only its number.
enum class NameKind { calculatorFunction, basicFunction, getKey, answer, pi, e };

struct Name {
    std::string_view text;
    NameKind kind;
};

// TI-BASIC's own names; the engine's functions join them from its list.
constexpr std::array<Name, 12> ownNames{{
    {"getKey", NameKind::getKey},
    {"length", NameKind::basicFunction},
    {"iPart", NameKind::basicFunction},
    {"fPart", NameKind::basicFunction},
    {"round", NameKind::basicFunction},
    {"nRoot", NameKind::calculatorFunction},
    {"not", NameKind::basicFunction},
    {"sub", NameKind::basicFunction},
    {"int", NameKind::basicFunction},
    {"Ans", NameKind::answer},
    {"pi", NameKind::pi},
    {"e", NameKind::e},
}};

// Sizes the table below, so its filter must match the one in the fill loop. A smaller count would
// index past the array; a larger one would leave entries with empty text, whose first character
// the lookup reads.
constexpr std::size_t passedOnCount
    = std::ranges::count_if(expression::functionList, [](const auto& f) { return !f.basicName.empty(); });

// Longest first, so that a longer name wins at the same position.
constexpr std::array<Name, ownNames.size() + passedOnCount> names = [] {
    std::array<Name, ownNames.size() + passedOnCount> all{};
    std::size_t count = 0;
    for (const Name& name : ownNames)
        all[count++] = name;
    for (const expression::FunctionInfo& function : expression::functionList)
        if (!function.basicName.empty())
            all[count++] = {function.basicName, NameKind::calculatorFunction};
    // The sort need not be stable: two different names of equal length cannot both match at one
    // position.
    std::ranges::sort(all, [](const Name& a, const Name& b) { return a.text.size() > b.text.size(); });
    return all;
}();

constexpr std::string_view piText = "(3.141592653589793)";
constexpr std::string_view eText = "(2.718281828459045)";

// The parentheses keep a negative value together as one operand: with A = -2, A^2 reads as (-2)^2
// and not as -(2^2).
void appendValue(std::string& out, double value)
{
    out += '(';
    out += TIBasicExpression::numberText(value);
    out += ')';
}

} // namespace

/* numeric-text = {item}
   item         = space | "π" | group | literal | name | variable | other
   group        = "(" expression {"," expression} ")"
   literal      = mantissa [("E" | "e") ["+" | "-"] digit {digit}]
   mantissa     = digit {digit} ["." {digit}] | "." digit {digit}
   name         = "getKey" | "Ans" | "pi" | "e" | calculator-function
                | ("not" | "int" | "iPart" | "fPart" | "round" | "length" | "sub") "(" ... ")"
   variable     = "A" | ... | "Z" | "θ"
   other        = any character but a letter or a quotation mark, copied as it is
   Names are matched longest first, with nothing required after them. Every
   value, a group's arguments included, is written into the engine text as a
   number in parentheses. */
std::string TIBasicNumericSource::text(std::string_view text)
{
    const BasicScanner chars(text);
    const std::size_t n = chars.size();
    std::string r;
    r.reserve(text.size() + 16);
    // True while the last item written was a literal. White space leaves it set, so "2 3" is
    // rejected, whereas "2(3)" and "2A" pass.
    bool afterLiteral = false;
    std::size_t i = 0;
    while (i < n) {
        const char32_t c = chars.scalar(i);
        const auto ch = chars[i];
        if (Unicode::isWhiteSpace(c)) {
            r += ' ';
            ++i;
            continue;
        }
        // Must come before the alphabetic branch: π is a letter but not in the name table, so it
        // would end there as an unsupported name.
        if (ch == "\u03C0") {
            r += piText;
            afterLiteral = false;
            ++i;
            continue;
        }
        if (chars.is(i, '(')) {
            const auto close = chars.closing(i);
            if (!close)
                throw CalculatorError::syntax("Missing closing parenthesis.");
            const auto arguments = BasicSyntax::arguments(chars.slice(i + 1, *close));
            r += '(';
            bool first = true;
            for (const auto& argument : arguments) {
                // Each argument is evaluated on its own, so the engine sees finished numbers:
                // (1+2,4) arrives as the pair 3 and 4.
                const BasicValue value = expression_.evaluateValue(argument);
                if (value.isString())
                    throw CalculatorError::domain("A numeric expression is required.");
                if (!first)
                    r += ',';
                r += TIBasicExpression::numberText(value.number());
                first = false;
            }
            r += ')';
            afterLiteral = false;
            i = *close + 1;
            continue;
        }
        if (chars.isDigit(i) || chars.is(i, '.')) {
            if (afterLiteral)
                throw CalculatorError::syntax("Adjacent numeric literals require an operator.");
            const std::size_t start = i;
            const expression::ExpressionLexer::Literal extent = expression::ExpressionLexer::literalAt(chars, i);
            // Rejects a lone "." for having no digits and "1.2.3" for the second point after its
            // mantissa.
            if (!extent.digits || chars.is(extent.mantissaEnd, '.'))
                throw CalculatorError::syntax("Invalid decimal literal.");
            // A lower-case "e" without exponent digits starts a name.
            if (extent.bareExponent && (extent.capital || extent.sign))
                throw CalculatorError::syntax("Scientific notation requires exponent digits.");
            i = extent.end;
            if (chars.is(i, '.'))
                throw CalculatorError::syntax("Invalid numeric literal.");
            const std::string_view literal = chars.slice(start, i);
            // Short literals without an exponent always read as finite numbers.
            if (literal.size() > 300 || literal.find_first_of("Ee") != std::string_view::npos) {
                // The parse is only a check; the literal's own text is what gets copied. A literal
                // of 300 characters without an exponent stays below 1E300, under the largest
                // double of about 1.8E308, so it can skip this.
                const auto value = NumberText::parseDouble(literal);
                if (!value)
                    throw CalculatorError::syntax("Invalid numeric literal.");
                if (!std::isfinite(*value))
                    throw CalculatorError::overflow();
            }
            r += '(';
            r += literal;
            r += ')';
            afterLiteral = true;
            continue;
        }
        if (Unicode::isAlphabetic(c)) {
            const Name* match = nullptr;
            for (const auto& name : names) {
                // Comparing first bytes is a cheap filter before the full comparison.
                if (name.text[0] == ch[0] && chars.spells(i, name.text)) {
                    match = &name;
                    break;
                }
            }
            afterLiteral = false;
            if (match) {
                // The table's names are ASCII, so their byte length is also their character count.
                const std::size_t after = i + match->text.size();
                switch (match->kind) {
                case NameKind::getKey:
                    expression_.keyRead = true;
                    // Zero means that no key is waiting; the flag reports this to the owner of the
                    // expression.
                    if (expression_.lastKey == 0)
                        expression_.yieldForKey = true;
                    appendValue(r, static_cast<double>(expression_.lastKey));
                    // A key is read once: with 105 pending, getKey+getKey yields 105 and then 0,
                    // and the second read also requests the yield.
                    expression_.lastKey = 0;
                    i = after;
                    break;
                case NameKind::answer: {
                    // An Ans that was never stored reads as 0, as do unset variables below.
                    const auto found = expression_.variables.find("Ans");
                    appendValue(r, found == expression_.variables.end() ? 0.0 : found->second);
                    i = after;
                    break;
                }
                case NameKind::pi:
                    r += piText;
                    i = after;
                    break;
                case NameKind::e:
                    r += eText;
                    i = after;
                    break;
                case NameKind::calculatorFunction:
                    // Only the name is copied. The next pass of the loop treats the parenthesis
                    // after it as a group, which evaluates the arguments.
                    r += match->text;
                    i = after;
                    break;
                case NameKind::basicFunction: {
                    if (!chars.is(after, '('))
                        throw CalculatorError::syntax(std::string(match->text) + " requires parentheses.");
                    const auto close = chars.closing(after);
                    // Unlike a plain group, a call may lack its closing parenthesis and then runs
                    // to the end of the text. The slice keeps the name: int(2.5)+1 passes on
                    // int(2.5) and leaves +1 to the loop.
                    const std::size_t end = close ? *close + 1 : n;
                    const BasicValue value = expression_.evaluateValue(chars.slice(i, end));
                    if (value.isString())
                        throw CalculatorError::domain("A numeric expression is required.");
                    appendValue(r, value.number());
                    i = end;
                    break;
                }
                }
                continue;
            }
            // A variable is one character, so AB becomes two values side by side.
            if (BasicSyntax::isNumericVariable(ch)) {
                const auto found = expression_.variables.find(std::string(ch));
                appendValue(r, found == expression_.variables.end() ? 0.0 : found->second);
                ++i;
                continue;
            }
            // Gathers the whole run of letters so that the message shows the full word.
            std::size_t k = i;
            while (k < n && Unicode::isAlphabetic(chars.scalar(k)))
                ++k;
            throw CalculatorError::syntax("Unsupported command or variable \u2018" + std::string(chars.slice(i, k))
                                          + "\u2019.");
        }
        // Reached only for quotes outside a TI-BASIC function call, whose slice is skipped whole;
        // length can therefore take a string.
        if (chars.is(i, '"'))
            throw CalculatorError::domain("A numeric expression cannot contain a string.");
        r += ch;
        afterLiteral = false;
        ++i;
    }
    // The limit applies to the rewritten text, which can outgrow its source: the two bytes of π
    // become 19.
    if (r.size() > TIBasicExpression::maximumTextBytes)
        throw CalculatorError::tooComplex();
    return r;
}

} // namespace kx57
