/*
 * Holds JsonWriter to the output of the JSON library's own dump, in compact and indented form.
 * Numbers are also checked against fixed texts and parsed back, and values or bytes that JSON
 * cannot carry must raise EncodeError.
 */
#include "core/workspace/JsonWriter.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kx57;
using Json::Value;

TEST(JsonWriter, MatchesTheLibraryLayoutAndEscaping)
{
    std::string controls;
    // All 32 control characters go in, starting with NUL, which is why they are appended one by
    // one and not written as a C string.
    for (int c = 0; c < 0x20; ++c)
        controls.push_back(static_cast<char>(c));
    const Value document = {
        {"text", controls + "\"\\/\x7f θ→—"},
        {"b", Value::array({true, false, nullptr, Value::array(), Value::object()})},
        {"B", {{"nested", Value::array({Value::array({1, -2}), {{"z", ""}, {"a", "x"}}})}}},
        {"integers", Value::array({std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::uint64_t>::max(), 0})},
        {"empty", Value::object()},
    };
    EXPECT_EQ(JsonWriter::compact(document), document.dump());
    EXPECT_EQ(JsonWriter::pretty(document), document.dump(2));
    // The size is counted in bytes, so the θ in the text counts as two.
    EXPECT_EQ(JsonWriter::compactSize(document), document.dump().size());
    EXPECT_EQ(JsonWriter::compact(Value::array()), "[]");
}

TEST(JsonWriter, FloatsAreShortestAndReadBackExactly)
{
    const std::pair<double, const char*> cases[] = {
        {10.0, "10.0"}, {-12.75, "-12.75"}, {0.0, "0.0"}, {-0.0, "-0.0"}, {0.1, "0.1"}, {1e300, "1e+300"},
        {5e-324, "5e-324"}, {1e21, "1e+21"}, {123456789012345680.0, "123456789012345680.0"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
    };
    for (const auto& [number, text] : cases) {
        // Whole numbers keep their ".0", so they read back as floating point and not as integers.
        EXPECT_EQ(JsonWriter::compact(Value(number)), text);
        // Negative zero equals zero in this comparison, so only the text check above guards its
        // sign.
        EXPECT_EQ(Json::parse(text).get<double>(), number) << text;
    }
}

TEST(JsonWriter, RefusesWhatJsonCannotHold)
{
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        // The bad number sits inside an object within an array, so the refusal has to come up from
        // nested values.
        EXPECT_THROW(JsonWriter::compact(Value::array({1, {{"x", bad}}})), Json::EncodeError);
        EXPECT_THROW(JsonWriter::compactSize(Value(bad)), Json::EncodeError);
    }
    // In turn these are a byte that never occurs in UTF-8, a two-byte sequence cut short, an
    // encoded surrogate and an overlong form of the slash.
    for (const char* bad : {"\xff", "a\xc3", "\xed\xa0\x80", "\xc0\xaf"})
        EXPECT_THROW(JsonWriter::pretty(Value({{"k", bad}})), Json::EncodeError) << bad;
    // Keys are held to the same rule as string values.
    EXPECT_THROW(JsonWriter::compact(Value({{"\xff", 1}})), Json::EncodeError);
}

TEST(JsonWriter, EscapesAtEveryOffsetOfLongText)
{
    for (const char special : {'"', '\\', '\n', '\x01', '\x1f', '\x7f'}) {
        // Moving the character through all 24 positions covers the first, the last and every split
        // of the plain text around it.
        for (std::size_t at = 0; at < 24; ++at) {
            std::string text(24, 'A');
            text[at] = special;
            // The cast prints the character's code, since several of these characters would be
            // invisible in a message.
            EXPECT_EQ(JsonWriter::compact(Value(text)), Value(text).dump()) << int(special) << " at " << at;
        }
    }
    // The two-byte θ shifts what follows, so the tab comes after 13 + 2 + 9 = 24 bytes.
    std::string mixed = std::string(13, 'x') + "θ" + std::string(9, 'y') + "\t";
    EXPECT_EQ(JsonWriter::compact(Value(mixed)), Value(mixed).dump());
}
