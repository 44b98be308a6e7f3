/*
 * Covers the workspace file as a whole: the rules a snapshot must meet, how it is saved and
 * loaded, and what remains on disk when a save fails. A save passes validation, then encoding,
 * then the size limit before the old file may change; a load checks the size first, then parses,
 * converts and validates. The tests follow a fault to each of these stages and identify the stage
 * by the message or exception type. Unlike the notebook store, saving here creates missing
 * folders.
 */
#include "core/workspace/WorkspaceStore.h"

#include "base/Files.h"
#include "base/Json.h"
#include "core/workspace/NotebookStore.h"
#include "WorkspaceFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <sys/stat.h>

using namespace kx57;
using namespace kx57::testing;
namespace WS = kx57::WorkspaceStore;

namespace {

// The store's constants hold the bare message; the display text returned by `failure` carries this
// prefix.
std::string domain(std::string_view message) { return "ERR:DOMAIN — " + std::string(message); }

// Builds `count` variables V0, V1 and so on, all with finite values and acceptable names, so a
// table from here can break only the rule about the number of names.
VariableTable names(std::size_t count)
{
    VariableTable table;
    for (std::size_t i = 0; i < count; ++i)
        table["V" + std::to_string(i)] = static_cast<double>(i);
    return table;
}

} // namespace

TEST(WorkspaceStore, SaveAndLoadRoundTripThroughANewFolder)
{
    const TemporaryFolder folder("store-roundtrip");
    // Neither "KX57" nor "deeper" exists yet, so the save has to create both levels.
    const auto file = folder / "KX57" / "deeper" / "workspace.json";
    const WorkspaceSnapshot original = sampleSnapshot();
    WS::save(original, file);

    const std::string text = contents(file);
    EXPECT_EQ(text, WS::fileEncoding(original));
    // The 17 characters are the brace, the line break, two spaces, the eleven of "angleMode" with
    // its quotes, the colon and a space.
    EXPECT_EQ(text.substr(0, 17), "{\n  \"angleMode\": ") << "pretty-printed, keys sorted";
    const WorkspaceSnapshot back = WS::load(file);
    // Compares the encodings, which covers every written field at once.
    EXPECT_EQ(WS::compactEncoding(back), WS::compactEncoding(original));

    // Saving again replaces the file; the encoding depends on the value alone.
    WorkspaceSnapshot copy = back;
    copy.expression = "changed";
    WS::save(copy, file);
    EXPECT_EQ(WS::load(file).expression, "changed");
    EXPECT_EQ(WS::compactEncoding(copy), WS::compactEncoding(WorkspaceSnapshot(copy)));
}

TEST(WorkspaceStore, ValidationRulesAndTheirMessages)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::string ok = "(no error)";
    const std::string notebook = domain(NotebookStore::limitsMessage);
    const std::string window = domain(WS::windowMessage);
    const std::string variables = domain(WS::variablesMessage);
    const std::string field = domain(WS::fieldMessage);
    const std::string duplicate = domain(WS::duplicateMessage);
    // Each case edits a fresh sampleSnapshot, which is valid, so the expected message belongs to
    // the change alone. Lists that are filled up use ids from 100 on, all different, so that a
    // size case cannot fail as a duplicate.
    struct Case {
        const char* name;
        std::function<void(WorkspaceSnapshot&)> change;
        std::string expected;
    };
    // Ans does not count towards the 999 names, so 999 others plus Ans pass. Names that are
    // refused, such as "e", "sin" and "Pi", depend on case: "E" is an ordinary variable. The
    // window's span must itself be finite: from -1e308 to 1e308 both ends are finite, but the
    // difference of 2e308 overflows a double. The last cases break two rules at once to fix which
    // message wins, so reordering the checks in validate changes what users see.
    const Case cases[] = {
        {"sample", [](auto&) {}, ok},
        {"duplicate cells", [](auto& s) { s.cells.push_back(s.cells[0]); }, notebook},
        {"bad program name", [](auto& s) { (*s.programs)[0].name = "hello"; }, domain("Program names use 1–8 uppercase letters or digits and start with a letter.")},
        {"no library", [](auto& s) { s.programs.reset(); }, ok},
        {"empty library", [](auto& s) { s.programs.emplace(); }, ok},
        {"duplicate program ids", [](auto& s) { s.programs->push_back({id(6), "OTHER", ""}); }, domain("Program library allows 100 unique names and identifiers.")},
        {"empty window", [](auto& s) { s.window.xMax = s.window.xMin; }, window},
        {"NaN window", [&](auto& s) { s.window.yMin = nan; }, window},
        {"span overflows", [](auto& s) { s.window.xMin = -1e308; s.window.xMax = 1e308; }, window},
        {"empty variables", [](auto& s) { s.variables.clear(); }, ok},
        {"999 names, no Ans", [](auto& s) { s.variables = names(999); }, ok},
        {"1000 names, no Ans", [](auto& s) { s.variables = names(1000); }, variables},
        {"1000 names with Ans", [](auto& s) { s.variables = names(999); s.variables["Ans"] = 1; }, ok},
        {"e", [](auto& s) { s.variables["e"] = 1; }, variables},
        {"ans", [](auto& s) { s.variables["ans"] = 1; }, variables},
        {"ANS", [](auto& s) { s.variables["ANS"] = 1; }, variables},
        {"sin", [](auto& s) { s.variables["sin"] = 1; }, variables},
        {"Pi", [](auto& s) { s.variables["Pi"] = 1; }, variables},
        {"NaN value", [&](auto& s) { s.variables["A"] = nan; }, variables},
        {"infinite value", [&](auto& s) { s.variables["A"] = -inf; }, variables},
        {"E and θ2", [](auto& s) { s.variables["E"] = 1; s.variables["θ2"] = 2; }, ok},
        {"expression at limit", [](auto& s) { s.expression.assign(4096, '1'); }, ok},
        {"expression over", [](auto& s) { s.expression.assign(4097, '1'); }, field},
        {"100 functions", [](auto& s) { s.functions.clear(); for (int i = 0; i < 100; ++i) s.functions.push_back({id(100 + i), "X", true, 0}); }, ok},
        {"101 functions", [](auto& s) { s.functions.clear(); for (int i = 0; i < 101; ++i) s.functions.push_back({id(100 + i), "X", true, 0}); }, field},
        {"function expression at limit", [](auto& s) { s.functions[0].expression.assign(4096, 'X'); }, ok},
        {"function expression over", [](auto& s) { s.functions[0].expression.assign(4097, 'X'); }, field},
        {"colour 100", [](auto& s) { s.functions[0].colorIndex = 100; }, field},
        {"colour -1", [](auto& s) { s.functions[0].colorIndex = -1; }, field},
        {"10000 history", [](auto& s) { s.history.clear(); for (int i = 0; i < 10'000; ++i) s.history.emplace_back(id(100 + i), "1", "1", Date{0}); }, ok},
        {"10001 history", [](auto& s) { s.history.clear(); for (int i = 0; i < 10'001; ++i) s.history.emplace_back(id(100 + i), "1", "1", Date{0}); }, field},
        {"duplicate function ids", [](auto& s) { s.functions[1].id = s.functions[0].id; }, duplicate},
        {"duplicate history ids", [](auto& s) { s.history[1].id = s.history[0].id; }, duplicate},
        {"same id in two lists", [](auto& s) { s.history[0].id = s.functions[0].id; s.cells[0].id = s.functions[0].id; }, ok},
        // The first broken rule wins.
        {"window before variables", [&](auto& s) { s.window.xMin = nan; s.variables["sin"] = 1; }, window},
        {"sizes before duplicates", [](auto& s) { s.expression.assign(5000, '1'); s.history[1].id = s.history[0].id; }, field},
        {"notebook before library", [](auto& s) { s.cells.push_back(s.cells[0]); (*s.programs)[0].name = "x"; }, notebook},
    };
    for (const auto& c : cases) {
        WorkspaceSnapshot s = sampleSnapshot();
        c.change(s);
        EXPECT_EQ(failure([&] { WS::validate(s); }), c.expected) << c.name;
    }
}

TEST(WorkspaceStore, LoadChecksSizeTypeAndContent)
{
    const TemporaryFolder folder("store-load");
    const auto file = folder / "workspace.json";
    const std::string size = domain(WS::sizeMessage);

    std::string exact = WS::fileEncoding(sampleSnapshot());
    // Trailing line breaks are legal after a JSON document, so the file reaches the limit exactly
    // and still loads.
    exact.append(WS::maximumBytes - exact.size(), '\n');
    writeFile(file, exact);
    EXPECT_EQ(WS::load(file).expression, sampleSnapshot().expression);
    // One more line break changes nothing for the parser; only the size check can object.
    writeFile(file, exact + "\n");
    EXPECT_EQ(failure([&] { WS::load(file); }), size);

    const auto fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // With no writer, a plain open of the FIFO would block, and /dev/zero would never end, so both
    // must be refused without reading to the end.
    EXPECT_EQ(failure([&] { WS::load(fifo); }), size);
    EXPECT_EQ(failure([&] { WS::load("/dev/zero"); }), size);
    EXPECT_EQ(failure([&] { WS::load(folder / "missing.json"); }), "Could not read \"missing.json\": No such file or directory.");

    // Correct JSON of the wrong shape: the root has no path, so the message stands without a
    // prefix.
    writeFile(file, "[]");
    EXPECT_EQ(failure([&] { WS::load(file); }), "expected an object, found an array");
    Json::Value json = Json::parse(WS::compactEncoding(sampleSnapshot()));
    json.erase("window");
    writeFile(file, json.dump());
    EXPECT_EQ(failure([&] { WS::load(file); }), "window: required value is missing");
    json = Json::parse(WS::compactEncoding(sampleSnapshot()));
    // A finite number under a reserved name decodes without complaint, so the refusal shows that
    // load also validates what it has read.
    json["variables"]["sin"] = 1;
    writeFile(file, json.dump());
    EXPECT_EQ(failure([&] { WS::load(file); }), domain(WS::variablesMessage));
    // The first 200 bytes of a valid file, as after an interrupted copy. Only the exception type
    // is checked, since the position depends on the sample.
    writeFile(file, WS::fileEncoding(sampleSnapshot()).substr(0, 200));
    EXPECT_THROW(WS::load(file), Json::DecodeError);
    // Exactly maximumBytes long, so it passes the size check and reaches the parser, which must
    // stop at its depth limit instead of recursing once per bracket.
    writeFile(file, std::string(WS::maximumBytes, '['));
    EXPECT_EQ(failure([&] { WS::load(file); }), "The data is nested too deeply.");
}

// A file can hold members the reader does not know; however many values they
// hold, the file loads (or is refused) as a whole in one linear pass.
TEST(WorkspaceStore, LoadsFilesWithVeryManyUnknownValues)
{
    const TemporaryFolder folder("store-many");
    const auto file = folder / "workspace.json";
    std::string members = "{";
    // Counts from 159,999 down to 0, so the keys are not in ascending order. The entry for 0
    // closes the object instead of adding a comma.
    for (int i = 160'000; i-- > 0;)
        members += "\"k" + std::to_string(i) + "\":{}" + (i ? "," : "}");
    // The array is left open on purpose; each use below adds either the closing bracket or more
    // elements first.
    std::string objects = "[";
    for (int i = 0; i < 80'000; ++i)
        objects += i ? ",{}" : "{}";
    // The sample without its opening brace, ready to follow other members in an object that is
    // already open.
    const std::string known = WS::compactEncoding(sampleSnapshot()).substr(1);

    writeFile(file, "{\"members\":" + members + ",\"objects\":" + objects + "]," + known);
    // The unknown members leave no trace in the loaded snapshot.
    EXPECT_EQ(WS::compactEncoding(WS::load(file)), WS::compactEncoding(sampleSnapshot()));

    // This nest uses the whole permitted depth by itself. Placed inside the array inside the root
    // object it starts two levels down, so it goes over the limit after 80,000 harmless elements.
    const std::string deep = std::string(Json::maximumDepth, '[') + std::string(Json::maximumDepth, ']');
    writeFile(file, "{\"objects\":" + objects + "," + deep + "]," + known);
    EXPECT_EQ(failure([&] { WS::load(file); }), "The data is nested too deeply.");
    // Replaces the final brace with a comma and a brace. After a comma a key must follow, so the
    // fault is the very last byte and its position equals the length of the text.
    const std::string cut = "{\"members\":" + members.substr(0, members.size() - 1) + ",}";
    writeFile(file, cut);
    EXPECT_EQ(failure([&] { WS::load(file); }), "The data is not valid JSON (at byte " + std::to_string(cut.size()) + ").");
}

TEST(WorkspaceStore, FailedSaveLeavesThePreviousFileIntact)
{
    const TemporaryFolder folder("store-atomic");
    const auto file = folder / "workspace.json";
    WS::save(sampleSnapshot(), file);
    const std::string before = contents(file);
    WorkspaceSnapshot next = sampleSnapshot();
    next.expression = "new";

    // One round for each stage of writing; the file must hold the old snapshot after all of them.
    for (auto step : {Files::WriteStep::create, Files::WriteStep::write, Files::WriteStep::sync, Files::WriteStep::close,
                      Files::WriteStep::rename}) {
        Files::failNextWritesAt(step);
        EXPECT_THROW(WS::save(next, file), FileError);
        // Must be cleared before the next round and before the refusals below, which have to fail
        // for reasons of their own.
        Files::failNextWritesAt(std::nullopt);
        EXPECT_EQ(contents(file), before);
    }

    // Refused before anything is written: invalid, not encodable, too large.
    WorkspaceSnapshot invalid = next;
    invalid.window = {};
    EXPECT_EQ(failure([&] { WS::save(invalid, file); }), domain(WS::windowMessage));
    WorkspaceSnapshot undated = next;
    // Validation does not look at dates, so a NaN gets past it and is stopped by the encoder, with
    // EncodeError instead of a domain error.
    undated.history[0].date = Date{std::numeric_limits<double>::quiet_NaN()};
    EXPECT_THROW(WS::save(undated, file), Json::EncodeError);
    WorkspaceSnapshot huge = next;
    // Three cells with four plots of 2,000,000 bytes each hold 24,000,000 raw bytes, about
    // 32,000,000 in Base64. Every cell is within its own limits and the ids do not clash with the
    // sample's 4 and 5, so only the size of the whole file can be the reason.
    for (int i = 0; i < 3; ++i)
        huge.cells.push_back(cell(50 + i, "", std::vector<Bytes>(4, Bytes(2'000'000, 7))));
    EXPECT_EQ(failure([&] { WS::save(huge, file); }), domain(WS::sizeMessage));
    EXPECT_EQ(contents(file), before);
    // The workspace file is the only entry, so neither the injected failures nor the refusals left
    // anything beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "no temporary left behind";

    // A folder that cannot be made because a file is in the way.
    EXPECT_THROW(WS::save(next, file / "workspace.json"), FileError);
    EXPECT_EQ(contents(file), before);
}
