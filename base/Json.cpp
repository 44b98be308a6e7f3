#include "base/Json.h"

#include "base/Base64.h"

#include <cmath>
#include <limits>

namespace kx57::Json {

namespace {

std::string describe(const Value& value)
{
    switch (value.type()) {
    case Value::value_t::null: return "null";
    case Value::value_t::object: return "an object";
    case Value::value_t::array: return "an array";
    case Value::value_t::string: return "a string";
    case Value::value_t::boolean: return "a boolean";
    case Value::value_t::number_integer:
    case Value::value_t::number_unsigned:
    case Value::value_t::number_float: return "a number";
    default: return "an unsupported value";
    }
}

[[noreturn]] void typeMismatch(const Path& path, std::string_view expected, const Value& found)
{
    path.fail("expected " + std::string(expected) + ", found " + describe(found));
}

struct DepthLimitExceeded {};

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

Value parse(std::string_view bytes)
{
    const Value::parser_callback_t limitDepth = [](int depth, Value::parse_event_t event, Value&) {
        if ((event == Value::parse_event_t::object_start || event == Value::parse_event_t::array_start) && depth >= maximumDepth)
            throw DepthLimitExceeded{};
        return true;
    };
    try {
        return Value::parse(bytes.begin(), bytes.end(), limitDepth, true, false);
    } catch (const DepthLimitExceeded&) {
        throw DecodeError("The data is nested too deeply.");
    } catch (const nlohmann::json::parse_error& error) {
        throw DecodeError("The data is not valid JSON (at byte " + std::to_string(error.byte) + ").");
    } catch (const nlohmann::json::out_of_range&) {
        throw DecodeError("The data holds a number outside the supported range.");
    } catch (const nlohmann::json::exception&) {
        throw DecodeError("The data is not valid JSON.");
    }
}

std::string dumpCompact(const Value& value) { return dump(value, -1); }
std::string dumpPretty(const Value& value) { return dump(value, 2); }

Path Path::operator/(std::string_view key) const
{
    if (text_.empty())
        return Path(std::string(key));
    return Path(text_ + "." + std::string(key));
}

Path Path::operator[](std::size_t index) const { return Path(text_ + "[" + std::to_string(index) + "]"); }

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
    switch (value.type()) {
    case Value::value_t::number_integer: return static_cast<double>(value.get<std::int64_t>());
    case Value::value_t::number_unsigned: return static_cast<double>(value.get<std::uint64_t>());
    case Value::value_t::number_float: return value.get<double>();
    default: typeMismatch(path, "a number", value);
    }
}

std::int64_t readInt64(const Value& value, const Path& path)
{
    switch (value.type()) {
    case Value::value_t::number_integer: return value.get<std::int64_t>();
    case Value::value_t::number_unsigned: {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            path.fail("number does not fit a 64-bit integer");
        return static_cast<std::int64_t>(u);
    }
    case Value::value_t::number_float: {
        const double d = value.get<double>();
        if (std::trunc(d) != d)
            path.fail("expected a whole number");
        // 2^63 itself is out of range; every double below it converts exactly.
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
            path.fail("number does not fit a 64-bit integer");
        return static_cast<std::int64_t>(d);
    }
    default: typeMismatch(path, "a whole number", value);
    }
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
    const auto id = Uuid::parse(value.get_ref<const std::string&>());
    if (!id)
        path.fail("expected a UUID string");
    return *id;
}

Date readDate(const Value& value, const Path& path)
{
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
