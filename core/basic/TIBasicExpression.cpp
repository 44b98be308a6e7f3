#include "core/basic/TIBasicExpression.h"

#include "base/NumberText.h"
#include "base/Unicode.h"
#include "core/basic/TIBasicSyntax.h"
#include "core/engine/CalculatorError.h"
#include "core/engine/ExpressionEngine.h"

#include <unicode/uchar.h>

#include <array>
#include <charconv>
#include <cmath>

namespace kx57 {

namespace {

// The characters (grapheme clusters) of a text, by index. ASCII text is
// indexed by byte without segmenting it.
class Chars {
public:
    explicit Chars(std::string_view text) : text_(text), ascii_(Unicode::isAscii(text))
    {
        if (!ascii_) {
            const auto clusters = Unicode::graphemes(text);
            offsets_.reserve(clusters.size() + 1);
            for (const auto cluster : clusters)
                offsets_.push_back(static_cast<std::size_t>(cluster.data() - text.data()));
            offsets_.push_back(text.size());
        }
    }

    std::size_t size() const { return ascii_ ? text_.size() : offsets_.size() - 1; }
    std::size_t offset(std::size_t i) const { return ascii_ ? i : offsets_[i]; }
    std::string_view operator[](std::size_t i) const
    {
        return ascii_ ? text_.substr(i, 1) : text_.substr(offsets_[i], offsets_[i + 1] - offsets_[i]);
    }
    // Characters from..to (exclusive) as text.
    std::string_view slice(std::size_t from, std::size_t to) const
    {
        return text_.substr(offset(from), offset(to) - offset(from));
    }
    bool is(std::size_t i, char c) const
    {
        if (ascii_)
            return text_[i] == c;
        const auto ch = (*this)[i];
        return ch.size() == 1 && ch[0] == c;
    }
    char32_t scalar(std::size_t i) const
    {
        return ascii_ ? static_cast<char32_t>(text_[i]) : Unicode::firstScalar((*this)[i]);
    }

private:
    std::string_view text_;
    bool ascii_;
    std::vector<std::size_t> offsets_;
};

bool isLowerCase(char32_t c)
{
    if (c < 0x80)
        return c >= 'a' && c <= 'z';
    return u_isULowercase(static_cast<UChar32>(c));
}

bool isUnicodeNumber(char32_t c)
{
    if (c < 0x80)
        return c >= '0' && c <= '9';
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_N_MASK) != 0;
}

bool isLetter(char32_t c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return Unicode::isAlphabetic(c);
}

bool isWhite(char32_t c)
{
    if (c < 0x80)
        return c == ' ' || (c >= '\t' && c <= '\r');
    return Unicode::isWhiteSpace(c);
}

// Spaces and tabs off both ends, by whole characters.
std::string_view trimSpaces(std::string_view text)
{
    if (Unicode::isAscii(text)) {
        std::size_t from = 0;
        std::size_t to = text.size();
        while (from < to && (text[from] == ' ' || text[from] == '\t'))
            ++from;
        while (to > from && (text[to - 1] == ' ' || text[to - 1] == '\t'))
            --to;
        return text.substr(from, to - from);
    }
    const Chars chars(text);
    std::size_t from = 0;
    std::size_t to = chars.size();
    while (from < to && Unicode::isSpaceSeparatorOrTab(chars.scalar(from)))
        ++from;
    while (to > from && Unicode::isSpaceSeparatorOrTab(chars.scalar(to - 1)))
        --to;
    return chars.slice(from, to);
}

// The parenthesis opened at `from` closes at the last character; quoted text
// is skipped.
bool enclosedFrom(const Chars& chars, std::size_t from)
{
    const std::size_t n = chars.size();
    if (from >= n || !chars.is(from, '(') || !chars.is(n - 1, ')'))
        return false;
    long count = 0;
    for (std::size_t i = from; i < n; ++i) {
        if (chars.is(i, '"')) {
            ++i;
            while (i < n && !chars.is(i, '"'))
                ++i;
            continue;
        }
        if (chars.is(i, '('))
            ++count;
        else if (chars.is(i, ')'))
            --count;
        if (count == 0)
            return i == n - 1;
    }
    return false;
}

// Index of the ")" that closes the "(" at `open`, quotes skipped; absent when
// the text ends first.
std::optional<std::size_t> matchingClose(const Chars& chars, std::size_t open)
{
    long count = 1;
    bool inString = false;
    for (std::size_t i = open + 1; i < chars.size(); ++i) {
        if (chars.is(i, '"')) {
            inString = !inString;
            continue;
        }
        if (inString)
            continue;
        if (chars.is(i, '('))
            ++count;
        else if (chars.is(i, ')') && --count == 0)
            return i;
    }
    return std::nullopt;
}

// An operator as a list of characters, each a single scalar.
struct OperatorChars {
    std::string_view text;
    std::vector<std::string_view> parts;
    bool letter;      // "or", "xor", "and"
    bool single;      // "=", "<", ">"
    bool ordering;    // "<", ">"
};

// A group of operators and the first bytes they can start with.
struct OperatorGroup {
    std::vector<OperatorChars> operators;
    std::array<bool, 256> firstBytes{};
};

OperatorGroup operatorChars(std::span<const std::string_view> operators)
{
    OperatorGroup group;
    auto& result = group.operators;
    for (const std::string_view op : operators) {
        group.firstBytes[static_cast<unsigned char>(op[0])] = true;
        OperatorChars entry{op, {}, op[0] >= 'a' && op[0] <= 'z', op == "=" || op == "<" || op == ">",
                            op == "<" || op == ">"};
        for (std::size_t offset = 0; offset < op.size();) {
            const std::size_t from = offset;
            Unicode::decodeNext(op, offset);
            entry.parts.push_back(op.substr(from, offset - from));
        }
        result.push_back(std::move(entry));
    }
    return group;
}

std::optional<TIBasicExpression::OperatorSplit> findLastOperator(const Chars& chars, const OperatorGroup& group)
{
    const std::size_t n = chars.size();
    long count = 0;
    bool inString = false;
    std::optional<TIBasicExpression::OperatorSplit> candidate;
    std::size_t i = 0;
    while (i < n) {
        if (inString) {
            if (chars.is(i, '"'))
                inString = false;
            ++i;
            continue;
        }
        if (chars.is(i, '"')) {
            inString = true;
            ++i;
            continue;
        }
        if (chars.is(i, '('))
            ++count;
        else if (chars.is(i, ')'))
            --count;
        if (count != 0) {
            ++i;
            continue;
        }
        const std::string_view here = chars[i];
        if (!group.firstBytes[static_cast<unsigned char>(here[0])]) {
            ++i;
            continue;
        }
        bool matched = false;
        for (const auto& op : group.operators) {
            const std::size_t length = op.parts.size();
            if (here != op.parts[0] || i + length > n)
                continue;
            bool equal = true;
            for (std::size_t k = 1; k < length && equal; ++k)
                equal = chars[i + k] == op.parts[k];
            if (!equal)
                continue;
            if (op.letter) {
                if (i > 0 && isLowerCase(chars.scalar(i - 1)))
                    continue;
                if (i + length < n && isLowerCase(chars.scalar(i + length)))
                    continue;
            }
            if (op.single && i != 0 && (chars.is(i - 1, '!') || chars.is(i - 1, '<') || chars.is(i - 1, '>')))
                continue;
            if (op.ordering && i + 1 < n && chars.is(i + 1, '='))
                continue;
            candidate = TIBasicExpression::OperatorSplit{std::string(chars.slice(0, i)), std::string(op.text),
                                                         std::string(chars.slice(i + length, n))};
            if (i + length >= n)
                return candidate;
            i += length;
            count = 0;
            matched = true;
            break;
        }
        if (!matched)
            ++i;
    }
    return candidate;
}

std::vector<std::string> splitAdditionOf(const Chars& chars)
{
    static constexpr std::array<std::string_view, 16> signContext{
        "+", "-", "\u2212", "*", "/", "\u00D7", "\u00F7", "^", "(", ",", "=", "<", ">", "\u2264", "\u2265", "\u2260"};
    const std::size_t n = chars.size();
    std::vector<std::string> pieces;
    std::size_t pieceStart = 0;
    long count = 0;
    std::size_t i = 0;
    while (i < n) {
        if (chars.is(i, '"')) {
            ++i;
            while (i < n && !chars.is(i, '"'))
                ++i;
            if (i < n)
                ++i;
            continue;
        }
        if (chars.is(i, '('))
            ++count;
        else if (chars.is(i, ')'))
            --count;
        else if (chars.is(i, '+') && count == 0 && i >= 1) {
            std::size_t j = i;
            while (j > 0 && isWhite(chars.scalar(j - 1)))
                --j;
            if (j > 0) {
                const std::size_t p = j - 1;
                const auto pc = chars[p];
                bool cut = true;
                for (const auto s : signContext)
                    if (pc == s)
                        cut = false;
                if (cut && (pc == "E" || pc == "e") && p >= 1
                    && (isUnicodeNumber(chars.scalar(p - 1)) || chars.is(p - 1, '.')))
                    cut = false;
                if (cut) {
                    pieces.emplace_back(chars.slice(pieceStart, i));
                    pieceStart = i + 1;
                }
            }
        }
        ++i;
    }
    pieces.emplace_back(chars.slice(pieceStart, n));
    return pieces;
}

// Restores the nesting count on every exit.
class DepthGuard {
public:
    explicit DepthGuard(std::int64_t& depth) : depth_(depth), entry_(depth) { ++depth_; }
    ~DepthGuard() { depth_ = entry_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    std::int64_t& depth_;
    std::int64_t entry_;
};

enum class NameKind { calculatorFunction, basicFunction, getKey, answer, pi, e };

struct Name {
    std::string_view text;
    NameKind kind;
};

// Longest first, so that a longer name wins at the same position.
constexpr std::array<Name, 33> names{{
    {"getKey", NameKind::getKey},
    {"length", NameKind::basicFunction},
    {"iPart", NameKind::basicFunction},
    {"fPart", NameKind::basicFunction},
    {"round", NameKind::basicFunction},
    {"floor", NameKind::calculatorFunction},
    {"nRoot", NameKind::calculatorFunction},
    {"asin", NameKind::calculatorFunction},
    {"acos", NameKind::calculatorFunction},
    {"atan", NameKind::calculatorFunction},
    {"sinh", NameKind::calculatorFunction},
    {"cosh", NameKind::calculatorFunction},
    {"tanh", NameKind::calculatorFunction},
    {"sqrt", NameKind::calculatorFunction},
    {"cbrt", NameKind::calculatorFunction},
    {"ceil", NameKind::calculatorFunction},
    {"sin", NameKind::calculatorFunction},
    {"cos", NameKind::calculatorFunction},
    {"tan", NameKind::calculatorFunction},
    {"abs", NameKind::calculatorFunction},
    {"log", NameKind::calculatorFunction},
    {"exp", NameKind::calculatorFunction},
    {"min", NameKind::calculatorFunction},
    {"max", NameKind::calculatorFunction},
    {"nCr", NameKind::calculatorFunction},
    {"nPr", NameKind::calculatorFunction},
    {"not", NameKind::basicFunction},
    {"sub", NameKind::basicFunction},
    {"int", NameKind::basicFunction},
    {"Ans", NameKind::answer},
    {"ln", NameKind::calculatorFunction},
    {"pi", NameKind::pi},
    {"e", NameKind::e},
}};

constexpr std::string_view piText = "(3.141592653589793)";
constexpr std::string_view eText = "(2.718281828459045)";

void appendValue(std::string& out, double value)
{
    out += '(';
    out += TIBasicExpression::numberText(value);
    out += ')';
}

double normalised(double value)
{
    return value == 0 ? 0.0 : value; // no negative zero
}

bool isWhole(double value)
{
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
    return enclosedFrom(Chars(text), 0);
}

std::optional<TIBasicExpression::OperatorSplit> TIBasicExpression::lastOperator(
    std::string_view text, std::span<const std::string_view> operators)
{
    return findLastOperator(Chars(text), operatorChars(operators));
}

std::vector<std::string> TIBasicExpression::splitAddition(std::string_view text)
{
    return splitAdditionOf(Chars(text));
}

double TIBasicExpression::comparisonValue(double value)
{
    const auto read = NumberText::parseDouble(NumberText::general(value, 14));
    if (read && std::isfinite(*read))
        return *read;
    return value;
}

std::string TIBasicExpression::numberText(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos)
        text += ".0";
    return text;
}

BasicValue TIBasicExpression::evaluate(std::string_view text)
{
    BasicValue value = evaluateValue(text);
    if (value.isNumber() && !std::isfinite(value.rawNumber()))
        throw CalculatorError::overflow();
    return value;
}

BasicValue TIBasicExpression::evaluateValue(std::string_view text)
{
    if (text.size() > maximumTextBytes || depth >= maximumDepth)
        throw CalculatorError::tooComplex();
    const DepthGuard guard(depth);

    const std::string balanced = BasicSyntax::balance(trimSpaces(text));
    if (balanced.empty())
        throw CalculatorError::syntax("Enter an expression.");
    std::string_view t = balanced;
    while (isEnclosed(t))
        t = trimSpaces(t.substr(1, t.size() - 2));

    static const std::array<OperatorGroup, 3> groups{
        operatorChars(logicOrOperators()), operatorChars(logicAndOperators()), operatorChars(comparisonOperators())};
    const Chars chars(t);
    for (const auto& group : groups)
        if (const auto split = findLastOperator(chars, group))
            return binary(*split);

    if (auto form = functionForm(t))
        return std::move(*form);

    if (t.find('"') != std::string_view::npos || t.find("Str") != std::string_view::npos) {
        const auto pieces = splitAdditionOf(chars);
        if (pieces.size() >= 2)
            return concatenation(pieces);
    }

    const std::size_t n = chars.size();
    if (n > 0 && chars.is(0, '"')) {
        if (n < 2 || !chars.is(n - 1, '"'))
            throw CalculatorError::syntax("Unexpected text after string.");
        for (std::size_t i = 1; i + 1 < n; ++i)
            if (chars.is(i, '"'))
                throw CalculatorError::syntax("Unexpected text after string.");
        return BasicValue::fromString(std::string(chars.slice(1, n - 1)));
    }

    if (BasicSyntax::isStringVariable(t)) {
        const auto found = strings.find(std::string(t));
        if (found == strings.end())
            throw CalculatorError::undefinedVariable(std::string(t));
        return BasicValue::fromString(found->second);
    }

    return BasicValue::fromNumber(ExpressionEngine{}.evaluate(numericSource(t), emptyTable(), angleMode));
}

BasicValue TIBasicExpression::binary(const OperatorSplit& split)
{
    BasicValue left = evaluateValue(split.left);
    if (left.isNumber())
        left.number();
    BasicValue right = evaluateValue(split.right);
    if (right.isNumber())
        right.number();

    const std::string_view op = split.op;
    bool result = false;
    if (op == "or" || op == "xor" || op == "and") {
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

std::optional<BasicValue> TIBasicExpression::functionForm(std::string_view t)
{
    static constexpr std::array<std::string_view, 7> forms{"not", "int", "iPart", "fPart", "round", "length", "sub"};
    if (t.empty() || t.back() != ')')
        return std::nullopt;
    for (const std::string_view name : forms) {
        if (t.size() < name.size() + 2 || t.substr(0, name.size()) != name || t[name.size()] != '(')
            continue;
        const std::string_view rest = t.substr(name.size());
        if (!enclosedFrom(Chars(rest), 0))
            continue;
        const std::string_view inner = rest.substr(1, rest.size() - 2);
        if (name == "not")
            return BasicValue::fromNumber(evaluateValue(inner).number() == 0 ? 1 : 0);
        if (name == "length") {
            const BasicValue value = evaluateValue(inner);
            if (value.isNumber()) {
                value.number(); // an infinity is an overflow, not a type error
                throw CalculatorError::domain("length requires a string.");
            }
            return BasicValue::fromNumber(static_cast<double>(Unicode::graphemeCount(value.text())));
        }
        if (name == "sub")
            return substring(inner);
        return rounding(name, inner);
    }
    return std::nullopt;
}

BasicValue TIBasicExpression::rounding(std::string_view name, std::string_view inner)
{
    const auto arguments = BasicSyntax::arguments(inner);
    const bool countOk = arguments.size() == 1 || (name == "round" && arguments.size() == 2);
    if (!countOk)
        throw CalculatorError::syntax("Invalid arguments to " + std::string(name) + ".");
    const double x = evaluateValue(arguments[0]).number();
    if (name == "int")
        return BasicValue::fromNumber(normalised(std::floor(x)));
    if (name == "iPart")
        return BasicValue::fromNumber(normalised(std::trunc(x)));
    if (name == "fPart")
        return BasicValue::fromNumber(normalised(x - std::trunc(x)));
    if (arguments.size() == 1) {
        const auto read = NumberText::parseDouble(NumberText::general(x, 10));
        if (!read || !std::isfinite(*read))
            throw CalculatorError::overflow();
        return BasicValue::fromNumber(normalised(*read));
    }
    const double n = evaluate(arguments[1]).number();
    if (!isWhole(n) || n < 0 || n > 9)
        throw CalculatorError::domain("round decimals must be an integer from 0 to 9.");
    static constexpr std::array<double, 10> powers{1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    const double s = powers[static_cast<std::size_t>(n)];
    const double scaled = x * s;
    if (!std::isfinite(scaled))
        return BasicValue::fromNumber(x);
    return BasicValue::fromNumber(normalised(std::round(scaled) / s));
}

BasicValue TIBasicExpression::substring(std::string_view inner)
{
    static const std::string usage = "sub(string,start,length) needs three arguments.";
    const auto arguments = BasicSyntax::arguments(inner);
    if (arguments.size() != 3)
        throw CalculatorError::syntax(usage);
    const BasicValue source = evaluateValue(arguments[0]);
    if (source.isNumber()) {
        source.number();
        throw CalculatorError::syntax(usage);
    }
    const double start = evaluateValue(arguments[1]).number();
    const double length = evaluateValue(arguments[2]).number();
    const auto clusters = Unicode::graphemes(source.text());
    const double count = static_cast<double>(clusters.size());
    if (!isWhole(start) || !isWhole(length) || start < 1 || length < 0 || start > count + 1
        || length > count - start + 1)
        throw CalculatorError::domain("Substring is outside the string.");
    const auto first = static_cast<std::size_t>(start) - 1;
    const auto taken = static_cast<std::size_t>(length);
    if (taken == 0)
        return BasicValue::fromString(std::string());
    const std::string& text = source.text();
    const std::size_t from = static_cast<std::size_t>(clusters[first].data() - text.data());
    const auto& last = clusters[first + taken - 1];
    const std::size_t to = static_cast<std::size_t>(last.data() - text.data()) + last.size();
    return BasicValue::fromString(text.substr(from, to - from));
}

BasicValue TIBasicExpression::concatenation(const std::vector<std::string>& pieces)
{
    std::vector<BasicValue> values;
    values.reserve(pieces.size());
    bool anyString = false;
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
        if (!std::isfinite(sum))
            throw CalculatorError::overflow();
        return BasicValue::fromNumber(sum);
    }
    std::string result;
    for (const auto& value : values) {
        if (!value.isString())
            throw CalculatorError::domain("String concatenation requires strings on both sides.");
        result += value.text();
        if (result.size() > maximumTextBytes)
            throw CalculatorError::tooComplex();
    }
    return BasicValue::fromString(std::move(result));
}

std::string TIBasicExpression::numericSource(std::string_view text)
{
    const Chars chars(text);
    const std::size_t n = chars.size();
    std::string r;
    r.reserve(text.size() + 16);
    bool afterLiteral = false;
    std::size_t i = 0;
    while (i < n) {
        const char32_t c = chars.scalar(i);
        const auto ch = chars[i];
        if (isWhite(c)) {
            r += ' ';
            ++i;
            continue;
        }
        if (ch == "\u03C0") {
            r += piText;
            afterLiteral = false;
            ++i;
            continue;
        }
        if (chars.is(i, '(')) {
            const auto close = i + 1 < n ? matchingClose(chars, i) : std::nullopt;
            if (!close)
                throw CalculatorError::syntax("Missing closing parenthesis.");
            const auto arguments = BasicSyntax::arguments(chars.slice(i + 1, *close));
            r += '(';
            bool first = true;
            for (const auto& argument : arguments) {
                const BasicValue value = evaluateValue(argument);
                if (value.isString())
                    throw CalculatorError::domain("A numeric expression is required.");
                if (!first)
                    r += ',';
                r += numberText(value.number());
                first = false;
            }
            r += ')';
            afterLiteral = false;
            i = *close + 1;
            continue;
        }
        const auto isDigit = [&](std::size_t k) {
            if (k >= n)
                return false;
            const char32_t s = chars.scalar(k);
            return s >= '0' && s <= '9' && chars[k].size() == 1;
        };
        if (isDigit(i) || chars.is(i, '.')) {
            if (afterLiteral)
                throw CalculatorError::syntax("Adjacent numeric literals require an operator.");
            const std::size_t start = i;
            bool digits = false;
            bool point = false;
            while (i < n) {
                if (isDigit(i)) {
                    digits = true;
                } else if (chars.is(i, '.') && !point) {
                    point = true;
                } else {
                    break;
                }
                ++i;
            }
            if (!digits || (i < n && chars.is(i, '.')))
                throw CalculatorError::syntax("Invalid decimal literal.");
            if (i < n && (chars.is(i, 'E') || chars.is(i, 'e'))) {
                const bool capital = chars.is(i, 'E');
                std::size_t k = i + 1;
                const bool sign = k < n && (chars.is(k, '+') || chars.is(k, '-'));
                if (sign)
                    ++k;
                const std::size_t digitsFrom = k;
                while (isDigit(k))
                    ++k;
                if (k > digitsFrom)
                    i = k;
                else if (capital || sign)
                    throw CalculatorError::syntax("Scientific notation requires exponent digits.");
                // else: the "e" starts a name
            }
            if (i < n && chars.is(i, '.'))
                throw CalculatorError::syntax("Invalid numeric literal.");
            const std::string_view literal = chars.slice(start, i);
            // Short literals without an exponent always read as finite numbers.
            if (literal.size() > 300 || literal.find_first_of("Ee") != std::string_view::npos) {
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
        if (isLetter(c)) {
            const Name* match = nullptr;
            for (const auto& name : names) {
                if (name.text[0] != ch[0] || i + name.text.size() > n)
                    continue;
                bool equal = true;
                for (std::size_t k = 0; k < name.text.size() && equal; ++k)
                    equal = chars.is(i + k, name.text[k]);
                if (equal) {
                    match = &name;
                    break;
                }
            }
            afterLiteral = false;
            if (match) {
                const std::size_t after = i + match->text.size();
                switch (match->kind) {
                case NameKind::getKey:
                    keyRead = true;
                    if (lastKey == 0)
                        yieldForKey = true;
                    appendValue(r, static_cast<double>(lastKey));
                    lastKey = 0;
                    i = after;
                    break;
                case NameKind::answer: {
                    const auto found = variables.find("Ans");
                    appendValue(r, found == variables.end() ? 0.0 : found->second);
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
                    r += match->text;
                    i = after;
                    break;
                case NameKind::basicFunction: {
                    if (after >= n || !chars.is(after, '('))
                        throw CalculatorError::syntax(std::string(match->text) + " requires parentheses.");
                    const auto close = matchingClose(chars, after);
                    const std::size_t end = close ? *close + 1 : n;
                    const BasicValue value = evaluateValue(chars.slice(i, end));
                    if (value.isString())
                        throw CalculatorError::domain("A numeric expression is required.");
                    appendValue(r, value.number());
                    i = end;
                    break;
                }
                }
                continue;
            }
            if (BasicSyntax::isNumericVariable(ch)) {
                const auto found = variables.find(std::string(ch));
                appendValue(r, found == variables.end() ? 0.0 : found->second);
                ++i;
                continue;
            }
            std::size_t k = i;
            while (k < n && isLetter(chars.scalar(k)))
                ++k;
            throw CalculatorError::syntax("Unsupported command or variable \u2018" + std::string(chars.slice(i, k))
                                          + "\u2019.");
        }
        if (chars.is(i, '"'))
            throw CalculatorError::domain("A numeric expression cannot contain a string.");
        r += ch;
        afterLiteral = false;
        ++i;
    }
    if (r.size() > maximumTextBytes)
        throw CalculatorError::tooComplex();
    return r;
}

} // namespace kx57
