// What the strict reader accepts and refuses, byte for byte, on inputs where
// JSON readers commonly differ, and on documents with very many values.
#include "base/Json.h"
#include "base/JsonText.h"
#include "base/NumberText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kx57;

namespace {

// The value as compact JSON, each number tagged with how it is stored:
// u unsigned, i signed, f floating.
std::string typed(const Json::Value& value)
{
    // dump() alone would print an unsigned 2 and a signed 2 alike; the suffix makes a change of
    // storage show up as a different string.
    switch (value.type()) {
    case Json::Value::value_t::number_unsigned: return value.dump() + "u";
    case Json::Value::value_t::number_integer: return value.dump() + "i";
    case Json::Value::value_t::number_float: return value.dump() + "f";
    case Json::Value::value_t::array: {
        std::string text = "[";
        // A text longer than its opening bracket already holds an element, so a comma is due.
        for (const auto& element : value)
            text += (text.size() > 1 ? "," : "") + typed(element);
        return text + "]";
    }
    case Json::Value::value_t::object: {
        std::string text = "{";
        // Dumping the key as a JSON string gives it quotes and escapes.
        for (const auto& [key, element] : value.items())
            text += (text.size() > 1 ? "," : "") + Json::Value(key).dump() + ":" + typed(element);
        return text + "}";
    }
    default: return value.dump();
    }
}

// Folds both results of parse() into one string, so a single table column can hold either a value
// or the exact refusal. Exceptions other than DecodeError pass through and fail the test.
std::string outcome(std::string_view bytes)
{
    try {
        return typed(Json::parse(bytes));
    } catch (const Json::DecodeError& error) {
        return error.what();
    }
}

// Bytes are counted from one, so a text that ends too early is reported at its size plus one:
// "nul" gives 4, and the empty text gives 1.
std::string invalidAt(std::size_t byte) { return "The data is not valid JSON (at byte " + std::to_string(byte) + ")."; }
const std::string tooDeep = "The data is nested too deeply.";
const std::string outOfRange = "The data holds a number outside the supported range.";

// An inner value that opens a container adds a level of its own: nested(2, "{}") is "[[{}]]",
// three levels deep.
std::string nested(int depth, std::string_view inner = "")
{
    return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}


// Inputs where JSON readers commonly differ, with the outcome of parse():
// the value with every number's storage, or the refusal.
std::vector<std::pair<std::string, std::string>> edgeCases()
{
    using namespace std::string_literals;
    // The "s" suffix keeps the bytes after an embedded NUL, which a plain literal would lose on
    // conversion to std::string. A NUL after the finished value ends the reading, but inside a
    // string it is refused. A leading byte order mark is skipped yet still counted, so a mark
    // alone fails at byte 4. Integers that fit no 64-bit type become floating:
    // 18446744073709551615 stays unsigned, and one more turns into 1.8446744073709552e+19.
    return {
        // Accepted, with the storage of every number.
        {R"({"b":[1,-2,3.5,"x",true,false,null],"a":{}})", R"({"a":{},"b":[1u,-2i,3.5f,"x",true,false,null]})"},
        {R"({"a":1,"a":{"b":2}})", R"({"a":{"b":2u}})"},
        {R"({"a":{"b":1},"a":2})", R"({"a":2u})"},
        {"\xEF\xBB\xBF{\"a\":1}", R"({"a":1u})"},
        {"{\"a\":1}\0junk"s, R"({"a":1u})"},
        {" \t\r\n[ ]\n", "[]"},
        {"18446744073709551615", "18446744073709551615u"},
        {"18446744073709551616", "1.8446744073709552e+19f"},
        {"-9223372036854775808", "-9223372036854775808i"},
        {"-9223372036854775809", "-9.223372036854776e+18f"},
        {"123456789012345678901234567890", "1.2345678901234568e+29f"},
        {"[-0.0,-0e3,1e-400,-1e-400,1E+2,5e-324,0.1]", "[-0.0f,-0.0f,0.0f,-0.0f,100.0f,5e-324f,0.1f]"},
        {"2.2250738585072011e-308", "2.225073858507201e-308f"},
        {R"(["\uD800\uDC00","\/","\u00e9"])", "[\"\xF0\x90\x80\x80\",\"/\",\"\xC3\xA9\"]"},
        {"\"\x7F\xE2\x82\xAC\"", "\"\x7F\xE2\x82\xAC\""},
        {R"("\u0000")", R"("\u0000")"},
        {nested(Json::maximumDepth - 1, "{}"), nested(Json::maximumDepth - 1, "{}")}, // as deep as allowed
        // Refused.
        {"", invalidAt(1)},
        {"\"\x01\"", invalidAt(2)},
        {"\"a\tb\"", invalidAt(3)},
        {"\"a\0b\""s, invalidAt(3)},
        {R"("\uD800")", invalidAt(8)},
        {R"("\uDC00")", invalidAt(7)},
        {R"("\uD800\u0041")", invalidAt(13)},
        {R"("\x")", invalidAt(3)},
        {R"("\u00")", invalidAt(6)},
        {"\"\xC0\x80\"", invalidAt(2)},
        {"\"\xED\xA0\x80\"", invalidAt(3)},
        {"\"\xF4\x90\x80\x80\"", invalidAt(3)},
        {"{\"\xFF\":1}", invalidAt(3)},
        {"[1] \x80", invalidAt(5)},
        {"\xEF\xBB", invalidAt(3)},
        {"\xEF\xBB\xBF", invalidAt(4)},
        {"\f{}", invalidAt(1)},
        {"01", invalidAt(2)},
        {"1.", invalidAt(3)},
        {".1", invalidAt(1)},
        {"+1", invalidAt(1)},
        {"-", invalidAt(2)},
        {"1e+", invalidAt(4)},
        {"[1,]", invalidAt(4)},
        {R"({"a":1,})", invalidAt(8)},
        {R"({"a" 1})", invalidAt(6)},
        {"[1 2]", invalidAt(4)},
        {"nul", invalidAt(4)},
        {"truex", invalidAt(5)},
        {R"({"a":1} {})", invalidAt(9)},
        {"1e400", outOfRange},
        {"[0,-1e400]", outOfRange},
        {"1e999999999999", outOfRange},
        // Nesting: the first fault met while reading is the one reported.
        {nested(Json::maximumDepth + 1), tooDeep},
        {nested(Json::maximumDepth + 1) + "x", tooDeep},
        {std::string(Json::maximumDepth - 1, '[') + "x", invalidAt(Json::maximumDepth)},
        {"[1e400," + nested(Json::maximumDepth + 1) + "]", outOfRange},
        {"[" + nested(Json::maximumDepth) + ",1e400]", tooDeep},
        {std::string(Json::maximumDepth, '[') + "{\"a\":1}", tooDeep},
    };
}

// What the record readers see of a value, through either reading.
template <class V, class Each>
std::string seen(const V& value, Each each)
{
    // An empty path on both sides keeps the error texts that enter the result comparable.
    const Json::Path path;
    // The kind is found by trying one reader after another: string, number, bool. A reader that
    // refuses throws, and the next one is tried.
    try {
        return "\"" + Json::readString(value, path) + "\"";
    } catch (const Json::DecodeError&) {
    }
    try {
        // Seventeen significant digits tell any two different doubles apart. The integer reading
        // follows, or its refusal in brackets: 1e2 gives "100 100", while 1.5 gives "1.5" and the
        // message.
        std::string text = NumberText::general(Json::readDouble(value, path), 17);
        try {
            text += " " + std::to_string(Json::readInt64(value, path));
        } catch (const Json::DecodeError& error) {
            text += " (" + std::string(error.what()) + ")";
        }
        return text;
    } catch (const Json::DecodeError&) {
    }
    try {
        return Json::readBool(value, path) ? "true" : "false";
    } catch (const Json::DecodeError& error) {
        // Null has no reader of its own here, so it is recognised by the end of readBool()'s
        // message. Changing that wording would send null on to each().
        if (std::string_view(error.what()).ends_with("found null"))
            return "null";
    }
    // What is left is an array or an object, and only the caller knows how to walk it.
    return each(value);
}

// Has to write the same shape as seenInPlace(), down to the comma after each element and the
// absent closing bracket: [1,[2]] becomes "[1 1,[2 2,,".
std::string seenTree(const Json::Value& value)
{
    return seen(value, [](const Json::Value& v) {
        std::string text = v.is_array() ? "[" : "{";
        // For an array, items() supplies the index as key, which is left out because the in-place
        // walk has no such key.
        for (const auto& [key, element] : v.items())
            text += (v.is_array() ? "" : key + ":") + seenTree(element) + ",";
        return text;
    });
}

// The counterpart of seenTree() for nodes of a Json::Document; seen() calls the lambda for
// containers, and the lambda comes back here for their elements.
std::string seenInPlace(Json::Node node)
{
    return seen(node, [](Json::Node n) {
        std::string text;
        if (n.kind() == Json::Node::Kind::array) {
            text = "[";
            Json::Elements elements(n, {});
            // next() fills in the element and returns false once the array is used up.
            for (Json::Node element; elements.next(element);)
                text += seenInPlace(element) + ",";
        } else {
            text = "{";
            // For the result to match the tree, members have to arrive sorted, with decoded keys
            // and with repeated keys reduced to the last value.
            Json::forEachMember(n, {}, [&](const std::string& key, Json::Node element) { text += key + ":" + seenInPlace(element) + ","; });
        }
        return text;
    });
}

} // namespace

TEST(JsonReading, EdgeCasesKeepTheirOutcome)
{
    for (const auto& [input, expected] : edgeCases())
        EXPECT_EQ(outcome(input), expected) << input;
}

// The in-place reading takes what the tree takes, with the same values (a
// repeated key keeps its last one), and refuses the rest with parse()'s text.
TEST(JsonReading, InPlaceReadingAgreesWithTheTree)
{
    auto table = edgeCases();
    for (const char* more : {R"({"b":1,"a":2,"b":"x","\u0061":3})", R"(["\\\"",{"k\"":"\\"},"a\/b\n\u20AC\uD83D\uDE00"])", "[9223372036854775807,9223372036854775808,-0,1.5,1e2,123456789012345678,1234567890123456789]"})
        table.emplace_back(more, "");
    for (const auto& [input, _] : table) {
        std::string tree, inPlace;
        try {
            tree = seenTree(Json::parse(input));
        } catch (const Json::DecodeError& error) {
            tree = error.what();
        }
        // Building the document and walking it share one try, so a refusal counts the same at
        // either step.
        try {
            const Json::Document document(input);
            inPlace = seenInPlace(document.root());
        } catch (const Json::DecodeError& error) {
            inPlace = error.what();
        }
        EXPECT_EQ(inPlace, tree) << input;
    }
}

// Documents of the shapes that once took quadratic time: very many members of
// one object, very many objects in one array, and faults at their far end.
TEST(JsonReading, VeryManyValues)
{
    constexpr std::size_t count = 160'000;
    std::string members = "{";
    // The test comes before the decrement, so the body sees 159999 down to 0 without the unsigned
    // counter wrapping inside it; at 0 the closing brace replaces the comma.
    for (std::size_t i = count; i-- > 0;) // descending, so that no key arrives in order
        members += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + (i ? "," : "}");
    const Json::Value object = Json::parse(members);
    ASSERT_EQ(object.size(), count);
    EXPECT_EQ(object.at("k0"), 0);
    EXPECT_EQ(object.at("k159999"), 159'999);
    // The keys arrived in descending order, so finding "k0" first shows that the object was
    // sorted.
    EXPECT_EQ(object.begin().key(), "k0");

    std::string objects = "[";
    for (std::size_t i = 0; i < count; ++i)
        objects += i ? ",{}" : "{}";
    objects += "]";
    const Json::Value array = Json::parse(objects);
    ASSERT_EQ(array.size(), count);
    EXPECT_TRUE(array.front().is_object() && array.back().is_object() && array.back().empty());

    std::string trailingComma = objects.substr(0, objects.size() - 1) + ",]";
    // The fault is the closing bracket after the comma. It is the last byte, and counting from one
    // makes its position equal to the size.
    EXPECT_EQ(outcome(trailingComma), invalidAt(trailingComma.size()));
    // The outer array adds one level to the deepest nesting allowed, so the limit is passed at the
    // far end of the text.
    std::string deepAtTheEnd = objects.substr(0, objects.size() - 1) + "," + nested(Json::maximumDepth) + "]";
    EXPECT_EQ(outcome(deepAtTheEnd), tooDeep);
    // "k7" is already present, so the count stays the same and the later value, an empty array,
    // replaces 7.
    std::string duplicateAtTheEnd = members.substr(0, members.size() - 1) + ",\"k7\":[]}";
    const Json::Value replaced = Json::parse(duplicateAtTheEnd);
    EXPECT_EQ(replaced.size(), count);
    EXPECT_EQ(replaced.at("k7"), Json::Value::array());
}
