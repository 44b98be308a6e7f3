/*
 * Turns the text of an expression into a flat list of tokens that finishes with an end token.
 * scan() checks the size, rewrites a few non-ASCII signs into ASCII spelling where needed, and
 * hands the text to a Scanner, which reads one number, name or symbol at a time. Names are
 * classified here as functions, constants or ans, and numbers are converted to doubles. Token
 * offsets count bytes in the text that was scanned, which is the rewritten one where there was a
 * rewrite. Problems are thrown as CalculatorError.
 */
#include "core/engine/ExpressionLexer.h"

#include "base/IndexedText.h"
#include "base/NumberText.h"
#include "base/Unicode.h"
#include "core/engine/CalculatorError.h"
#include "core/engine/ExpressionFunctions.h"

#include <cstring>
#include <type_traits>

namespace kx57::expression {

// Lets scan() fill the members of LexedExpression that hold its text; the rewritten text and its
// flag are set together so that they cannot disagree.
struct ExpressionLexerAccess {
    static void setInput(LexedExpression& lexed, std::string_view input) { lexed.input_ = input; }
    static void setPrepared(LexedExpression& lexed, std::string prepared)
    {
        lexed.prepared_ = std::move(prepared);
        lexed.rewritten_ = true;
    }
};

namespace {

constexpr std::string_view piSign = "\u03C0";

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// TokenKind::end doubles as the answer for a character that is no symbol; run() and symbol() rely
// on that.
TokenKind asciiSymbol(char c)
{
    switch (c) {
    case '+': return TokenKind::plus;
    case '-': return TokenKind::minus;
    case '*': return TokenKind::times;
    case '/': return TokenKind::divide;
    case '^': return TokenKind::power;
    case '!': return TokenKind::factorial;
    case '%': return TokenKind::percent;
    case '(': return TokenKind::open;
    case ')': return TokenKind::close;
    case ',': return TokenKind::comma;
    default: return TokenKind::end;
    }
}

// The table ends at 1e22, the largest power of ten that a double holds exactly.
constexpr double powersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14,
    1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A number literal (ASCII digits, at most one point, an optional exponent)
// to the nearest double. Short literals take the exact path: an integer
// below 2^53 times or over an exact power of ten is one correctly rounded
// operation. Everything else goes through the C library's conversion.
double convertLiteral(std::string_view literal)
{
    std::uint64_t mantissa = 0;
    int digits = 0;
    int scale = 0;
    bool afterPoint = false;
    bool exact = true;
    std::size_t i = 0;
    for (; i < literal.size(); ++i) {
        const char c = literal[i];
        if (c == '.') {
            afterPoint = true;
            continue;
        }
        if (!isAsciiDigit(c))
            break;
        // Leading zeros do not use up the digit allowance, but those after the point still shift
        // the scale: 0.05 gives mantissa 5 and scale -2, hence 5 / 100.
        if (mantissa == 0 && c == '0') {
            if (afterPoint)
                --scale;
            continue;
        }
        // Nineteen decimal digits always fit in 64 bits; a twentieth might not.
        if (++digits > 19) {
            exact = false;
            break;
        }
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
        if (afterPoint)
            --scale;
    }
    // The first loop stopped at the E. literalIn() includes an E only when a digit follows it, so
    // reading the next characters stays inside the literal.
    if (exact && i < literal.size()) { // exponent
        ++i;
        bool negative = false;
        if (literal[i] == '+' || literal[i] == '-')
            negative = literal[i++] == '-';
        long exponent = 0;
        for (; i < literal.size(); ++i) {
            exponent = exponent * 10 + (literal[i] - '0');
            // Stops before the accumulator can overflow and leaves so large an exponent to the
            // library.
            if (exponent > 100000) {
                exact = false;
                break;
            }
        }
        scale += static_cast<int>(negative ? -exponent : exponent);
    }
    if (exact) {
        if (mantissa == 0)
            return 0;
        if (mantissa <= (std::uint64_t{1} << 53) && scale >= -22 && scale <= 22) {
            const double m = static_cast<double>(mantissa);
            // A negative scale divides, since 0.1 and its powers are not exact doubles: 12.5 is
            // 125 / 10, rounded once.
            return scale >= 0 ? m * powersOfTen[scale] : m / powersOfTen[-scale];
        }
    }
    const std::optional<double> value = NumberText::parseDouble(literal);
    // The infinity returned here is what readNumber() reports as an overflow.
    if (!value)
        return HUGE_VAL;
    return *value;
}

// Finds the extent of a literal without converting it. A second point ends it, so 1.2.3 splits
// into 1.2 and .3. The loops do not test for the end of the text themselves: isDigit and is must
// answer false there.
template <class Characters>
ExpressionLexer::Literal literalIn(const Characters& characters, std::size_t start)
{
    ExpressionLexer::Literal literal;
    std::size_t i = start;
    bool point = false;
    for (;; ++i) {
        if (characters.isDigit(i))
            literal.digits = true;
        else if (characters.is(i, '.') && !point)
            point = true;
        else
            break;
    }
    // Both ends start out equal, and `end` moves past the exponent only if that has digits. So
    // 2e+3 is one literal, while in 2e+x the literal is just 2 and the e is left for the next
    // token.
    literal.mantissaEnd = literal.end = i;
    if (characters.is(i, 'E') || characters.is(i, 'e')) {
        literal.capital = characters.is(i, 'E');
        std::size_t look = i + 1;
        literal.sign = characters.is(look, '+') || characters.is(look, '-');
        if (literal.sign)
            ++look;
        const std::size_t firstDigit = look;
        while (characters.isDigit(look))
            ++look;
        if (look > firstDigit)
            literal.end = look;
        else
            literal.bareExponent = true;
    }
    return literal;
}

// Lower case of a name, ASCII fast, else by Unicode's full mapping.
std::string lowerName(std::string_view name)
{
    for (const char c : name)
        if (static_cast<unsigned char>(c) >= 0x80)
            return Unicode::lowercased(name);
    std::string lower(name);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// Characters are what IndexedText says (read through the view it gives for
// its kind of text); a character is a digit, a point or an ASCII symbol only
// when it is that one byte alone.
template <class Characters>
class Scanner {
public:
    Scanner(const IndexedText& text, Characters characters, std::vector<Token>& tokens)
        : text_(text), chars_(characters), tokens_(tokens)
    {
    }

    // The order of the tests matters: π is alphabetic in Unicode, so it must be recognised before
    // letters or it would start a name. Each branch advances index_ or throws, which is what ends
    // the loop.
    void run()
    {
        const std::size_t count = chars_.size();
        while (index_ < count) {
            const std::size_t i = index_;
            if (isSpace(i)) {
                ++index_;
            } else if (isPi(i)) {
                append(TokenKind::pi);
                ++index_;
            } else if (chars_.isDigit(i) || chars_.is(i, '.')) {
                readNumber();
            } else if (isLetter(i) || chars_.is(i, '_')) {
                readName();
            } else if (const TokenKind kind = symbol(i); kind != TokenKind::end) {
                append(kind);
                ++index_;
            } else {
                throw CalculatorError::syntax("Unexpected character \u2018" + std::string(chars_[i]) + "\u2019.");
            }
        }
        Token end;
        end.kind = TokenKind::end;
        // Pushed directly, not through append(), so the end token is exempt from the limit and the
        // list can hold maximumTokens + 1 entries.
        tokens_.push_back(end);
    }

private:
    // Known at compile time, so for the Bytes view the Unicode lookups and the test for π drop out
    // of the code.
    static constexpr bool bytes = std::is_same_v<Characters, IndexedText::Bytes>;

    bool isSpace(std::size_t i) const
    {
        const char32_t c = chars_.scalar(i);
        return bytes || c < 0x80 ? isAsciiSpace(static_cast<char>(c)) : Unicode::isWhiteSpace(c);
    }
    bool isLetter(std::size_t i) const
    {
        const char32_t c = chars_.scalar(i);
        return bytes || c < 0x80 ? isAsciiLetter(static_cast<char>(c)) : Unicode::isAlphabetic(c);
    }
    bool isPi(std::size_t i) const { return !bytes && chars_[i] == piSign; }
    TokenKind symbol(std::size_t i) const
    {
        const std::string_view c = chars_[i];
        if (c.size() == 1)
            return asciiSymbol(c[0]);
        // U+0387 is canonically the same character as the middle dot.
        if (c == "\u00D7" || c == "\u00B7" || c == "\u0387")
            return TokenKind::times;
        if (c == "\u00F7")
            return TokenKind::divide;
        if (c == "\u221A")
            return TokenKind::squareRoot;
        return TokenKind::end;
    }

    // The returned reference is good only until the next append, which may reallocate the vector.
    Token& append(TokenKind kind)
    {
        if (tokens_.size() >= ExpressionLexer::maximumTokens)
            throw CalculatorError::tooComplex();
        Token& token = tokens_.emplace_back();
        token.kind = kind;
        return token;
    }

    void readNumber()
    {
        // A number straight after π is multiplied by it, so π2 reads as π × 2. Spaces leave no
        // token, so π 2 reads the same. The opposite order, 2π, gets no token inserted here.
        if (!tokens_.empty() && tokens_.back().kind == TokenKind::pi)
            append(TokenKind::times);
        const ExpressionLexer::Literal literal = literalIn(chars_, index_);
        if (!literal.digits)
            throw CalculatorError::syntax("A decimal point needs a number.");
        // Only the capital E is an error without digits. After a lower-case e the literal ends
        // before it, and the e is then read as a name: 2e becomes 2 and e.
        if (literal.bareExponent && literal.capital)
            throw CalculatorError::syntax("Scientific notation needs an exponent after E.");
        // Every character of a literal is one byte, so it is one stretch of text.
        const double value = convertLiteral(text_.slice(index_, literal.end));
        index_ = literal.end;
        if (std::isinf(value))
            throw CalculatorError::overflow();
        Token& token = append(TokenKind::number);
        token.number = value;
    }

    // run() has already accepted the first character, so it is skipped untested. Later ones may be
    // digits, making x2 a single name, but π ends a name: xπ gives x and π.
    void readName()
    {
        const std::size_t count = chars_.size();
        const std::size_t start = index_++;
        while (index_ < count && !isPi(index_) && (isLetter(index_) || chars_.is(index_, '_') || chars_.isDigit(index_)))
            ++index_;
        const std::size_t from = chars_.offset(start);
        const std::size_t to = chars_.offset(index_);
        const std::string_view typed = text_.text().substr(from, to - from);
        const std::string lower = lowerName(typed);
        // A word that acts as an operator: it becomes a root token and carries no name, offset or
        // length.
        if (lower == "nroot") {
            append(TokenKind::root);
            return;
        }
        Token& token = append(TokenKind::name);
        token.offset = static_cast<std::uint32_t>(from);
        token.length = static_cast<std::uint32_t>(to - from);
        // Function names come first and ignore case, as do pi and ans. The constant e is compared
        // as typed, so a capital E does not match it. A name that matches nothing keeps the
        // token's default class.
        if (const std::optional<FunctionId> function = functionNamed(lower)) {
            token.nameClass = NameClass::function;
            token.function = static_cast<std::int8_t>(*function);
        } else if (lower == "pi") {
            token.nameClass = NameClass::pi;
        } else if (typed == "e") {
            token.nameClass = NameClass::e;
        } else if (lower == "ans") {
            token.nameClass = NameClass::ans;
        }
    }

    const IndexedText& text_;
    const Characters chars_;
    std::vector<Token>& tokens_;
    std::size_t index_ = 0;
};

// visit() passes the view that suits the text, and Scanner is instantiated for that view's type,
// so the choice is made once and not for every character.
void scanCharacters(const IndexedText& text, std::vector<Token>& tokens)
{
    text.visit([&](auto characters) { Scanner(text, characters, tokens).run(); });
}

// The search resumes after the inserted text, so a replacement is never itself replaced. `from`
// must not be empty, as an empty match would never run out.
void replaceAll(std::string& text, std::string_view from, std::string_view to)
{
    std::size_t at = text.find(from);
    while (at != std::string::npos) {
        text.replace(at, from.size(), to);
        at = text.find(from, at + to.size());
    }
}

} // namespace

namespace ExpressionLexer {

// Shares literalIn() with the scanner, so callers asking about a literal get the same extent that
// scan() would use.
Literal literalAt(const IndexedText& characters, std::size_t start)
{
    return characters.visit([start](const auto& view) { return literalIn(view, start); });
}

LexedExpression scan(std::string_view text)
{
    // Tested before anything is allocated or copied.
    if (text.size() > maximumBytes)
        throw CalculatorError::tooComplex();
    LexedExpression lexed;
    ExpressionLexerAccess::setInput(lexed, text);
    // Only an estimate to save reallocations; the vector can still grow.
    lexed.tokens.reserve(text.size() / 2 + 4);
    if (Unicode::isAscii(text)) {
        // The rewrites only touch non-ASCII characters.
        scanCharacters(IndexedText(text), lexed.tokens);
        return lexed;
    }
    std::string prepared;
    if (Unicode::isValidUtf8(text)) {
        prepared.assign(text);
    } else {
        // Bytes that are not UTF-8 read as U+FFFD, so that every message holds valid text.
        std::size_t offset = 0;
        while (offset < text.size())
            Unicode::appendUtf8(prepared, Unicode::decodeNext(text, offset));
    }
    // Each sign becomes plain ASCII that the scanner already knows: x² turns into x^2, and x⁻¹
    // into x^(-1), with the parentheses keeping the sign inside the exponent.
    replaceAll(prepared, "\u00B2", "^2");
    replaceAll(prepared, "\u207B\u00B9", "^(-1)");
    replaceAll(prepared, "\u2212", "-");
    // The text must be stored before it is scanned, because `prepared` is moved from here and the
    // token offsets have to refer to the string that `lexed` keeps.
    ExpressionLexerAccess::setPrepared(lexed, std::move(prepared));
    scanCharacters(IndexedText(lexed.text()), lexed.tokens);
    return lexed;
}

} // namespace ExpressionLexer

} // namespace kx57::expression
