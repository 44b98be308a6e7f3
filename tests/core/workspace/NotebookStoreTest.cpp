/*
 * Pins down how a list of notebook cells is validated, trimmed for the saved workspace, measured,
 * and written to or read from a notebook file. Cells come from the fixture helpers, usually with
 * one property pushed to a limit or just past it, and refusals are mostly compared as full display
 * texts through `failure`. Two routes are kept apart: preparingForPersistence may drop plots and
 * add notes to stay within maximumPersistedBytes, while save leaves the plots alone and refuses
 * what would exceed 16 MB. Tests that touch the disk each work in a TemporaryFolder of their own.
 */
#include "core/workspace/NotebookStore.h"

#include "base/Files.h"
#include "base/Json.h"
#include "core/engine/CalculatorError.h"
#include "core/workspace/WorkspaceJson.h"
#include "WorkspaceFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sys/stat.h>

using namespace kx57;
using namespace kx57::testing;
namespace NS = kx57::NotebookStore;

namespace {

// Full display texts, spelled out instead of built from the store's constants, so that a change of
// wording or of the ERR:DOMAIN prefix fails a test.
const std::string limits = "ERR:DOMAIN — Notebook exceeds supported limits or contains duplicate cells.";
const std::string twelve = "ERR:DOMAIN — Notebook source and text exceed 12 MB. Save a smaller notebook.";
const std::string sixteen = "ERR:DOMAIN — Notebook exceeds 16 MB.";

// Only the length matters to the tests that use this; a test that compares plot contents should
// build its own bytes.
Bytes plot(std::size_t size) { return Bytes(size, 0x5A); }

// Reduces the plots to their lengths, in order. Where a test gives them different sizes, the list
// shows which ones survived, and a failed comparison prints a few numbers instead of megabytes.
std::vector<std::size_t> plotSizes(const NotebookCell& c)
{
    std::vector<std::size_t> sizes;
    for (const auto& p : c.plots)
        sizes.push_back(p.size());
    return sizes;
}

} // namespace

TEST(NotebookStore, NotesHaveTheirDocumentedLengths)
{
    // size() counts bytes, and the lengths decide how close an output may come to its limit and
    // still take a note: 999,899 + 77 = 999,976 stays under 1,000,000.
    EXPECT_EQ(NS::olderPlotNote.size(), 77u);
    EXPECT_EQ(NS::plotNote.size(), 71u);
}

TEST(NotebookStore, ValidateChecksEveryLimitAtItsEdge)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        // Edits a fresh list holding cells 1 and 2, so a case has to spell out only what differs
        // from a valid notebook.
        std::function<void(std::vector<NotebookCell>&)> change;
        bool valid;
    };
    // Limits come in pairs, the largest accepted value and the next one up. Added cells get ids
    // from 101 on, so the 1001-cell case fails for its count and not for a duplicate of cell 1 or
    // 2. Negative zero is accepted because it compares equal to zero. NaN needs its own case
    // because every ordered comparison with it is false, so a plain "less than zero" test would
    // let it through.
    const Case cases[] = {
        {"empty", [](auto& cells) { cells.clear(); }, true},
        {"1000 cells", [](auto& cells) { for (int i = 1; cells.size() < 1000; ++i) cells.push_back(cell(100 + i)); }, true},
        {"1001 cells", [](auto& cells) { for (int i = 1; cells.size() < 1001; ++i) cells.push_back(cell(100 + i)); }, false},
        {"duplicate id", [](auto& cells) { cells.push_back(cell(1)); }, false},
        {"source at limit", [](auto& cells) { cells[0].source.assign(256'000, 'x'); }, true},
        {"source over", [](auto& cells) { cells[0].source.assign(256'001, 'x'); }, false},
        {"output at limit", [](auto& cells) { cells[0].output.assign(1'000'000, 'x'); }, true},
        {"output over", [](auto& cells) { cells[0].output.assign(1'000'001, 'x'); }, false},
        {"plot at limit", [](auto& cells) { cells[0].plots = {plot(2'000'000)}; }, true},
        {"plot over", [](auto& cells) { cells[0].plots = {plot(2'000'001)}; }, false},
        {"four plots", [](auto& cells) { cells[0].plots.assign(4, plot(1)); }, true},
        {"five plots", [](auto& cells) { cells[0].plots.assign(5, plot(1)); }, false},
        {"duration 0", [](auto& cells) { cells[0].duration = 0.0; }, true},
        {"duration -0", [](auto& cells) { cells[0].duration = -0.0; }, true},
        {"duration -1", [](auto& cells) { cells[0].duration = -1.0; }, false},
        {"duration NaN", [&](auto& cells) { cells[0].duration = nan; }, false},
        {"duration inf", [&](auto& cells) { cells[0].duration = inf; }, false},
    };
    for (const auto& c : cases) {
        std::vector<NotebookCell> cells = {cell(1), cell(2)};
        c.change(cells);
        // All the broken rules share one message, so the case name is what tells a failing row
        // apart.
        EXPECT_EQ(failure([&] { NS::validate(cells); }), c.valid ? "(no error)" : limits) << c.name;
    }
    // Every failure is the domain error carrying the message alone.
    try {
        NS::validate({cell(1), cell(1)});
        FAIL();
    } catch (const CalculatorError& error) {
        EXPECT_EQ(error.kind(), CalculatorError::Kind::domain);
        // The payload is the bare message; the ERR:DOMAIN prefix appears only in what(), which is
        // why `limits` above is longer than limitsMessage.
        EXPECT_EQ(error.payload(), NS::limitsMessage);
    }
}

TEST(NotebookStore, PlotBudgetKeepsTheNewestPlots)
{
    // Newest cell: 6,000,000 bytes kept, 291,456 left. The cell before loses
    // a first plot that does not fit but keeps a smaller later one.
    std::vector<NotebookCell> cells = {
        cell(1, "first", {plot(0)}),
        cell(2, "second", {plot(300'000), plot(200'000)}),
        cell(3, "third", {plot(2'000'000), plot(2'000'000), plot(2'000'000)}),
    };
    const auto kept = NS::preparingForPersistence(cells);
    // The budget is 6,291,456 raw plot bytes, spent from the last cell towards the first. Three
    // plots of 2,000,000 leave 291,456.
    EXPECT_EQ(plotSizes(kept[2]), (std::vector<std::size_t>{2'000'000, 2'000'000, 2'000'000}));
    EXPECT_EQ(kept[2].output, "third");
    // 300,000 is more than the 291,456 left and is dropped, but the walk goes on to the next plot:
    // 200,000 fits and leaves 91,456. Stopping at the first plot that does not fit would lose it.
    EXPECT_EQ(plotSizes(kept[1]), (std::vector<std::size_t>{200'000}));
    EXPECT_EQ(kept[1].output, "second" + std::string(NS::olderPlotNote));
    // An empty plot costs nothing, so it is kept however little is left.
    EXPECT_EQ(plotSizes(kept[0]), (std::vector<std::size_t>{0}));
    EXPECT_EQ(kept[0].output, "first") << "a cell that keeps all its plots gets no note";
    EXPECT_EQ(cells[1].plots.size(), 2u) << "the caller's cells are untouched";

    // A plot exactly the size of what is left is kept; then only empty plots fit.
    const auto exact = NS::preparingForPersistence({
        cell(1, "", {plot(1), plot(0)}),
        cell(2, "", {plot(291'456), plot(0)}),
        cell(3, "", {plot(2'000'000), plot(2'000'000), plot(2'000'000)}),
    });
    // 291,456 fits exactly and brings the budget to 0, and the empty plot after it still fits. In
    // the cell before, the 1-byte plot no longer does, which earns that cell the note.
    EXPECT_EQ(plotSizes(exact[1]), (std::vector<std::size_t>{291'456, 0}));
    EXPECT_EQ(plotSizes(exact[0]), (std::vector<std::size_t>{0}));
    EXPECT_EQ(exact[0].output, NS::olderPlotNote);

    EXPECT_TRUE(NS::preparingForPersistence({}).empty());
}

TEST(NotebookStore, NotesRespectTheOutputGuard)
{
    // Cell 3 uses 6,000,000 bytes of the budget, so the 2,000,000-byte plots of cells 1 and 2 are
    // both dropped and only the length of their outputs decides who gets a note.
    const std::vector<NotebookCell> cells = {
        cell(1, std::string(999'899, 'a'), {plot(2'000'000)}),
        cell(2, std::string(999'900, 'b'), {plot(2'000'000)}),
        cell(3, "", {plot(2'000'000), plot(2'000'000), plot(2'000'000)}),
    };
    const auto kept = NS::preparingForPersistence(cells);
    EXPECT_TRUE(kept[0].plots.empty());
    EXPECT_EQ(kept[0].output.size(), 999'899 + NS::olderPlotNote.size());
    EXPECT_TRUE(kept[1].plots.empty());
    // The note is withheld from 999,900 bytes on, although 999,900 + 77 would still be under
    // 1,000,000: the guard is a fixed length, not a test of whether this note fits. The plot is
    // dropped all the same.
    EXPECT_EQ(kept[1].output.size(), 999'900u);
    // validate throws on failure, so this line proves that adding notes did not push an output
    // past its own limit.
    NS::validate(kept);
}

TEST(NotebookStore, TwelveMegabyteStepDropsAllPlotsThenRefuses)
{
    // Text near the limit plus plots within the budget: every cell that still
    // has plots loses them and gets the plot note; a cell that lost one in the
    // budget walk can get both notes.
    std::vector<NotebookCell> cells;
    for (int i = 0; i < 12; ++i)
        cells.push_back(cell(10 + i, std::string(900'000, 'o')));
    // The budget walk starts at the last cell. Cell 3 takes 2,000,000 and cell 2 takes 4,000,000,
    // leaving 291,456. Cell 1 then loses its large plot but keeps the 100 bytes, and cell 0 loses
    // its only plot.
    cells[0].plots = {plot(2'000'000)};
    cells[1].plots = {plot(2'000'000), plot(100)};
    cells[2].plots = {plot(2'000'000), plot(2'000'000)};
    cells[3].plots = {plot(2'000'000)};
    const auto kept = NS::preparingForPersistence(cells);
    for (const auto& c : kept)
        EXPECT_TRUE(c.plots.empty());
    // Cell 0 had no plots left when the second step ran, so it carries only the note from the
    // budget walk.
    EXPECT_EQ(kept[0].output, std::string(900'000, 'o') + std::string(NS::olderPlotNote));
    // The 100-byte plot survived the budget walk and fell in the second step, hence both notes, in
    // the order in which the steps ran.
    EXPECT_EQ(kept[1].output, std::string(900'000, 'o') + std::string(NS::olderPlotNote) + std::string(NS::plotNote));
    EXPECT_EQ(kept[2].output, std::string(900'000, 'o') + std::string(NS::plotNote));
    EXPECT_EQ(kept[4].output, std::string(900'000, 'o')) << "no note without plots";
    EXPECT_LE(NS::encode(kept).size(), NS::maximumPersistedBytes);

    // Text alone over the limit: refused although there is no plot.
    std::vector<NotebookCell> text;
    // Thirteen outputs of 1,000,000 bytes each respect the per-cell limit, so validation passes
    // and only the total is too large.
    for (int i = 0; i < 13; ++i)
        text.push_back(cell(10 + i, std::string(1'000'000, 't')));
    EXPECT_EQ(failure([&] { NS::preparingForPersistence(text); }), twelve);
}

TEST(NotebookStore, TwelveMegabyteLimitIsMeasuredOnTheEncodedBytes)
{
    std::vector<NotebookCell> cells;
    for (int i = 0; i < 13; ++i)
        cells.push_back(cell(10 + i, std::string(1'000'000, 't')));
    const std::size_t size = NS::encode(cells).size();
    ASSERT_GT(size, NS::maximumPersistedBytes);
    // Shorten the last output so the encoding is exactly at the limit.
    cells.back().output.resize(cells.back().output.size() - (size - NS::maximumPersistedBytes));
    ASSERT_EQ(NS::encode(cells).size(), NS::maximumPersistedBytes);
    // At the limit the output comes back unchanged; the next character tips it over, and with no
    // plots to drop the only answer is refusal.
    EXPECT_EQ(NS::preparingForPersistence(cells).back().output, cells.back().output);
    cells.back().output += "t";
    EXPECT_EQ(failure([&] { NS::preparingForPersistence(cells); }), twelve);
}

TEST(NotebookStore, TheWorkspaceMeasureCountsTextAndTheNotesThatDroppingPlotsAdds)
{
    std::vector<NotebookCell> cells;
    for (int i = 0; i < 13; ++i)
        cells.push_back(cell(10 + i, std::string(1'000'000, 't')));
    cells.back().output.resize(900'000);
    cells[2].plots = {plot(2'000'000)};
    // Shortened to leave room below the note guard, so this cell counts as one that can receive
    // notes.
    cells[2].output.resize(900'000);
    cells[3].plots = {plot(10)};
    cells[3].output = std::string(NS::noteGuardBytes + 1, 'g'); // too long for a note

    // As saving measures it once every plot is gone and each note it may add is there.
    std::vector<NotebookCell> text = cells;
    for (auto& c : text)
        c.plots.clear();
    // Cell 2 has plots and a short output, so the measure reserves both notes for it. Cell 3 has a
    // plot too, but its output is past the guard, so nothing is added there.
    text[2].output += std::string(NS::olderPlotNote) + std::string(NS::plotNote);
    EXPECT_EQ(NS::persistedTextSize(cells), NS::encode(text).size());
    EXPECT_EQ(NS::persistedTextSize(text), NS::encode(text).size()) << "no notes without plots";
    // An empty list still encodes to the two bytes "[]".
    EXPECT_EQ(NS::persistedTextSize({}), 2u);

    // Grown to the edge fits and saving stores it; one byte past it does not fit.
    // Without plots saving refuses exactly there; with plots the measure counts
    // every note saving might add, so it never admits more than saving stores.
    for (auto* list : {&cells, &text}) {
        const std::size_t size = NS::persistedTextSize(*list);
        ASSERT_GT(size, NS::maximumPersistedBytes);
        list->back().output.resize(list->back().output.size() - (size - NS::maximumPersistedBytes));
        ASSERT_EQ(NS::persistedTextSize(*list), NS::maximumPersistedBytes);
        EXPECT_TRUE(NS::fitsWorkspace(*list));
        EXPECT_NO_THROW(NS::preparingForPersistence(*list));
        list->back().output += "t";
        EXPECT_FALSE(NS::fitsWorkspace(*list));
    }
    EXPECT_EQ(failure([&] { NS::preparingForPersistence(text); }), twelve);

    // Text that needs escaping is measured as encoded.
    std::vector<NotebookCell> escaped;
    // Each character takes six bytes once escaped: 3 × 700,000 × 6 = 12,600,000 is too much, while
    // cutting the last output to 600,000 gives 12,000,000 plus the JSON around it, which fits.
    for (int i = 0; i < 3; ++i)
        escaped.push_back(cell(1 + i, std::string(700'000, '\x01'))); // "\u0001" each
    EXPECT_FALSE(NS::fitsWorkspace(escaped));
    escaped.back().output.resize(600'000);
    EXPECT_TRUE(NS::fitsWorkspace(escaped));
}

TEST(NotebookStore, SaveAndLoad)
{
    const TemporaryFolder folder("notebook-files");
    const auto file = folder / "Untitled.kx57.json";

    NS::save({}, file);
    EXPECT_EQ(contents(file), "[]");
    EXPECT_TRUE(NS::load(file).empty());

    NotebookCell timed = cell(1, "out", {Bytes{1, 2, 3}});
    timed.duration = 1.5;
    NS::save({timed, cell(2)}, file);
    const auto back = NS::load(file);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].id, id(1));
    EXPECT_EQ(back[0].output, "out");
    EXPECT_EQ(back[0].plots, timed.plots);
    // A set duration comes back as a value and an unset one as unset, not as 0.
    EXPECT_EQ(back[0].duration, 1.5);
    EXPECT_FALSE(back[1].duration);
    // Neither the sources nor the output of these two cells holds a space, so any space found
    // would come from formatting.
    EXPECT_EQ(contents(file).find(' '), std::string::npos) << "compact";

    // Plots are not trimmed on export, but 16 MB is the limit.
    const std::string before = contents(file);
    // Eight plots of 2,000,000 bytes keep to the per-cell limits, so validation passes. Base64
    // turns every 3 bytes into 4 characters, so 16,000,000 raw bytes become more than 21,000,000,
    // which only the file limit can refuse.
    const std::vector<NotebookCell> big = {cell(1, "", std::vector<Bytes>(4, plot(2'000'000))),
                                           cell(2, "", std::vector<Bytes>(4, plot(2'000'000)))};
    EXPECT_EQ(failure([&] { NS::save(big, file); }), sixteen);
    EXPECT_EQ(failure([&] { NS::save({cell(1), cell(1)}, file); }), limits);
    // Both refusals must come before the existing file is touched.
    EXPECT_EQ(contents(file), before);

    // The folder is not created.
    EXPECT_THROW(NS::save({}, folder / "missing" / "n.json"), FileError);
}

TEST(NotebookStore, LoadEnforcesSixteenMegabytesOnWhatIsThere)
{
    const TemporaryFolder folder("notebook-size");
    const auto file = folder / "n.json";
    const std::string cellText = NS::encode({cell(1)});
    std::string exact = cellText;
    // Pads with spaces just before the closing bracket, where JSON allows them, so the file
    // reaches maximumBytes exactly and is still a valid one-cell notebook.
    exact.insert(exact.size() - 1, NS::maximumBytes - exact.size(), ' ');
    writeFile(file, exact);
    EXPECT_EQ(NS::load(file).size(), 1u);
    // The extra space is harmless to the parser, so only the size check can refuse this file.
    writeFile(file, exact + " ");
    EXPECT_EQ(failure([&] { NS::load(file); }), sixteen);

    // Neither a FIFO nor a device is read: they report no useful size and
    // may never end.
    const auto fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for reading normally waits for a writer, and none exists here, so a plain
    // open in load would hang the test instead of failing it.
    EXPECT_EQ(failure([&] { NS::load(fifo); }), sixteen);
    EXPECT_EQ(failure([&] { NS::load("/dev/zero"); }), sixteen);
    EXPECT_EQ(failure([&] { NS::load(folder.path()); }), sixteen);

    EXPECT_THROW(NS::load(folder / "missing.json"), FileError);
    // A missing file is reported as a read error, not as a size problem, and the text names the
    // file without its folder.
    EXPECT_EQ(failure([&] { NS::load(folder / "missing.json"); }), "Could not read \"missing.json\": No such file or directory.");
}

TEST(NotebookStore, DecodeRefusesBadDocuments)
{
    // Byte positions count from 1, and input that ends too early is reported one past its end:
    // byte 2 for "[" and byte 1 for an empty text. The raw string keeps \xff as four characters,
    // so the text holds a bad escape: the backslash is byte 57 and the x, which JSON does not
    // allow there, is byte 58. 1e999 is correct JSON but overflows a double.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","source":"","output":""})", "cells: expected an array, found an object"},
        {R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","source":"","output":""},{"source":""}])", "cells[1].id: required value is missing"},
        {"[", "The data is not valid JSON (at byte 2)."},
        {"", "The data is not valid JSON (at byte 1)."},
        {R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","source":"\xff","output":""}])", "The data is not valid JSON (at byte 58)."},
        {std::string(100'000, '['), "The data is nested too deeply."},
        {R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","source":"","output":"","duration":1e999}])", "The data holds a number outside the supported range."},
    };
    for (const auto& [bytes, message] : cases)
        EXPECT_EQ(failure([&] { NS::decode(bytes); }), message) << bytes.substr(0, 80);
    // Valid JSON breaking a limit fails validation.
    const std::string one = Json::dumpCompact(WorkspaceJson::toJson(cell(1)));
    // The same cell twice parses and converts without trouble, so it is decode's own validation
    // that refuses the repeated id.
    EXPECT_EQ(failure([&] { NS::decode("[" + one + "," + one + "]"); }), limits);
}

TEST(NotebookStore, FailedSaveLeavesThePreviousFileIntact)
{
    const TemporaryFolder folder("notebook-atomic");
    const auto file = folder / "n.json";
    NS::save({cell(1, "kept")}, file);
    const std::string before = contents(file);
    // Makes one stage of writing fail per round. Whichever it is, save must throw and the old
    // bytes must still be under the file's name.
    for (auto step : {Files::WriteStep::create, Files::WriteStep::write, Files::WriteStep::sync, Files::WriteStep::close,
                      Files::WriteStep::rename}) {
        Files::failNextWritesAt(step);
        EXPECT_THROW(NS::save({cell(2, "new")}, file), FileError);
        // Switches the injected failure off again; left on, it could reach writes beyond this
        // round.
        Files::failNextWritesAt(std::nullopt);
        EXPECT_EQ(contents(file), before);
    }
    // The parent of this path is a regular file, so the save fails without any injected error.
    EXPECT_THROW(NS::save({cell(2)}, file / "inside-a-file.json"), FileError);
    EXPECT_EQ(contents(file), before);
    // Counts the folder's entries after all the failed saves; only n.json may remain.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "no temporary left behind";
}
