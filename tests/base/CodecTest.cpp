/*
 * Checks the text codecs against literal expected results: bytes to Base64 and back, doubles to
 * text and back, UUID text, and JSON reading and writing. Refusals count as much as values:
 * Base64, NumberText and Uuid answer bad input with an empty result, while Json throws DecodeError
 * or EncodeError. Long Base64 texts are also compared with a slow decoder written inside the test.
 * The tests share no state, so their order does not matter.
 */
#include "base/Base64.h"
#include "base/Json.h"
#include "base/NumberText.h"
#include "base/Uuid.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kx57;

TEST(Base64, RoundTripAndStrictness)
{
    // Lengths 0 to 4 cover no padding, one '=' and two. FF FE splits into the six-bit groups 63,
    // 63 and 56, which brings in '/' from the standard alphabet.
    const std::vector<std::pair<std::string, std::string>> table = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xFF\xFE", "//4="}};
    for (const auto& [raw, text] : table) {
        const Bytes bytes(raw.begin(), raw.end());
        EXPECT_EQ(Base64::encode(bytes), text);
        EXPECT_EQ(Base64::decode(text), bytes);
        EXPECT_EQ(Base64::decodedSize(text), bytes.size());
    }
    // Wrong lengths, misplaced padding, white space, and the '-' and '_' of the URL-safe alphabet
    // are refused, not skipped or repaired.
    for (const char* bad : {"Zg=", "Zg", "Z===", "Zm9v\n", "Zm 9", "Zg==Zg==", "=Zg=", "Zm-v", "Zm_v"})
        EXPECT_FALSE(Base64::decode(bad)) << bad;
}

// Long texts are decoded sixteen characters at a time: every byte value at
// every place of texts of several lengths, padded or not, must give what a
// plain reading of the rules gives.
TEST(Base64, BlockDecodingAgreesWithThePlainRules)
{
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto plain = [&](const std::string& text) -> std::optional<Bytes> {
        if (text.size() % 4 != 0)
            return std::nullopt;
        std::size_t pad = 0;
        // A non-empty text whose length is a multiple of four has at least four characters, so
        // size() - 2 stays in range. In "Z===" the first '=' is left among the data and fails the
        // alphabet lookup.
        if (!text.empty() && text.back() == '=')
            pad = text[text.size() - 2] == '=' ? 2 : 1;
        Bytes out;
        std::uint32_t bits = 0;
        for (std::size_t i = 0; i < text.size() - pad; ++i) {
            const auto d = alphabet.find(text[i]);
            if (d == std::string::npos)
                return std::nullopt;
            // Bits of earlier groups fall off the top; the low 24 hold the current group of four
            // characters.
            bits = bits << 6 | static_cast<std::uint32_t>(d);
            if (i % 4 == 3)
                for (int k = 2; k >= 0; --k)
                    out.push_back(static_cast<std::uint8_t>(bits >> (8 * k)));
        }
        if (pad == 1)
            for (int k = 1; k >= 0; --k)
                out.push_back(static_cast<std::uint8_t>(bits >> (8 * k + 2)));
        // Two characters carry 12 bits, of which the low four are dropped without a check. "Zh=="
        // therefore gives 'f' just as "Zg==" does (1633 >> 4 and 1632 >> 4 are both 102), and
        // Base64::decode must agree.
        if (pad == 2)
            out.push_back(static_cast<std::uint8_t>(bits >> 4));
        return out;
    };
    Bytes raw(60);
    for (std::size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<std::uint8_t>(i * 37 + 11);
    // These lengths encode to 48, 48, 48, 60, 64, 80 and 80 characters, so there are texts that
    // fill whole blocks of sixteen, with and without padding, and one (60) that leaves a
    // remainder.
    for (const std::size_t length : {34, 35, 36, 45, 48, 58, 60}) {
        const std::string good = Base64::encode(Bytes(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(length)));
        ASSERT_EQ(Base64::decode(good), plain(good));
        for (std::size_t at = 0; at < good.size(); ++at) {
            for (int c = 0; c < 256; ++c) {
                std::string text = good;
                text[at] = static_cast<char>(c);
                ASSERT_EQ(Base64::decode(text), plain(text)) << length << " " << at << " " << c;
            }
        }
    }
}

TEST(NumberText, LocaleFreeGeneralAndParse)
{
    // Scientific form starts when the exponent reaches the number of digits (10 here) or drops
    // below -4, as with printf's %g.
    EXPECT_EQ(NumberText::general(1e10, 10), "1e+10");
    EXPECT_EQ(NumberText::general(0.00001, 10), "1e-05");
    EXPECT_EQ(NumberText::general(1.0 / 3, 10), "0.3333333333");
    // Overflow gives infinity and underflow gives zero; neither counts as a parse failure.
    EXPECT_EQ(NumberText::parseDouble("1e309"), HUGE_VAL);
    EXPECT_EQ(NumberText::parseDouble("1e-400"), 0.0);
    EXPECT_EQ(NumberText::parseDouble("0.1"), 0.1);
    EXPECT_EQ(NumberText::parseDouble(".5"), 0.5);
    for (const char* bad : {"", " 1", "1 ", "0x10", "inf", "nan", "1,5", "1e"})
        EXPECT_FALSE(NumberText::parseDouble(bad)) << bad;
    // The C library's whole-text form takes what strtod takes, white space aside.
    EXPECT_EQ(NumberText::parseWholeText("0x10"), 16.0);
    EXPECT_EQ(NumberText::parseWholeText("-inf"), -HUGE_VAL);
    // NaN is unequal to itself, so EXPECT_EQ could not check this.
    EXPECT_TRUE(std::isnan(*NumberText::parseWholeText("nan")));
    for (const char* bad : {"", " 1", "\t1", "1 ", "1,5"})
        EXPECT_FALSE(NumberText::parseWholeText(bad)) << bad;
}

TEST(Uuid, ParseEitherCaseWriteUpper)
{
    const auto id = Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(id);
    EXPECT_EQ(id->string(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(Uuid::parse(id->string()), id);
    EXPECT_FALSE(Uuid::parse("e621e1f8c36c495a93fc0c247a3e6e5f"));
    EXPECT_FALSE(Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5g"));
    EXPECT_NE(Uuid::random(), Uuid::random());
}

TEST(Json, StrictReading)
{
    const auto doc = Json::parse(R"({"a": 1, "b": 1.5, "s": "x", "n": null, "big": 9223372036854775808, "f": 2.0})");
    const Json::Path root;
    EXPECT_EQ(Json::readDouble(Json::required(doc, "a", root), root / "a"), 1.0);
    // A number stored as floating still reads as an integer when it is whole; 1.5 and 2^63, one
    // past the int64_t maximum, are refused below.
    EXPECT_EQ(Json::readInt64(Json::required(doc, "f", root), root / "f"), 2);
    EXPECT_THROW(Json::readInt64(doc["b"], root / "b"), Json::DecodeError);
    EXPECT_THROW(Json::readInt64(doc["big"], root / "big"), Json::DecodeError);
    EXPECT_THROW(Json::readString(doc["a"], root / "a"), Json::DecodeError);
    EXPECT_THROW(Json::readDouble(doc["s"], root / "s"), Json::DecodeError);
    EXPECT_EQ(Json::optional(doc, "n"), nullptr);
    try {
        // The path passed in is that of the containing object, and required() adds the key itself.
        // It serves the message, so it need not match where the value really sits in doc.
        Json::required(doc, "n", root / "cells");
        FAIL();
    } catch (const Json::DecodeError& e) {
        EXPECT_STREQ(e.what(), "cells.n: required value is null");
    }
    try {
        Json::readUuid(doc["s"], (root / "cells")[3] / "id");
        FAIL();
    } catch (const Json::DecodeError& e) {
        EXPECT_STREQ(e.what(), "cells[3].id: expected a UUID string");
    }
}

TEST(Json, ParseFailuresAndNesting)
{
    for (const char* bad : {"", "{", "[1,]", "\"\xFF\"", "1e400", "{\"a\":1}x"})
        EXPECT_THROW(Json::parse(bad), Json::DecodeError) << bad;
    std::string deep(Json::maximumDepth, '[');
    deep += std::string(Json::maximumDepth, ']');
    EXPECT_NO_THROW(Json::parse(deep));
    // Over a million open brackets must end in a DecodeError, not in an exhausted stack.
    std::string tooDeep(1 << 20, '[');
    EXPECT_THROW(Json::parse(tooDeep), Json::DecodeError);
}

TEST(Json, WritingRefusesNonFinite)
{
    Json::Value v = Json::Value::object();
    v["x"] = std::nan("");
    EXPECT_THROW(Json::dumpCompact(v), Json::EncodeError);
    v["x"] = 1.5;
    v["a"] = "t";
    // Keys come out sorted, although "x" was inserted first.
    EXPECT_EQ(Json::dumpCompact(v), R"({"a":"t","x":1.5})");
    EXPECT_THROW(Json::writeDouble(INFINITY, Json::Path("w")), Json::EncodeError);
}
