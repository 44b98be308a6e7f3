/*
 * Turns JSON bytes into a Value tree, writes trees back as text, and reads typed fields out of
 * them with errors that name their position. Parsing tries simdjson first and copies its result
 * into a Value; if either step declines, the same bytes go through nlohmann's parser, which
 * supplies the value or the refusal. Typed readers check the stored type before converting, and
 * they share their number conversions with the readers over Node. A caller extends a Path as it
 * descends, and Path::fail turns that into the error text.
 */
#include "base/Json.h"

#include "base/Base64.h"
#include "base/JsonText.h"

#include <simdjson.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace kx57::Json {

namespace {

// Gives a Value the same kind names that Node uses, so both sets of readers word a mismatch alike.
// The three numeric storage types all count as number, since a reader that wants a number takes
// any of them.
Node::Kind kindOf(const Value& value)
{
    switch (value.type()) {
    case Value::value_t::object: return Node::Kind::object;
    case Value::value_t::array: return Node::Kind::array;
    case Value::value_t::string: return Node::Kind::string;
    case Value::value_t::boolean: return Node::Kind::boolean;
    case Value::value_t::number_integer:
    case Value::value_t::number_unsigned:
    case Value::value_t::number_float: return Node::Kind::number;
    default: return Node::Kind::null;
    }
}

// The value must be numeric: the default branch reads a double without checking. Keeping the three
// storage types apart lets toInt64 test the range on the exact integer, not on a rounded double.
detail::Number numberOf(const Value& value)
{
    detail::Number n{};
    switch (value.type()) {
    case Value::value_t::number_integer:
        n.kind = detail::Number::Kind::signedInteger;
        n.i = value.get<std::int64_t>();
        break;
    case Value::value_t::number_unsigned:
        n.kind = detail::Number::Kind::unsignedInteger;
        n.u = value.get<std::uint64_t>();
        break;
    default:
        n.kind = detail::Number::Kind::floating;
        n.d = value.get<double>();
        break;
    }
    return n;
}

[[noreturn]] void typeMismatch(const Path& path, std::string_view expected, const Value& found)
{
    path.fail("expected " + std::string(expected) + ", found " + std::string(detail::describe(kindOf(found))));
}

// Unrelated to the library's exception classes, so parseExact can tell a depth refusal from a
// syntax error once it has passed out through sax_parse.
struct DepthLimitExceeded {};

// The library's own document builder, refusing nesting past maximumDepth at
// the moment a container opens.
class DepthLimitedBuilder {
public:
    explicit DepthLimitedBuilder(Value& result) : builder_(result) {}

    bool null() { return builder_.null(); }
    bool boolean(bool value) { return builder_.boolean(value); }
    bool number_integer(Value::number_integer_t value) { return builder_.number_integer(value); }
    bool number_unsigned(Value::number_unsigned_t value) { return builder_.number_unsigned(value); }
    bool number_float(Value::number_float_t value, const Value::string_t& text) { return builder_.number_float(value, text); }
    bool string(Value::string_t& value) { return builder_.string(value); }
    bool binary(Value::binary_t& value) { return builder_.binary(value); }
    bool key(Value::string_t& value) { return builder_.key(value); }
    bool start_object(std::size_t size) { return enter() && builder_.start_object(size); }
    bool end_object() { return leave() && builder_.end_object(); }
    bool start_array(std::size_t size) { return enter() && builder_.start_array(size); }
    bool end_array() { return leave() && builder_.end_array(); }
    template <class Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& error)
    {
        return builder_.parse_error(position, token, error);
    }

private:
    // The test comes before the count, so 64 open containers pass and the 65th throws. copyInto
    // and the Checker for Node documents draw the line at the same level; all three have to change
    // together.
    bool enter()
    {
        if (depth_ >= maximumDepth)
            throw DepthLimitExceeded{};
        ++depth_;
        return true;
    }
    bool leave()
    {
        --depth_;
        return true;
    }

    nlohmann::detail::json_sax_dom_parser<Value> builder_;
    int depth_ = 0;
};

// The reference reading: every refusal and its byte position come from here.
Value parseExact(std::string_view bytes)
{
    Value result;
    DepthLimitedBuilder builder(result);
    try {
        // The last two arguments make the parser refuse anything but white space after the
        // document, and refuse comments.
        Value::sax_parse(bytes.begin(), bytes.end(), &builder, nlohmann::json::input_format_t::json, true, false);
        return result;
    } catch (const DepthLimitExceeded&) {
        throw DecodeError("The data is nested too deeply.");
    } catch (const nlohmann::json::parse_error& error) {
        // parse_error and out_of_range both derive from nlohmann's exception class, so their
        // handlers must stand before the general one or they would never run.
        throw DecodeError("The data is not valid JSON (at byte " + std::to_string(error.byte) + ").");
    } catch (const nlohmann::json::out_of_range&) {
        throw DecodeError("The data holds a number outside the supported range.");
    } catch (const nlohmann::json::exception&) {
        throw DecodeError("The data is not valid JSON.");
    }
}

// Copies a validated document into a Value as the reference reading would
// build it (a repeated key keeps its last value). False when the nesting is
// too deep, so that the reference reading reports it.
bool copyInto(simdjson::dom::element element, Value& out, int depth)
{
    using Type = simdjson::dom::element_type;
    switch (element.type()) {
    case Type::ARRAY: {
        // The root has depth 0, and a child gets its parent's depth plus one. Scalars are not
        // tested, so a number inside the 64th nested array still passes.
        if (depth >= maximumDepth)
            return false;
        out = Value::array();
        auto& array = out.get_ref<Value::array_t&>();
        const simdjson::dom::array elements = element.get_array().value_unsafe();
        // The size merely saves reallocations; the loop below decides how many elements are
        // stored.
        array.reserve(elements.size());
        for (const simdjson::dom::element child : elements)
            if (!copyInto(child, array.emplace_back(), depth + 1))
                return false;
        return true;
    }
    case Type::OBJECT: {
        if (depth >= maximumDepth)
            return false;
        out = Value::object();
        auto& object = out.get_ref<Value::object_t&>();
        // Each member goes in at the end of the map when the keys come in
        // order; many keys out of order would each cost a search of the
        // tree, so those are put in order first. A repeated key overwrites
        // the earlier value, whose nesting has been checked all the same.
        const auto copyMembers = [&](auto first, auto last) {
            for (; first != last; ++first) {
                const simdjson::dom::key_value_pair member = *first;
                // For a key already in the map, emplace_hint returns the existing entry, and
                // copyInto then assigns over its value. That is how the last of several equal keys
                // wins.
                if (!copyInto(member.value, object.emplace_hint(object.end(), std::string(member.key), Value())->second, depth + 1))
                    return false;
            }
            return true;
        };
        const auto byKey = [](const simdjson::dom::key_value_pair& a, const simdjson::dom::key_value_pair& b) { return a.key < b.key; };
        const simdjson::dom::object members = element.get_object().value_unsafe();
        // Equal neighbours count as sorted, so {"a":1,"a":2} is copied directly and ends with a =
        // 2.
        if (std::is_sorted(members.begin(), members.end(), byKey))
            return copyMembers(members.begin(), members.end());
        std::vector<simdjson::dom::key_value_pair> sorted(members.begin(), members.end());
        // The sort must be stable, because equal keys have to stay in document order for the last
        // one to win. {"b":1,"a":2,"b":3} becomes a:2, b:1, b:3, and b ends as 3.
        std::stable_sort(sorted.begin(), sorted.end(), byKey);
        return copyMembers(sorted.begin(), sorted.end());
    }
    case Type::INT64: {
        // The reference stores every integer without a minus sign as
        // unsigned. ("-0" is the one text this cannot tell apart: a zero,
        // signed there and unsigned here, equal either way.)
        const std::int64_t n = element.get_int64().value_unsafe();
        // So 5 is stored as unsigned and -5 as signed, which numberOf later reports as different
        // kinds.
        out = n < 0 ? Value(n) : Value(static_cast<std::uint64_t>(n));
        return true;
    }
    case Type::UINT64: out = Value(element.get_uint64().value_unsafe()); return true;
    case Type::DOUBLE: out = Value(element.get_double().value_unsafe()); return true;
    case Type::STRING: out = Value(std::string(element.get_string().value_unsafe())); return true;
    case Type::BOOL: out = Value(element.get_bool().value_unsafe()); return true;
    case Type::NULL_VALUE: out = Value(nullptr); return true;
    }
    return false;
}

// The fast reading. It accepts a subset of what the reference accepts (it
// refuses big integers, a byte order mark and a NUL byte ending the text, for
// example) and nothing more, and builds the same value; anything it does not
// accept is read again by the reference, which gives the exact refusal.
std::optional<Value> parseFast(std::string_view bytes)
{
    // The parser owns the memory that root refers to, so the copy into a Value has to be finished
    // before this function returns.
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (parser.parse(bytes.data(), bytes.size()).get(root) != simdjson::SUCCESS)
        return std::nullopt;
    Value result;
    if (!copyInto(root, result, 0))
        return std::nullopt;
    return result;
}

// Walks the whole tree before anything is written and throws at the first NaN or infinity. For an
// object the loop visits the member values, not the keys.
void checkFinite(const Value& value)
{
    switch (value.type()) {
    case Value::value_t::number_float:
        if (!std::isfinite(value.get<double>()))
            throw EncodeError("Cannot encode a number that is not finite.");
        break;
    case Value::value_t::array:
    case Value::value_t::object:
        for (const auto& element : value)
            checkFinite(element);
        break;
    default: break;
    }
}

// A negative indent writes everything on one line. The strict handler makes the library throw on
// malformed UTF-8 instead of replacing or dropping bytes, and that exception becomes an
// EncodeError here.
std::string dump(const Value& value, int indent)
{
    checkFinite(value);
    try {
        return value.dump(indent, ' ', false, Value::error_handler_t::strict);
    } catch (const nlohmann::json::exception&) {
        throw EncodeError("Cannot encode text that is not valid UTF-8.");
    }
}

} // namespace

// Bad input is therefore read twice, and valid input that the fast reading declines, such as an
// integer too big for 64 bits, still gets its value from the second reading.
Value parse(std::string_view bytes)
{
    if (auto value = parseFast(bytes))
        return std::move(*value);
    return parseExact(bytes);
}

std::string dumpCompact(const Value& value) { return dump(value, -1); }
std::string dumpPretty(const Value& value) { return dump(value, 2); }

// The first key gets no leading dot: Path() / "cells" is "cells", then [3] gives "cells[3]", and /
// "id" gives "cells[3].id". Each step builds a new Path and leaves this one unchanged.
Path Path::operator/(std::string_view key) const
{
    if (text_.empty())
        return Path(std::string(key));
    return Path(text_ + "." + std::string(key));
}

Path Path::operator[](std::size_t index) const { return Path(text_ + "[" + std::to_string(index) + "]"); }

// With an empty path the message stands alone, without the colon.
void Path::fail(std::string_view what) const
{
    if (text_.empty())
        throw DecodeError(std::string(what));
    throw DecodeError(text_ + ": " + std::string(what));
}

void expectObject(const Value& value, const Path& path)
{
    if (!value.is_object())
        typeMismatch(path, "an object", value);
}

void expectArray(const Value& value, const Path& path)
{
    if (!value.is_array())
        typeMismatch(path, "an array", value);
}

// The returned reference points into `object` and is valid no longer than that member is. Missing
// and null are reported under the member's own path, but a wrong container type under the path
// passed in.
const Value& required(const Value& object, std::string_view key, const Path& path)
{
    expectObject(object, path);
    const auto it = object.find(key);
    if (it == object.end())
        (path / key).fail("required value is missing");
    if (it->is_null())
        (path / key).fail("required value is null");
    return *it;
}

// Something that is not an object gives nullptr here, where `required` would fail. A caller that
// must tell the two apart calls expectObject first.
const Value* optional(const Value& object, std::string_view key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

std::string readString(const Value& value, const Path& path)
{
    if (!value.is_string())
        typeMismatch(path, "a string", value);
    return value.get<std::string>();
}

double readDouble(const Value& value, const Path& path)
{
    if (!value.is_number())
        typeMismatch(path, "a number", value);
    return detail::toDouble(numberOf(value));
}

// Accepts 3.0 as 3 but refuses 3.5; the message for a fraction or an overflow comes from toInt64.
std::int64_t readInt64(const Value& value, const Path& path)
{
    if (!value.is_number())
        typeMismatch(path, "a whole number", value);
    return detail::toInt64(numberOf(value), path);
}

bool readBool(const Value& value, const Path& path)
{
    if (!value.is_boolean())
        typeMismatch(path, "true or false", value);
    return value.get<bool>();
}

Uuid readUuid(const Value& value, const Path& path)
{
    if (!value.is_string())
        typeMismatch(path, "a UUID string", value);
    // get_ref reads the stored string in place, without a copy; the type check above is what makes
    // it valid.
    const auto id = Uuid::parse(value.get_ref<const std::string&>());
    if (!id)
        path.fail("expected a UUID string");
    return *id;
}

Date readDate(const Value& value, const Path& path)
{
    // readDouble would refuse the same values, but with "a number" in the message instead of "a
    // date in seconds".
    if (!value.is_number())
        typeMismatch(path, "a date in seconds", value);
    return Date{readDouble(value, path)};
}

Bytes readBase64(const Value& value, const Path& path)
{
    if (!value.is_string())
        typeMismatch(path, "a Base64 string", value);
    auto bytes = Base64::decode(value.get_ref<const std::string&>());
    if (!bytes)
        path.fail("expected a Base64 string");
    return std::move(*bytes);
}

// Checking here lets the error name the member. The check in dump would also stop the value, but
// knows no path.
Value writeDouble(double value, const Path& path)
{
    if (!std::isfinite(value))
        throw EncodeError((path.text().empty() ? std::string() : path.text() + ": ") + "cannot encode a number that is not finite");
    return Value(value);
}

Value writeUuid(const Uuid& id) { return Value(id.string()); }

Value writeDate(const Date& date, const Path& path) { return writeDouble(date.secondsSince2001, path); }

Value writeBase64(const Bytes& bytes) { return Value(Base64::encode(bytes)); }

} // namespace kx57::Json
