// Reads arbitrary bytes with the strict JSON reader and, for inputs small
// enough, with the library's own parser limited by a depth callback (the
// reader's behaviour before it was made fast). Both must accept the same
// documents with the same values and number storage, and refuse the rest with
// the same text.
#include "base/Json.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using kx57::Json::Value;

namespace {

using kx57::fuzz::check;

struct TooDeep {};

std::string reference(std::string_view bytes, Value& value)
{
    const Value::parser_callback_t limitDepth = [](int depth, Value::parse_event_t event, Value&) {
        if ((event == Value::parse_event_t::object_start || event == Value::parse_event_t::array_start) &&
            depth >= kx57::Json::maximumDepth)
            throw TooDeep{};
        return true;
    };
    try {
        value = Value::parse(bytes.begin(), bytes.end(), limitDepth, true, false);
        return {};
    } catch (const TooDeep&) {
        return "The data is nested too deeply.";
    } catch (const nlohmann::json::parse_error& error) {
        return "The data is not valid JSON (at byte " + std::to_string(error.byte) + ").";
    } catch (const nlohmann::json::out_of_range&) {
        return "The data holds a number outside the supported range.";
    } catch (const nlohmann::json::exception&) {
        return "The data is not valid JSON.";
    }
}

// Equal values stored alike; a zero may be stored signed or unsigned ("-0").
bool same(const Value& a, const Value& b)
{
    if (a.is_number_integer() && b.is_number_integer() && a == 0 && b == 0)
        return true;
    if (a.type() != b.type())
        return false;
    if (a.is_array() || a.is_object()) {
        if (a.size() != b.size())
            return false;
        for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
            if ((a.is_object() && i.key() != j.key()) || !same(*i, *j))
                return false;
        return true;
    }
    if (a.is_number_float())
        return a.dump() == b.dump(); // -0.0 and 0.0 compare equal
    return a == b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string refusal;
    Value value;
    try {
        value = kx57::Json::parse(bytes);
    } catch (const kx57::Json::DecodeError& error) {
        refusal = error.what();
        check(!refusal.empty());
    }
    // The callback parser is quadratic in the number of values.
    if (size <= 16384) {
        Value expected;
        const std::string expectedRefusal = reference(bytes, expected);
        check(refusal == expectedRefusal);
        check(!refusal.empty() || same(value, expected));
    }
    return 0;
}
