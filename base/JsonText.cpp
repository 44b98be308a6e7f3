/*
 * Reads typed values straight out of JSON text without building a tree. Document first runs
 * Checker over all of the text; if that refuses, the library parses the bytes and its rewritten
 * output is checked instead. A Node is then a position in the checked text, and Elements, Members
 * and the readers find their way by scanning forward from it. The scanning functions rely on that
 * check and leave out most bounds and syntax tests, so they must not run on unchecked bytes. Nodes
 * stay usable only while the text and the Document's record of long strings exist.
 */
#include "base/JsonText.h"

#include "base/Base64.h"
#include "base/Unicode.h"

#include <emmintrin.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace kx57::Json {

namespace detail {

std::string_view describe(Node::Kind kind)
{
    switch (kind) {
    case Node::Kind::null: return "null";
    case Node::Kind::object: return "an object";
    case Node::Kind::array: return "an array";
    case Node::Kind::string: return "a string";
    case Node::Kind::boolean: return "a boolean";
    case Node::Kind::number: return "a number";
    }
    return "an unsupported value";
}

double toDouble(const Number& number)
{
    switch (number.kind) {
    case Number::Kind::signedInteger: return static_cast<double>(number.i);
    case Number::Kind::unsignedInteger: return static_cast<double>(number.u);
    case Number::Kind::floating: break;
    }
    return number.d;
}

std::int64_t toInt64(const Number& number, const Path& path)
{
    switch (number.kind) {
    case Number::Kind::signedInteger: return number.i;
    case Number::Kind::unsignedInteger:
        if (number.u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            path.fail("number does not fit a 64-bit integer");
        return static_cast<std::int64_t>(number.u);
    case Number::Kind::floating: break;
    }
    const double d = number.d;
    // NaN differs from itself and fails here; an infinity equals its own truncation and is stopped
    // by the range test below.
    if (std::trunc(d) != d)
        path.fail("expected a whole number");
    // 2^63 itself is out of range; every double below it converts exactly.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
        path.fail("number does not fit a 64-bit integer");
    return static_cast<std::int64_t>(d);
}

} // namespace detail

namespace {

using detail::Number;

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

const char* skipSpace(const char* p, const char* end)
{
    while (p != end && isSpace(*p))
        ++p;
    return p;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Four hex digits after "\u", or -1.
long hex4(const char* p, const char* end)
{
    if (end - p < 4)
        return -1;
    long v = 0;
    for (int i = 0; i < 4; ++i) {
        const int d = hexDigit(p[i]);
        if (d < 0)
            return -1;
        // Each digit moves the earlier ones up four bits: "00e9" goes 0, 0, 14, 233.
        v = v << 4 | d;
    }
    return v;
}

// The quick check. It refuses whatever it is not sure the library takes with
// the same values, so that a document it passes reads alike either way.
class Checker {
public:
    // p_ is the one moving position: a method that returns true leaves it just past what it read.
    // After false the position means nothing and the whole check is abandoned.
    Checker(const char* p, const char* end, std::vector<Text::Span>& longStrings) : p_(p), end_(end), longStrings_(longStrings) {}

    bool document()
    {
        p_ = skipSpace(p_, end_);
        if (!value(0))
            return false;
        // Anything but white space after the root value refuses the text.
        return skipSpace(p_, end_) == end_;
    }

private:
    bool value(int depth)
    {
        if (p_ == end_)
            return false;
        switch (*p_) {
        case '{': return container(depth, '}');
        case '[': return container(depth, ']');
        case '"': return string();
        case 't': return literal("true");
        case 'f': return literal("false");
        case 'n': return literal("null");
        default: return number();
        }
    }

    // An object's members or an array's elements.
    bool container(int depth, char close)
    {
        // The root is at depth 0, so 64 nested containers pass, the same limit that the tree
        // readings apply. It also bounds the recursion between value and container.
        if (depth >= maximumDepth)
            return false;
        p_ = skipSpace(p_ + 1, end_);
        // An empty container is recognised only here, straight after the opening bracket. After a
        // comma the loop demands another member or element, which is why [1,] is refused.
        if (p_ != end_ && *p_ == close) {
            ++p_;
            return true;
        }
        for (;;) {
            if (close == '}') {
                // string() moves p_ past the key as part of the condition; the quote is tested
                // first because string() skips its opening byte without looking at it.
                if (p_ == end_ || *p_ != '"' || !string())
                    return false;
                p_ = skipSpace(p_, end_);
                if (p_ == end_ || *p_ != ':')
                    return false;
                p_ = skipSpace(p_ + 1, end_);
            }
            if (!value(depth + 1))
                return false;
            p_ = skipSpace(p_, end_);
            if (p_ == end_)
                return false;
            if (*p_ == close) {
                ++p_;
                return true;
            }
            if (*p_ != ',')
                return false;
            p_ = skipSpace(p_ + 1, end_);
        }
    }

    bool literal(std::string_view word)
    {
        // What follows the word is left to the caller: in [nullx] the word passes, then container
        // finds an x where a comma or bracket must be.
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word)
            return false;
        p_ += word.size();
        return true;
    }

    bool digits()
    {
        if (p_ == end_ || !isDigit(*p_))
            return false;
        while (p_ != end_ && isDigit(*p_))
            ++p_;
        return true;
    }

    bool number()
    {
        const char* start = p_;
        const bool negative = *p_ == '-';
        if (negative)
            ++p_;
        if (p_ == end_)
            return false;
        // A leading zero ends the integer part. For 01 the number stops after the 0, and the
        // caller refuses the 1 as neither a separator nor an end.
        if (*p_ == '0')
            ++p_;
        else if (!digits())
            return false;
        bool integer = true;
        if (p_ != end_ && *p_ == '.') {
            ++p_;
            if (!digits())
                return false;
            integer = false;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-'))
                ++p_;
            if (!digits())
                return false;
            integer = false;
        }
        // Integers of up to 18 digits fit either way; longer ones and every
        // fraction are converted here, and anything out of range is left to
        // the library (which turns big integers into doubles).
        if (integer && p_ - start <= 18)
            return true;
        // 9999999999999999999 has 19 digits and still fits the unsigned type, so it passes; with a
        // minus sign it does not fit the signed one and is left to the library.
        if (integer && !negative) {
            std::uint64_t u;
            return std::from_chars(start, p_, u).ec == std::errc();
        }
        if (integer) {
            std::int64_t i;
            return std::from_chars(start, p_, i).ec == std::errc();
        }
        double d;
        const auto result = std::from_chars(start, p_, d);
        return result.ec == std::errc() && result.ptr == p_ && std::isfinite(d);
    }

    bool string()
    {
        const char* open = p_++;
        for (;;) {
            // Sixteen bytes at a time up to a quote, a backslash, a control
            // character or a byte of 0x80 or above (negative as signed).
            while (end_ - p_ >= 16) {
                const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_));
                const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('"')), _mm_cmpeq_epi8(block, _mm_set1_epi8('\\'))),
                                                     _mm_cmplt_epi8(block, _mm_set1_epi8(0x20)));
                const int mask = _mm_movemask_epi8(special);
                if (mask != 0) {
                    // Bit k of the mask stands for byte k, so the lowest set bit is the first
                    // special byte: for abc" that is bit 3, and p_ moves on by 3. The count is
                    // undefined for a zero mask, hence the test before it.
                    p_ += __builtin_ctz(static_cast<unsigned>(mask));
                    break;
                }
                p_ += 16;
            }
            if (p_ == end_)
                return false;
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                // The length includes both quotes. Strings do not nest and are met from left to
                // right, so the spans end up sorted by their opening position, which the binary
                // search in skipString depends on.
                if (p_ - open > Text::longString)
                    longStrings_.push_back({open, p_});
                return true;
            }
            if (c == '\\') {
                if (!escape())
                    return false;
            } else if (c >= 0x80) {
                // A sequence that is not well formed reads as U+FFFD one byte
                // long; the character itself takes three.
                std::size_t length = 0;
                if (Unicode::decodeNext(std::string_view(p_, static_cast<std::size_t>(end_ - p_)), length) == 0xFFFD && length == 1)
                    return false;
                p_ += length;
            } else if (c < 0x20) {
                return false;
            } else {
                // Reached for the last bytes of the text, when fewer than sixteen are left for a
                // block.
                ++p_;
            }
        }
    }

    bool escape()
    {
        if (end_ - p_ < 2)
            return false;
        switch (p_[1]) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't': p_ += 2; return true;
        case 'u': break;
        default: return false;
        }
        const long unit = hex4(p_ + 2, end_);
        // A low surrogate may appear only as the second half of a pair, and those are consumed
        // together below, so one met here stands alone.
        if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF))
            return false;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // The pair takes 12 bytes: the second backslash is at offset 6, its u at 7 and its
            // digits from 8. unescape later reads the second half without testing for it.
            if (end_ - p_ < 12 || p_[6] != '\\' || p_[7] != 'u')
                return false;
            const long low = hex4(p_ + 8, end_);
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            p_ += 12;
            return true;
        }
        p_ += 6;
        return true;
    }

    const char* p_;
    const char* end_;
    std::vector<Text::Span>& longStrings_;
};

// Past the closing quote of the checked string that opens at p.
const char* skipString(const char* p, const Text& text)
{
    const auto& spans = text.longStrings;
    // Long strings are looked up by their opening quote, so stepping over one does not read its
    // contents again. Short ones are not recorded and fall through to the search below.
    const auto span = std::lower_bound(spans.begin(), spans.end(), p, [](const Text::Span& s, const char* at) { return s.open < at; });
    if (span != spans.end() && span->open == p)
        return span->past;
    const char* end = text.end;
    const char* start = p + 1;
    for (const char* from = start;;) {
        // The check has proved that a closing quote exists, so the result is not tested for null.
        const char* quote = static_cast<const char*>(std::memchr(from, '"', static_cast<std::size_t>(end - from)));
        std::size_t backslashes = 0;
        while (quote - backslashes > start && quote[-1 - static_cast<std::ptrdiff_t>(backslashes)] == '\\')
            ++backslashes;
        // Backslashes pair up, so an even run before the quote leaves it unescaped. In a\\" there
        // are two and the string ends; in a\" there is one and the search goes on after that
        // quote.
        if (backslashes % 2 == 0)
            return quote + 1;
        from = quote + 1;
    }
}

// Past the checked value that starts at p.
const char* skipValue(const char* p, const Text& text)
{
    if (*p == '"')
        return skipString(p, text);
    if (*p != '{' && *p != '[') {
        // A scalar has no closing mark, so it runs to the next separator, bracket or white space,
        // or to the end of the text when it is the root.
        while (p != text.end && *p != ',' && *p != '}' && *p != ']' && !isSpace(*p))
            ++p;
        return p;
    }
    // Strings are skipped whole, so brackets inside them do not count. For [{"a]":1},2] the depth
    // goes 1, 2, 1, 0 and the result lies just past the last bracket. There is no test for the end
    // of the text, because checked brackets balance. The cost grows with the size of the
    // container.
    int depth = 0;
    for (;;) {
        const char c = *p;
        if (c == '"') {
            p = skipString(p, text);
            continue;
        }
        if (c == '{' || c == '[')
            ++depth;
        else if ((c == '}' || c == ']') && --depth == 0)
            return p + 1;
        ++p;
    }
}

// The checked string's text between its quotes, escapes undone.
std::string unescape(std::string_view raw)
{
    std::string out;
    out.reserve(raw.size());
    const char* p = raw.data();
    const char* end = p + raw.size();
    while (p != end) {
        const char* slash = static_cast<const char*>(std::memchr(p, '\\', static_cast<std::size_t>(end - p)));
        if (!slash) {
            out.append(p, end);
            break;
        }
        out.append(p, slash);
        p = slash + 2;
        switch (slash[1]) {
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
            unsigned long cp = static_cast<unsigned long>(hex4(p, end));
            p += 4;
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                const auto low = static_cast<unsigned long>(hex4(p + 2, end));
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                p += 6;
            }
            Unicode::appendUtf8(out, static_cast<char32_t>(cp));
            break;
        }
        default: out += slash[1]; break; // '"', '\\' and '/'
        }
    }
    return out;
}

} // namespace

// The functions here that are not members of Node get at its position and its text through this
// struct.
struct NodeAccess {
    static const char* at(Node node) { return node.at_; }
    static const Text& text(Node node) { return *node.text_; }
    static Node make(const char* at, const Text& text) { return Node(at, &text); }

    // Between the quotes of a string node.
    static std::string_view raw(Node node)
    {
        const char* close = skipString(node.at_, *node.text_) - 1;
        return std::string_view(node.at_ + 1, static_cast<std::size_t>(close - node.at_ - 1));
    }

    static Number number(Node node)
    {
        const char* start = node.at_;
        const char* p = skipValue(start, *node.text_);
        Number n{};
        // The spelling picks the kind as the library does: 12 is unsigned, -12 signed, and 1e2
        // floating even though it is whole. The conversion results are not tested, since the check
        // has already refused numbers that do not fit.
        if (std::find_if(start, p, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) != p) {
            n.kind = Number::Kind::floating;
            std::from_chars(start, p, n.d);
        } else if (*start == '-') {
            n.kind = Number::Kind::signedInteger;
            std::from_chars(start, p, n.i);
        } else {
            n.kind = Number::Kind::unsignedInteger;
            std::from_chars(start, p, n.u);
        }
        return n;
    }
};

namespace {

[[noreturn]] void typeMismatch(const Path& path, std::string_view expected, Node found)
{
    path.fail("expected " + std::string(expected) + ", found " + std::string(detail::describe(found.kind())));
}

bool keyIs(std::string_view raw, std::string_view key)
{
    if (std::memchr(raw.data(), '\\', raw.size()) == nullptr)
        return raw == key;
    return unescape(raw) == key;
}

} // namespace

// The first byte is enough to decide, but only in checked text: anything not listed is taken for a
// number.
Node::Kind Node::kind() const
{
    switch (*at_) {
    case '{': return Kind::object;
    case '[': return Kind::array;
    case '"': return Kind::string;
    case 't':
    case 'f': return Kind::boolean;
    case 'n': return Kind::null;
    default: return Kind::number;
    }
}

Document::Document(std::string_view bytes) { open(bytes); }

// The Document is built directly in the caller's object, so root_, which holds the address of the
// member text_, stays right.
Document Document::ofTree(const Value& value) { return Document(Owned{}, value.dump()); }

Document::Document(Owned, std::string text) : rewritten_(std::move(text)) { open(rewritten_); }

void Document::open(std::string_view bytes)
{
    text_.end = bytes.data() + bytes.size();
    if (!Checker(bytes.data(), text_.end, text_.longStrings).document()) {
        // Text already held in rewritten_ came from a Value, so another round through the library
        // would not help. A tree nested past maximumDepth ends here.
        if (!rewritten_.empty())
            throw DecodeError("The data is not valid JSON.");
        // Read by the library, which refuses with the exact text, or written
        // out again in a form the check takes.
        rewritten_ = parse(bytes).dump();
        // From here on the nodes point into rewritten_ and no longer into the caller's bytes. An
        // integer of 1 and twenty zeros, for instance, comes back as 1e+20, which the check takes.
        text_.end = rewritten_.data() + rewritten_.size();
        // The first attempt may have recorded spans before it refused. They point into the old
        // bytes and would break the order that skipString searches by.
        text_.longStrings.clear();
        if (!Checker(rewritten_.data(), text_.end, text_.longStrings).document())
            throw DecodeError("The data is not valid JSON.");
        bytes = rewritten_;
    }
    root_ = Node(skipSpace(bytes.data(), text_.end), &text_);
}

// A null p_ means that no element is left. An empty array starts in that state, so its first call
// to next gives false.
Elements::Elements(Node array, const Path& path) : text_(&NodeAccess::text(array))
{
    expectArray(array, path);
    p_ = skipSpace(NodeAccess::at(array) + 1, text_->end);
    if (*p_ == ']')
        p_ = nullptr;
}

bool Elements::next(Node& element)
{
    if (!p_)
        return false;
    element = NodeAccess::make(p_, *text_);
    // The position moves past the element at once, so what the caller does with the node cannot
    // disturb the walk. After a checked element comes either a comma or the closing bracket, and
    // the bracket ends the walk.
    p_ = skipSpace(skipValue(p_, *text_), text_->end);
    p_ = *p_ == ',' ? skipSpace(p_ + 1, text_->end) : nullptr;
    return true;
}

namespace {

// Calls visit(raw key, value) for each member of a checked object.
template <class Visit>
void scanMembers(Node object, Visit visit)
{
    const Text& text = NodeAccess::text(object);
    const char* end = text.end;
    const char* p = skipSpace(NodeAccess::at(object) + 1, end);
    if (*p == '}')
        return;
    for (;;) {
        // At the top of each round p stands on a key's opening quote. For {"id": 7} the raw key is
        // id, the + 1 below steps over the colon, and the value node starts at the 7. Keys are
        // passed on with their escapes still in place.
        const char* keyEnd = skipString(p, text);
        const std::string_view raw(p + 1, static_cast<std::size_t>(keyEnd - 1 - (p + 1)));
        const char* value = skipSpace(skipSpace(keyEnd, end) + 1, end);
        visit(raw, NodeAccess::make(value, text));
        p = skipSpace(skipValue(value, text), end);
        if (*p != ',')
            return;
        p = skipSpace(p + 1, end);
    }
}

} // namespace

Members::Members(Node object, std::initializer_list<std::string_view> keys, const Path& path) : path_(path)
{
    expectObject(object, path);
    // Too many keys is a mistake in the calling code, not in the data, so it is not a DecodeError.
    if (keys.size() > capacity)
        throw std::logic_error("Members: too many keys");
    for (const std::string_view key : keys)
        keys_[count_++] = key;
    scanMembers(object, [&](std::string_view raw, Node value) {
        // One pass over the object fills in all the wanted keys. A repeated member overwrites the
        // earlier node, so the last one wins as it does in a parsed tree; members with other keys
        // are passed over.
        for (std::size_t i = 0; i < count_; ++i)
            if (keyIs(raw, keys_[i]))
                values_[i] = value;
    });
}

// A node without a position marks a key the object did not have. A key that was not given to the
// constructor also yields nullptr, even if the object holds it, so every key asked for later must
// be in that list.
const Node* Members::find(std::string_view key) const
{
    for (std::size_t i = 0; i < count_; ++i)
        if (keys_[i] == key)
            return NodeAccess::at(values_[i]) ? &values_[i] : nullptr;
    return nullptr;
}

Node Members::required(std::string_view key) const
{
    const Node* value = find(key);
    if (!value)
        (path_ / key).fail("required value is missing");
    if (value->isNull())
        (path_ / key).fail("required value is null");
    return *value;
}

// Missing and null both give an empty result, so a caller cannot tell them apart.
std::optional<Node> Members::optional(std::string_view key) const
{
    const Node* value = find(key);
    if (!value || value->isNull())
        return std::nullopt;
    return *value;
}

namespace detail {

std::vector<KeyedNode> sortedMembers(Node object, const Path& path)
{
    expectObject(object, path);
    std::vector<KeyedNode> members;
    scanMembers(object, [&](std::string_view raw, Node value) { members.push_back({unescape(raw), value}); });
    // Stable, so that equal keys stay in document order and the last of them can be picked below.
    std::stable_sort(members.begin(), members.end(), [](const KeyedNode& a, const KeyedNode& b) { return a.key < b.key; });
    // Of a repeated key the last one stays.
    std::vector<KeyedNode> unique;
    unique.reserve(members.size());
    // An entry stays when the next key differs: a:1, a:2, b:3 leaves a:2 and b:3. An entry is
    // moved from only after its key has been compared, and later rounds look at later entries
    // alone.
    for (std::size_t i = 0; i < members.size(); ++i)
        if (i + 1 == members.size() || members[i + 1].key != members[i].key)
            unique.push_back(std::move(members[i]));
    return unique;
}

} // namespace detail

void expectObject(Node value, const Path& path)
{
    if (value.kind() != Node::Kind::object)
        typeMismatch(path, "an object", value);
}

void expectArray(Node value, const Path& path)
{
    if (value.kind() != Node::Kind::array)
        typeMismatch(path, "an array", value);
}

std::string readString(Node value, const Path& path)
{
    if (value.kind() != Node::Kind::string)
        typeMismatch(path, "a string", value);
    // The kind test must come first, because raw takes the byte at the node for an opening quote.
    return unescape(NodeAccess::raw(value));
}

double readDouble(Node value, const Path& path)
{
    if (value.kind() != Node::Kind::number)
        typeMismatch(path, "a number", value);
    return detail::toDouble(NodeAccess::number(value));
}

std::int64_t readInt64(Node value, const Path& path)
{
    if (value.kind() != Node::Kind::number)
        typeMismatch(path, "a whole number", value);
    return detail::toInt64(NodeAccess::number(value), path);
}

bool readBool(Node value, const Path& path)
{
    if (value.kind() != Node::Kind::boolean)
        typeMismatch(path, "true or false", value);
    // The node is known to be true or false, so its first letter settles which.
    return *NodeAccess::at(value) == 't';
}

Uuid readUuid(Node value, const Path& path)
{
    if (value.kind() != Node::Kind::string)
        typeMismatch(path, "a UUID string", value);
    // The text is decoded before parsing, so a UUID spelled with escapes reads the same as a plain
    // one.
    const auto id = Uuid::parse(unescape(NodeAccess::raw(value)));
    if (!id)
        path.fail("expected a UUID string");
    return *id;
}

Date readDate(Node value, const Path& path)
{
    if (value.kind() != Node::Kind::number)
        typeMismatch(path, "a date in seconds", value);
    return Date{readDouble(value, path)};
}

Bytes readBase64(Node value, const Path& path)
{
    if (value.kind() != Node::Kind::string)
        typeMismatch(path, "a Base64 string", value);
    // Written Base64 has no escapes; decoding the text where it lies saves a copy.
    const std::string_view raw = NodeAccess::raw(value);
    auto bytes = std::memchr(raw.data(), '\\', raw.size()) ? Base64::decode(unescape(raw)) : Base64::decode(raw);
    if (!bytes)
        path.fail("expected a Base64 string");
    return std::move(*bytes);
}

} // namespace kx57::Json
