/*
 * Checks how workspace snapshots and their records are written as JSON and read back, down to
 * exact bytes and exact error messages. Most tests start from sampleSnapshot(), change either the
 * record or its JSON tree, and convert it the other way. Reading is exercised by two routes,
 * fromJson over a parsed tree and read over a Json::Document, and both are held to the same style
 * of message: the path to the value, then what is wrong with it. Comparing the compact text stands
 * in for comparing whole snapshots.
 */
#include "core/workspace/WorkspaceJson.h"

#include "WorkspaceFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace kx57;
using namespace kx57::testing;
using Json::Value;

namespace {

std::string sortedCompact(const WorkspaceSnapshot& s) { return Json::dumpCompact(WorkspaceJson::toJson(s)); }

WorkspaceSnapshot readSnapshot(const std::string& text)
{
    return WorkspaceJson::fromJson<WorkspaceSnapshot>(Json::parse(text));
}

NotebookCell readCell(const std::string& text) { return WorkspaceJson::fromJson<NotebookCell>(Json::parse(text)); }

// Takes a tree, not text, so a case can hold a value of an exact number type. A document that
// decodes gives "(decoded)", which matches no expected message and so fails the case visibly.
std::string decodeFailure(const Value& document)
{
    try {
        WorkspaceJson::fromJson<WorkspaceSnapshot>(document);
    } catch (const Json::DecodeError& error) {
        return error.what();
    }
    return "(decoded)";
}

} // namespace

TEST(WorkspaceJson, SnapshotRoundTripKeepsEveryField)
{
    const WorkspaceSnapshot original = sampleSnapshot();
    const std::string bytes = sortedCompact(original);
    const WorkspaceSnapshot back = readSnapshot(bytes);

    EXPECT_EQ(back.expression, original.expression);
    EXPECT_EQ(back.angleMode, AngleMode::degrees);
    EXPECT_EQ(back.variables, original.variables);
    EXPECT_EQ(back.functions, original.functions);
    EXPECT_EQ(back.window, original.window);
    ASSERT_EQ(back.history.size(), 2u);
    EXPECT_EQ(back.history[1].id, id(3));
    EXPECT_EQ(back.history[1].result, "3.5");
    // Negative and fractional: a moment before the start of 2001, whose sign and fraction must
    // both survive.
    EXPECT_EQ(back.history[1].date, Date{-12.75});
    ASSERT_EQ(back.cells.size(), 2u);
    EXPECT_EQ(back.cells[0].plots, original.cells[0].plots);
    EXPECT_EQ(back.cells[0].duration, 0.125);
    EXPECT_EQ(back.programs, original.programs);
    // Writing the result again covers what the checks above leave out, such as the first history
    // entry.
    EXPECT_EQ(sortedCompact(back), bytes);
}

TEST(WorkspaceJson, WrittenFormUsesUpperCaseIdsBase64AndSortedKeys)
{
    WorkspaceSnapshot s = sampleSnapshot();
    // Names that differ only in case are separate variables, and upper case sorts before lower: A,
    // B, b.
    s.variables = {{"b", 1}, {"B", 2}, {"A", 3}};
    const Value json = WorkspaceJson::toJson(s);
    EXPECT_EQ(json["cells"][0]["id"], "00000000-0000-4000-8000-000000000004");
    EXPECT_EQ(json["cells"][0]["plots"], Value::array({"iVBORw==", ""}));
    // Whole values keep a ".0" when written, which marks them as floating-point numbers in the
    // text.
    EXPECT_EQ(Json::dumpCompact(json["variables"]), R"({"A":3.0,"B":2.0,"b":1.0})");
    EXPECT_EQ(Json::dumpCompact(json["window"]), R"({"xMax":10.0,"xMin":-10.0,"yMax":6.5,"yMin":-6.5})");

    // Lower-case ids are read; they are written back upper-case.
    const auto cell = readCell(R"({"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","source":"","output":""})");
    EXPECT_EQ(cell.id.string(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
}

TEST(WorkspaceJson, OptionalMembersReadAsTheirDefaults)
{
    // An absent "plots" and a null one read alike, as no plots.
    for (const char* plots : {"", R"(,"plots":null)"}) {
        const auto cell = readCell(std::string(R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","source":"s","output":"o")") + plots + "}");
        EXPECT_TRUE(cell.plots.empty());
        EXPECT_FALSE(cell.duration);
        const Value back = WorkspaceJson::toJson(cell);
        // The two optional members are written differently: empty plots become an empty array,
        // while an unset duration leaves its key out.
        EXPECT_EQ(back["plots"], Value::array());
        EXPECT_FALSE(back.contains("duration"));
    }
    NotebookCell timed = cell(1);
    // Zero is a set duration, so it must be written; testing the value instead of its presence
    // would lose it.
    timed.duration = 0.0;
    EXPECT_EQ(WorkspaceJson::toJson(timed)["duration"], 0);

    WorkspaceSnapshot s = sampleSnapshot();
    // Programs have two distinct states, unset and empty. A missing key and null both read as
    // unset, and unset is written by leaving the key out.
    s.programs.reset();
    Value json = WorkspaceJson::toJson(s);
    EXPECT_FALSE(json.contains("programs"));
    EXPECT_FALSE(readSnapshot(json.dump()).programs);
    json["programs"] = nullptr;
    EXPECT_FALSE(readSnapshot(json.dump()).programs);
    json["programs"] = Value::array();
    const auto empty = readSnapshot(json.dump());
    // An empty array reads as set but empty and is written back as an array, so the difference
    // survives a round trip. ASSERT stops the test before the next line would dereference an unset
    // value.
    ASSERT_TRUE(empty.programs);
    EXPECT_TRUE(empty.programs->empty());
    EXPECT_EQ(WorkspaceJson::toJson(empty)["programs"], Value::array());
}

TEST(WorkspaceJson, NumbersIntegersAndUnknownKeys)
{
    Value json = WorkspaceJson::toJson(sampleSnapshot());
    // Integers are accepted where the record holds doubles.
    json["window"] = {{"xMin", -10}, {"xMax", 10}, {"yMin", -3}, {"yMax", 4}};
    json["history"][0]["date"] = 0;
    json["history"][0]["extra"] = "ignored";
    // Unknown keys are put at three depths: the top level, the window and a history entry. Each is
    // skipped on reading, and so is gone from what is written back.
    json["version"] = 7;
    json["window"]["zoom"] = {1, 2};
    const auto s = readSnapshot(json.dump());
    EXPECT_EQ(s.window, (GraphWindow{-10.0, 10.0, -3.0, 4.0}));
    EXPECT_EQ(s.history[0].date, Date{0});
    const Value back = WorkspaceJson::toJson(s);
    EXPECT_FALSE(back.contains("version"));
    EXPECT_FALSE(back["window"].contains("zoom"));
    EXPECT_FALSE(back["history"][0].contains("extra"));
}

TEST(WorkspaceJson, EveryDecodeFailureSaysWhatAndWhere)
{
    const Value valid = WorkspaceJson::toJson(sampleSnapshot());
    struct Case {
        std::function<void(Value&)> change;
        std::string message;
    };
    // Paths join members with dots and give array positions in brackets; a failure at the root has
    // no path. For colorIndex, 1.5 isn't whole, 1e19 is whole but above the signed 64-bit limit of
    // about 9.22e18, and 18446744073709551615 fits only an unsigned integer. A wrong type adds
    // "found ..." to the message, whereas a string with bad content doesn't.
    const Case cases[] = {
        {[](Value& j) { j.erase("window"); }, "window: required value is missing"},
        {[](Value& j) { j["window"]["xMin"] = nullptr; }, "window.xMin: required value is null"},
        {[](Value& j) { j["window"] = 3; }, "window: expected an object, found a number"},
        {[](Value& j) { j["expression"] = 5; }, "expression: expected a string, found a number"},
        {[](Value& j) { j["window"]["xMax"] = "10"; }, "window.xMax: expected a number, found a string"},
        {[](Value& j) { j["cells"][1]["id"] = "not-a-uuid"; }, "cells[1].id: expected a UUID string"},
        {[](Value& j) { j["cells"][1]["id"] = 12; }, "cells[1].id: expected a UUID string, found a number"},
        {[](Value& j) { j["cells"][0]["plots"][1] = "abc"; }, "cells[0].plots[1]: expected a Base64 string"},
        {[](Value& j) { j["cells"][0]["plots"] = "iVBORw=="; }, "cells[0].plots: expected an array, found a string"},
        {[](Value& j) { j["cells"][0]["duration"] = "1"; }, "cells[0].duration: expected a number, found a string"},
        {[](Value& j) { j["cells"] = Value::object(); }, "cells: expected an array, found an object"},
        {[](Value& j) { j["angleMode"] = "Degrees"; }, "angleMode: expected \"radians\" or \"degrees\""},
        {[](Value& j) { j["functions"][0]["colorIndex"] = 1.5; }, "functions[0].colorIndex: expected a whole number"},
        {[](Value& j) { j["functions"][0]["colorIndex"] = 1e19; }, "functions[0].colorIndex: number does not fit a 64-bit integer"},
        {[](Value& j) { j["functions"][0]["colorIndex"] = 18446744073709551615u; }, "functions[0].colorIndex: number does not fit a 64-bit integer"},
        {[](Value& j) { j["functions"][1]["enabled"] = 1; }, "functions[1].enabled: expected true or false, found a number"},
        {[](Value& j) { j["history"][0]["date"] = "now"; }, "history[0].date: expected a date in seconds, found a string"},
        {[](Value& j) { j["variables"]["A"] = true; }, "variables.A: expected a number, found a boolean"},
        {[](Value& j) { j["variables"] = Value::array(); }, "variables: expected an object, found an array"},
        {[](Value& j) { j["programs"][0].erase("name"); }, "programs[0].name: required value is missing"},
        {[](Value& j) { j["programs"] = Value::object(); }, "programs: expected an array, found an object"},
        // Fields are read in order and the first failure wins.
        {[](Value& j) { j["expression"] = nullptr; j.erase("window"); }, "expression: required value is null"},
        {[](Value& j) { j = Value::array(); }, "expected an object, found an array"},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, so that one case's damage can't cause the next one's
        // message.
        Value document = valid;
        c.change(document);
        EXPECT_EQ(decodeFailure(document), c.message);
    }
}

// Files read where they lie: forms of the text that the writer never uses
// read as the values they stand for, and a repeated key keeps its last value.
TEST(WorkspaceJson, TextFormsTheWriterNeverUsesReadAsTheirValues)
{
    // Reads through Json::Document instead of a parsed tree, then writes the snapshot out so that
    // results can be compared as text. The document is a named local and so lives until the read
    // is done.
    const auto readText = [](const std::string& text) {
        const Json::Document document(text);
        return sortedCompact(WorkspaceJson::read<WorkspaceSnapshot>(document.root()));
    };
    const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        // The search resumes after the inserted text. Some replacements begin with the very text
        // they replace, such as "variables":{ with a member added, and searching from the same
        // place would never end.
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        return text;
    };
    const std::string sample = sortedCompact(sampleSnapshot());
    // Slashes are the Base64 characters that JSON also lets a writer escape, so this variant
    // serves as the expected text for the escaped form.
    const std::string slashes = replaced(sample, "\"iVBORw==\"", "\"////\"");
    // In order: added whitespace, an escaped letter in a key, escapes inside Base64, escaped
    // slashes, wrongly typed members that later ones replace, an unknown member to skip, and a
    // repeated variable. The unknown member holds a long string with an escaped quote and closing
    // brackets, which must not end the skip early. substr(1) drops the sample's opening brace
    // because the prefix brings its own.
    const std::pair<std::string, std::string> same[] = {
        {Json::dumpPretty(WorkspaceJson::toJson(sampleSnapshot())), sample},
        {replaced(sample, "\"expression\":", "\"\\u0065xpression\":"), sample},
        {replaced(sample, "iVBORw==", "iVBO\\u0052w=\\u003d"), sample},
        {replaced(slashes, "////", "\\/\\/\\/\\/"), slashes},
        {"{\"window\":5,\"cells\":{}," + sample.substr(1), sample},
        {"{\"zz\":[\"" + std::string(5000, 'x') + "\\\"}]\",{\"a\":[]}]," + sample.substr(1), sample},
        {replaced(sample, "\"variables\":{", "\"variables\":{\"A\":\"x\","), sample},
    };
    for (const auto& [text, expected] : same)
        EXPECT_EQ(readText(text), expected) << text;

    // The last value of a repeated key counts even when it is the bad one: the wrong window comes
    // after a good one and is still reported. An escaped newline inside Base64 is refused, not
    // skipped.
    const std::pair<std::string, std::string> refused[] = {
        {sample.substr(0, sample.size() - 1) + ",\"window\":5}", "window: expected an object, found a number"},
        // The first failing variable in key order, as the tree would hold them.
        {replaced(sample, "\"variables\":{", "\"variables\":{\"Z\":\"x\",\"B\":true,"), "variables.B: expected a number, found a boolean"},
        {replaced(sample, "iVBORw==", "iVBOR\\nw=="), "cells[0].plots[0]: expected a Base64 string"},
    };
    for (const auto& [text, message] : refused)
        EXPECT_EQ(failure([&] { readText(text); }), message) << text;
}

TEST(WorkspaceJson, NonFiniteNumbersAreNeverWritten)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // JSON has no form for NaN or infinity, so writing must throw. The message names the path in
    // the same style as a decode failure.
    const std::pair<std::function<void(WorkspaceSnapshot&)>, std::string> cases[] = {
        {[&](WorkspaceSnapshot& s) { s.variables["A"] = nan; }, "variables.A: cannot encode a number that is not finite"},
        {[&](WorkspaceSnapshot& s) { s.window.yMax = inf; }, "window.yMax: cannot encode a number that is not finite"},
        {[&](WorkspaceSnapshot& s) { s.cells[1].duration = -inf; }, "cells[1].duration: cannot encode a number that is not finite"},
        {[&](WorkspaceSnapshot& s) { s.history[0].date = Date{nan}; }, "history[0].date: cannot encode a number that is not finite"},
    };
    for (const auto& [change, message] : cases) {
        WorkspaceSnapshot s = sampleSnapshot();
        change(s);
        try {
            WorkspaceJson::toJson(s);
            // Reached only if toJson returned; without it, a value written by mistake would pass
            // unnoticed, as the check below runs only on a throw.
            ADD_FAILURE() << "encoded: " << message;
        } catch (const Json::EncodeError& error) {
            EXPECT_EQ(std::string(error.what()), message);
        }
    }
}

TEST(WorkspaceJson, RecordEqualityAndIdentity)
{
    const GraphFunction f{id(1), "X", true, 1};
    GraphFunction g = f;
    EXPECT_EQ(f, g);
    g.colorIndex = 2;
    EXPECT_NE(f, g);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const GraphWindow w{nan, 1, 0, 1};
    // Equality follows floating-point rules, so a window holding NaN doesn't equal even itself; a
    // bytewise comparison would say it does.
    EXPECT_FALSE(w == w);

    // Equal text still makes two entries, each with an id of its own.
    const HistoryEntry a("1+1", "2"), b("1+1", "2");
    EXPECT_NE(a.id, b.id);
    // A new entry is stamped with the current time. The clock is read again here, a little later,
    // hence the five-second allowance.
    EXPECT_LE(std::abs(a.date.secondsSince2001 - Date::now().secondsSince2001), 5.0);
}
