/*
 * Evaluates the text of a TI-BASIC expression to a number or a string by splitting it recursively.
 * evaluateValue trims and balances the text, peels enclosing parentheses, then tries the operator
 * groups from loosest to tightest, the function forms, string joining, a literal and a string
 * variable; what remains goes to ExpressionEngine as numeric text. Operands, arguments and pieces
 * come back through evaluateValue, and the shared depth count bounds that recursion. evaluate adds
 * the final check that a number is finite.
 */
#include "core/basic/TIBasicExpression.h"

#include "base/IndexedText.h"
#include "base/NumberText.h"
#include "base/Unicode.h"
#include "core/basic/BasicScanner.h"
#include "core/basic/TIBasicNumericSource.h"
#include "core/basic/TIBasicSyntax.h"
#include "core/engine/CalculatorError.h"
#include "core/engine/ExpressionEngine.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace kx57 {

namespace {

// An operator as a list of characters, each a single scalar.
struct OperatorChars {
    std::string_view text;
    // Slices of `text`, not copies, so the operator strings must outlive this entry.
    std::vector<std::string_view> parts;
    bool letter;      // "or", "xor", "and"
    bool single;      // "=", "<", ">"
    bool ordering;    // "<", ">"
};

// A group of operators and the first bytes they can start with.
struct OperatorGroup {
    std::vector<OperatorChars> operators;
    // Lets findLastOperator drop most positions with one lookup, before any operator is compared
    // character by character.
    std::array<bool, 256> firstBytes{};
};

// Every operator must be non-empty, since its first byte is read unchecked. The entries keep views
// of the caller's strings; evaluateValue can hold its groups in a static because the operator
// lists are string literals.
OperatorGroup operatorChars(std::span<const std::string_view> operators)
{
    OperatorGroup group;
    auto& result = group.operators;
    for (const std::string_view op : operators) {
        group.firstBytes[static_cast<unsigned char>(op[0])] = true;
        OperatorChars entry{op, {}, op[0] >= 'a' && op[0] <= 'z', op == "=" || op == "<" || op == ">",
                            op == "<" || op == ">"};
        for (std::size_t offset = 0; offset < op.size();) {
            // One part per scalar, not per byte: "≠" takes three bytes but gives one part, so its
            // length in characters is 1.
            const std::size_t from = offset;
            Unicode::decodeNext(op, offset);
            entry.parts.push_back(op.substr(from, offset - from));
        }
        result.push_back(std::move(entry));
    }
    return group;
}

// Spaces and tabs off both ends, by whole characters: a space that carries a
// combining mark goes with its mark.
std::string_view trimSpaces(std::string_view text)
{
    const IndexedText chars(text);
    std::size_t from = 0;
    std::size_t to = chars.size();
    while (from < to && Unicode::isSpaceSeparatorOrTab(chars.scalar(from)))
        ++from;
    while (to > from && Unicode::isSpaceSeparatorOrTab(chars.scalar(to - 1)))
        --to;
    return chars.slice(from, to);
}

// The operator's characters stand at i and no neighbour rules it out.
bool operatorAt(const BasicScanner& chars, std::size_t i, const OperatorChars& op)
{
    const std::size_t n = chars.size();
    const std::size_t length = op.parts.size();
    if (i + length > n)
        return false;
    // Whole characters are compared, so an "=" that carries a combining mark is not taken for the
    // operator.
    for (std::size_t k = 0; k < length; ++k)
        if (chars[i + k] != op.parts[k])
            return false;
    // "or" is no operator inside "floor", nor "and" inside a longer word.
    if (op.letter && ((i > 0 && Unicode::isLowercase(chars.scalar(i - 1)))
                      || (i + length < n && Unicode::isLowercase(chars.scalar(i + length)))))
        return false;
    // "=" belongs to "!=", "<=", ">="; "<" and ">" to "<=" and ">=".
    if (op.single && i != 0 && (chars.is(i - 1, '!') || chars.is(i - 1, '<') || chars.is(i - 1, '>')))
        return false;
    return !(op.ordering && chars.is(i + 1, '='));
}

/* group-expression = operand {operator operand}
   operator         = one of the group, outside parentheses and string literals
   The rightmost operator splits, so operators of one group associate to the
   left; both operands are whole expressions again. */
std::optional<TIBasicExpression::OperatorSplit> findLastOperator(const BasicScanner& chars, const OperatorGroup& group)
{
    // The scan runs forward and overwrites `candidate` at each match, so the last operator
    // remains. "A=B=C" ends as left "A=B" and right "C", which evaluates as (A=B)=C.
    const std::size_t n = chars.size();
    std::optional<TIBasicExpression::OperatorSplit> candidate;
    BasicScanner::Walk walk(chars);
    while (walk.next()) {
        const std::size_t i = walk.index();
        // A surplus ")" drives the depth below zero, and operators after it are then not seen
        // until a "(" brings the depth back to zero.
        if (walk.depth() != 0 || !group.firstBytes[static_cast<unsigned char>(chars.text()[chars.offset(i)])])
            continue;
        for (const auto& op : group.operators) {
            if (!operatorAt(chars, i, op))
                continue;
            const std::size_t after = i + op.parts.size();
            candidate = TIBasicExpression::OperatorSplit{std::string(chars.slice(0, i)), std::string(op.text),
                                                         std::string(chars.slice(after, n))};
            if (after >= n)
                return candidate;
            // resumeAt requires that no quotation mark or parenthesis is skipped; the operators of
            // the three groups contain none.
            walk.resumeAt(after); // an operator's characters are not read again
            break;
        }
    }
    return candidate;
}

/* concatenation = piece {"+" piece}
   A "+" is binary only outside parentheses and string literals, with
   something before it that is neither an operator, "(", "," nor an exponent
   mark ("1E+2"); every other "+" is a sign inside its piece. */
std::vector<std::string> splitAdditionOf(const BasicScanner& chars)
{
    // "!=", "<=" and ">=" need no entry of their own, because the character before the "+" is then
    // "=", which is listed.
    static constexpr std::array<std::string_view, 16> signContext{
        "+", "-", "\u2212", "*", "/", "\u00D7", "\u00F7", "^", "(", ",", "=", "<", ">", "\u2264", "\u2265", "\u2260"};
    std::vector<std::string> pieces;
    std::size_t pieceStart = 0;
    BasicScanner::Walk walk(chars);
    while (walk.next()) {
        const std::size_t i = walk.index();
        if (!chars.is(i, '+') || walk.depth() != 0 || i == 0)
            continue;
        // White space before the "+" is skipped to find the character that decides. In "A+ +B" the
        // second "+" finds the first one behind the space, so it is a sign and the pieces are "A"
        // and " +B".
        std::size_t j = i;
        while (j > 0 && Unicode::isWhiteSpace(chars.scalar(j - 1)))
            --j;
        if (j == 0)
            continue;
        const std::size_t p = j - 1;
        const auto pc = chars[p];
        if (std::find(signContext.begin(), signContext.end(), pc) != signContext.end())
            continue;
        // The digit or point before the E tells an exponent from a name: "1E+2" stays whole, while
        // "E+2" and "AE+2" split at the "+".
        if ((pc == "E" || pc == "e") && p >= 1 && (Unicode::isNumber(chars.scalar(p - 1)) || chars.is(p - 1, '.')))
            continue;
        pieces.emplace_back(chars.slice(pieceStart, i));
        pieceStart = i + 1;
    }
    // Without any binary "+" this is the whole text, so the result has at least one piece.
    pieces.emplace_back(chars.slice(pieceStart, chars.size()));
    return pieces;
}

// Restores the nesting count on every exit.
class DepthGuard {
public:
    explicit DepthGuard(std::int64_t& depth) : depth_(depth), entry_(depth) { ++depth_; }
    // Evaluation can leave by an exception. Without this restore the count would stay raised, and
    // later evaluations with the same object would reach maximumDepth too early.
    ~DepthGuard() { depth_ = entry_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    std::int64_t& depth_;
    std::int64_t entry_;
};

double normalised(double value)
{
    // Negative zero compares equal to 0 and so takes the first branch: iPart(-0.4) truncates to
    // -0.0 and is returned as 0.0.
    return value == 0 ? 0.0 : value; // no negative zero
}

bool isWhole(double value)
{
    // Truncating an infinity gives the same infinity, so the finite test is what keeps it from
    // counting as whole.
    return std::isfinite(value) && std::trunc(value) == value;
}

const VariableTable& emptyTable()
{
    static const VariableTable table;
    return table;
}

} // namespace

const std::vector<std::string_view>& TIBasicExpression::logicOrOperators()
{
    // "or" cannot match the end of "xor", even though it is listed first: the x before it is a
    // lowercase letter, which operatorAt rejects.
    static const std::vector<std::string_view> group{"or", "xor"};
    return group;
}

const std::vector<std::string_view>& TIBasicExpression::logicAndOperators()
{
    static const std::vector<std::string_view> group{"and"};
    return group;
}

const std::vector<std::string_view>& TIBasicExpression::comparisonOperators()
{
    static const std::vector<std::string_view> group{"!=",     "<=", ">=", "\u2260", "\u2264",
                                                     "\u2265", "=",  "<",  ">"};
    return group;
}

bool TIBasicExpression::isEnclosed(std::string_view text)
{
    return BasicScanner(text).enclosed();
}

std::optional<TIBasicExpression::OperatorSplit> TIBasicExpression::lastOperator(
    std::string_view text, std::span<const std::string_view> operators)
{
    return findLastOperator(BasicScanner(text), operatorChars(operators));
}

std::vector<std::string> TIBasicExpression::splitAddition(std::string_view text)
{
    return splitAdditionOf(BasicScanner(text));
}

double TIBasicExpression::comparisonValue(double value)
{
    // Going through a 14-digit text drops the last bits of rounding noise, so 0.1+0.2 and 0.3
    // compare equal although their doubles differ. Both sides of a comparison must pass through
    // here.
    const auto read = NumberText::parseDouble(NumberText::general(value, 14));
    if (read && std::isfinite(*read))
        return *read;
    return value;
}

std::string TIBasicExpression::numberText(double value)
{
    char buffer[64];
    // This overload writes the shortest text that reads back as the same double, which fits well
    // within 64 characters.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // A whole number written without point or exponent gets ".0", so 3 becomes "3.0"; "1e+30" and
    // the texts of infinity and NaN stay as they are.
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos)
        text += ".0";
    return text;
}

BasicValue TIBasicExpression::evaluate(std::string_view text)
{
    BasicValue value = evaluateValue(text);
    // evaluateValue hands on the engine's number unchecked, so an infinite or NaN end result is
    // turned into an error here.
    if (value.isNumber() && !std::isfinite(value.rawNumber()))
        throw CalculatorError::overflow();
    return value;
}

/* expression     = "(" expression ")"
                  | or-expression
   or-expression  = and-expression {("or" | "xor") and-expression}
   and-expression = comparison {"and" comparison}
   comparison     = term {("=" | "!=" | "≠" | "<" | "<=" | "≤" | ">" | ">=" | "≥") term}
   term           = function-form
                  | concatenation          (the text holds a quotation mark or "Str")
                  | '"' {character - '"'} '"'
                  | "Str" digit
                  | numeric-text
   Spaces and tabs around any of them are trimmed; a missing closing quote
   and missing closing parentheses are supplied first. */
BasicValue TIBasicExpression::evaluateValue(std::string_view text)
{
    // The length is counted in bytes. Both limits are tested before the guard raises the count,
    // and at each level of the recursion, so deep nesting ends in an error instead of exhausting
    // the stack.
    if (text.size() > maximumTextBytes || depth >= maximumDepth)
        throw CalculatorError::tooComplex();
    const DepthGuard guard(depth);

    // `t`, `chars` and the slices taken from them are views into this string, so it must stay
    // alive and unchanged until the function returns.
    const std::string balanced = BasicSyntax::balance(trimSpaces(text));
    if (balanced.empty())
        throw CalculatorError::syntax("Enter an expression.");
    std::string_view t = balanced;
    // Peels one pair per turn, so "((A))" becomes "A". "(A)+(B)" is left alone, since its first
    // parenthesis does not close at the end.
    while (isEnclosed(t))
        t = trimSpaces(t.substr(1, t.size() - 2));

    // Loosest first, because the first group that splits ends up outermost: "A=1 or B=2" must be
    // cut at "or" before its comparisons are seen. The scan of one group ignores the operators of
    // the others.
    static const std::array<OperatorGroup, 3> groups{
        operatorChars(logicOrOperators()), operatorChars(logicAndOperators()), operatorChars(comparisonOperators())};
    const BasicScanner chars(t);
    for (const auto& group : groups)
        if (const auto split = findLastOperator(chars, group))
            return binary(*split);

    if (auto form = functionForm(chars))
        return std::move(*form);

    // Only a quotation mark or the letters of "Str" can bring a string in.
    if (chars.contains("\"") || chars.contains("Str")) {
        // The pieces need not be strings: length("AB")+1 comes here because of its quotation
        // marks, gives the numbers 2 and 1, and is added up to 3 by concatenation.
        const auto pieces = splitAdditionOf(chars);
        // A single piece is the same text again; passing it on would recurse without progress
        // until the depth limit.
        if (pieces.size() >= 2)
            return concatenation(pieces);
    }

    if (chars.is(0, '"')) {
        const std::size_t n = chars.size();
        // The literal has to close at the very last character. In "A"B the closing mark is at
        // index 2 while the last index is 3, so this is an error.
        if (chars.literalEnd(0) != n - 1)
            throw CalculatorError::syntax("Unexpected text after string.");
        return BasicValue::fromString(std::string(chars.slice(1, n - 1)));
    }

    if (BasicSyntax::isStringVariable(t)) {
        const auto found = strings.find(std::string(t));
        if (found == strings.end())
            throw CalculatorError::undefinedVariable(std::string(t));
        return BasicValue::fromString(found->second);
    }

    // Whatever is left is numeric. The engine gets an empty variable table, so it can look up no
    // values there.
    return BasicValue::fromNumber(ExpressionEngine{}.evaluate(numericSource(t), emptyTable(), angleMode));
}

std::string TIBasicExpression::numericSource(std::string_view text) { return TIBasicNumericSource(*this).text(text); }

BasicValue TIBasicExpression::binary(const OperatorSplit& split)
{
    // Both operands are evaluated whatever the operator, without short-circuiting: an error on the
    // right surfaces even if the left alone would settle "and" or "or". The bare number() calls
    // are made for their failure on an infinity or NaN, so a bad left operand is reported before
    // the right one is evaluated.
    BasicValue left = evaluateValue(split.left);
    if (left.isNumber())
        left.number();
    BasicValue right = evaluateValue(split.right);
    if (right.isNumber())
        right.number();

    const std::string_view op = split.op;
    bool result = false;
    if (op == "or" || op == "xor" || op == "and") {
        // number() also fails for a string, so logic operators accept numbers alone; any nonzero
        // number counts as true.
        const bool a = left.number() != 0;
        const bool b = right.number() != 0;
        result = op == "or" ? (a || b) : op == "and" ? (a && b) : (a != b);
    } else if (op == "=" || op == "!=" || op == "\u2260") {
        bool equal = false;
        if (left.isNumber() && right.isNumber())
            equal = comparisonValue(left.rawNumber()) == comparisonValue(right.rawNumber());
        else if (left.isString() && right.isString())
            equal = left == right;
        else
            throw CalculatorError::domain("Cannot compare a string with a number.");
        result = op == "=" ? equal : !equal;
    } else {
        // Strings have no ordering here: number() rejects them, unlike the equality branch, which
        // compares two strings.
        const double a = comparisonValue(left.number());
        const double b = comparisonValue(right.number());
        if (op == "<")
            result = a < b;
        else if (op == ">")
            result = a > b;
        else if (op == "<=" || op == "\u2264")
            result = a <= b;
        else
            result = a >= b;
    }
    return BasicValue::fromNumber(result ? 1 : 0);
}

/* function-form = ("not" | "length") "(" expression ")"
                | ("int" | "iPart" | "fPart") "(" expression ")"
                | "round" "(" expression ["," expression] ")"
                | "sub" "(" expression "," expression "," expression ")"
   The form must span the whole text: its parenthesis closes at the end. */
std::optional<BasicValue> TIBasicExpression::functionForm(const BasicScanner& chars)
{
    static constexpr std::array<std::string_view, 7> forms{"not", "int", "iPart", "fPart", "round", "length", "sub"};
    const std::string_view t = chars.text();
    // A cheap way out for most texts. It also guarantees at least one character, so n - 1 below
    // cannot wrap around.
    if (t.empty() || t.back() != ')')
        return std::nullopt;
    const std::size_t n = chars.size();
    for (const std::string_view name : forms) {
        const std::size_t open = name.size();
        // For "int(1)+int(2)" the first parenthesis closes at index 5 and not at the last index
        // 12, so it is no function form and the text goes on to the later steps.
        if (!chars.spells(0, name) || !chars.is(open, '(') || chars.closing(open) != n - 1)
            continue;
        const std::string_view inner = chars.slice(open + 1, n - 1);
        if (name == "not")
            return BasicValue::fromNumber(evaluateValue(inner).number() == 0 ? 1 : 0);
        if (name == "length") {
            const BasicValue value = evaluateValue(inner);
            if (value.isNumber()) {
                value.number(); // an infinity is an overflow, not a type error
                throw CalculatorError::domain("length requires a string.");
            }
            // Counts characters, not bytes: a letter with a combining accent is one.
            return BasicValue::fromNumber(static_cast<double>(IndexedText(value.text()).size()));
        }
        if (name == "sub")
            return substring(inner);
        return rounding(name, inner);
    }
    return std::nullopt;
}

/* rounding-arguments = expression ["," expression]
   The second argument, the decimals, for "round" only. */
BasicValue TIBasicExpression::rounding(std::string_view name, std::string_view inner)
{
    const auto arguments = BasicSyntax::arguments(inner);
    const bool countOk = arguments.size() == 1 || (name == "round" && arguments.size() == 2);
    if (!countOk)
        throw CalculatorError::syntax("Invalid arguments to " + std::string(name) + ".");
    const double x = evaluateValue(arguments[0]).number();
    // The three differ below zero: for -2.5, int gives -3, iPart gives -2 and fPart gives -0.5.
    if (name == "int")
        return BasicValue::fromNumber(normalised(std::floor(x)));
    if (name == "iPart")
        return BasicValue::fromNumber(normalised(std::trunc(x)));
    if (name == "fPart")
        return BasicValue::fromNumber(normalised(x - std::trunc(x)));
    if (arguments.size() == 1) {
        // Without a decimals argument, round goes through a 10-digit text. Near the largest double
        // this can round up out of range, which is reported as an overflow.
        const auto read = NumberText::parseDouble(NumberText::general(x, 10));
        if (!read || !std::isfinite(*read))
            throw CalculatorError::overflow();
        return BasicValue::fromNumber(normalised(*read));
    }
    const double n = evaluate(arguments[1]).number();
    // This check must stay ahead of the table lookup, since n becomes the index into the ten
    // powers.
    if (!isWhole(n) || n < 0 || n > 9)
        throw CalculatorError::domain("round decimals must be an integer from 0 to 9.");
    static constexpr std::array<double, 10> powers{1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    const double s = powers[static_cast<std::size_t>(n)];
    const double scaled = x * s;
    // Scaling can overflow, as with 1e300 and 9 decimals. A number that large has no fractional
    // digits to round, so it is returned unchanged.
    if (!std::isfinite(scaled))
        return BasicValue::fromNumber(x);
    // Halves go away from zero: 1.25 with 1 decimal scales to 12.5, rounds to 13 and gives 1.3.
    return BasicValue::fromNumber(normalised(std::round(scaled) / s));
}

/* arguments = string-expression "," expression "," expression */
BasicValue TIBasicExpression::substring(std::string_view inner)
{
    static const std::string usage = "sub(string,start,length) needs three arguments.";
    const auto arguments = BasicSyntax::arguments(inner);
    if (arguments.size() != 3)
        throw CalculatorError::syntax(usage);
    const BasicValue source = evaluateValue(arguments[0]);
    if (source.isNumber()) {
        // Called for its failure, so that an infinite first argument is not reported as a usage
        // error.
        source.number();
        throw CalculatorError::syntax(usage);
    }
    const double start = evaluateValue(arguments[1]).number();
    const double length = evaluateValue(arguments[2]).number();
    const IndexedText chars(source.text());
    const double count = static_cast<double>(chars.size());
    // Everything is tested as doubles before the casts below, so no negative, fractional or huge
    // value reaches them. A start one past the end is allowed, but leaves room for length 0 alone.
    if (!isWhole(start) || !isWhole(length) || start < 1 || length < 0 || start > count + 1
        || length > count - start + 1)
        throw CalculatorError::domain("Substring is outside the string.");
    // Positions count from 1: sub("ABCDE",2,3) gives first 1 and taken 3, so the slice from 1 to 4
    // is "BCD".
    const auto first = static_cast<std::size_t>(start) - 1;
    const auto taken = static_cast<std::size_t>(length);
    if (taken == 0)
        return BasicValue::fromString(std::string());
    return BasicValue::fromString(std::string(chars.slice(first, first + taken)));
}

// The pieces of a text cut at its binary "+" signs: strings joined, or
// numbers added when no piece is a string.
BasicValue TIBasicExpression::concatenation(const std::vector<std::string>& pieces)
{
    std::vector<BasicValue> values;
    values.reserve(pieces.size());
    bool anyString = false;
    // All pieces are evaluated before their kinds are compared, so an error inside a later piece
    // takes precedence over a mix of strings and numbers.
    for (const auto& piece : pieces) {
        BasicValue value = evaluateValue(piece);
        if (value.isNumber() && !std::isfinite(value.rawNumber()))
            throw CalculatorError::overflow();
        anyString = anyString || value.isString();
        values.push_back(std::move(value));
    }
    if (!anyString) {
        double sum = 0;
        for (const auto& value : values)
            sum += value.rawNumber();
        // Finite pieces can still add up to an infinity, so the sum needs its own check.
        if (!std::isfinite(sum))
            throw CalculatorError::overflow();
        return BasicValue::fromNumber(sum);
    }
    std::string result;
    for (const auto& value : values) {
        if (!value.isString())
            throw CalculatorError::domain("String concatenation requires strings on both sides.");
        result += value.text();
        // Tested after each piece, so repeated joining stops soon after passing the limit; a
        // result of exactly maximumTextBytes is accepted.
        if (result.size() > maximumTextBytes)
            throw CalculatorError::tooComplex();
    }
    return BasicValue::fromString(std::move(result));
}

} // namespace kx57
