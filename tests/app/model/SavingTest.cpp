/*
 * Drives a model backed by a temporary folder and checks what its saves, exports and imports leave
 * on disk, in the notice and in memory. The usual path is to change the model, save it, then read
 * the workspace file back through the store or through a second model opened on the same folder. A
 * refused or failed step shows as a notice, while the earlier file and the state in memory stay as
 * they were. Panel answers are queued before the export or import that takes them, and a notice is
 * dismissed before a test checks that the next step sets none.
 */
#include "ModelTestSupport.h"

#include "base/Files.h"
#include "core/workspace/NotebookStore.h"
#include "core/workspace/WorkspaceStore.h"

#include <sys/stat.h>

namespace kx57 {
namespace {

using namespace kx57::testing;

// Adds nothing to its base and only gives these tests their suite name. The model, its folder and
// the panels with queued answers come from PersistedModelTest.
struct Saving : PersistedModelTest {};

TEST_F(Saving, WritesTheSnapshotOfTheEightFields)
{
    model.setExpression("1+2");
    model.setAngleMode(AngleMode::degrees);
    model.save();
    ASSERT_TRUE(model.savedAt().has_value());
    // Comparing the whole file with a fresh encoding of the snapshot covers all its fields at
    // once; the loads below then show that those bytes also read back.
    EXPECT_EQ(readFile(folder.workspace()), WorkspaceStore::fileEncoding(model.snapshot()));
    WorkspaceSnapshot loaded = WorkspaceStore::load(folder.workspace());
    EXPECT_EQ(loaded.expression, "1+2");
    EXPECT_EQ(loaded.angleMode, AngleMode::degrees);
    ASSERT_TRUE(loaded.programs.has_value());
    EXPECT_EQ(*loaded.programs, model.programs());
}

TEST_F(Saving, AnEmptyLibraryIsSavedAsPresent)
{
    // Takes the front program again on each turn because a deletion changes the list. No save()
    // follows, so the file read below has to come from the deletions themselves.
    while (!model.programs().empty())
        model.deleteProgram(model.programs().front().id);
    WorkspaceSnapshot loaded = WorkspaceStore::load(folder.workspace());
    // Present but empty and absent are two states, which the optional keeps apart. A save that
    // left out an empty list would read back as nullopt here.
    ASSERT_TRUE(loaded.programs.has_value());
    EXPECT_TRUE(loaded.programs->empty());
}

TEST_F(Saving, TrimsPlotsToTheBudgetAndSaysSo)
{
    std::vector<NotebookCell> cells;
    // Four plots of 2,000,000 bytes make 8,000,000 in all, enough to go over the storage budget.
    // Each is filled with its own index, so the four pictures differ.
    for (int i = 0; i < 4; ++i)
        cells.push_back(NotebookCell{Uuid::random(), "plot()", "out", {Bytes(2000000, std::uint8_t(i))}, 1.0});
    model.setCells(cells);
    model.save();
    EXPECT_EQ(model.notice(),
              "Older plot images were removed to keep the workspace within its storage budget. Their source and text "
              "output are preserved; rerun those cells to recreate the plots.");
    ASSERT_EQ(model.cells().size(), 4u);
    // Trimming starts with the oldest cell: the first loses its plot and gets a note at the end of
    // its output, the last keeps its plot. The two between are left unchecked.
    EXPECT_TRUE(model.cells()[0].plots.empty());
    EXPECT_TRUE(model.cells()[0].output.ends_with(NotebookStore::olderPlotNote));
    EXPECT_EQ(model.cells()[3].plots.size(), 1u);
    // The plots by cell id have to follow the trimmed cells. The trimmed cell keeps its entry, now
    // empty, and at() would throw if the entry were gone.
    EXPECT_TRUE(model.cellPlots().at(cells[0].id).empty());
    EXPECT_EQ(model.cellPlots().at(cells[3].id).size(), 1u);
    WorkspaceSnapshot loaded = WorkspaceStore::load(folder.workspace());
    EXPECT_TRUE(loaded.cells[0].plots.empty());
    EXPECT_EQ(loaded.cells[3].plots.size(), 1u);

    // Nothing more to trim: no new notice.
    model.dismissNotice();
    model.save();
    EXPECT_EQ(model.notice(), std::nullopt);
}

TEST_F(Saving, AFailedWriteSetsTheNoticeAndKeepsTheOldFile)
{
    model.save();
    auto saved = model.savedAt();
    std::string before = readFile(folder.workspace());
    model.setExpression("9");
    // The failure is set for the rename step, after which the new content would have taken the
    // place of the old file. It stays set until it is cleared with nullopt, and that happens
    // before the assertions, since a failing ASSERT leaves the test at once and would carry the
    // setting into later tests.
    Files::failNextWritesAt(Files::WriteStep::rename);
    model.save();
    Files::failNextWritesAt(std::nullopt);
    ASSERT_TRUE(model.notice().has_value());
    EXPECT_TRUE(model.notice()->starts_with("Could not save workspace: ")) << *model.notice();
    EXPECT_EQ(model.savedAt(), saved);
    EXPECT_EQ(readFile(folder.workspace()), before);
}

TEST_F(Saving, AFolderThatCannotBeMadeFailsTheSave)
{
    // A plain file now has the name the workspace's folder needs, so the folder cannot be created.
    // No save has succeeded before this one, which is why savedAt() has to stay empty rather than
    // keep an older time.
    writeFile(folder.path() / "KX57", "a file in the way");
    model.save();
    ASSERT_TRUE(model.notice().has_value());
    EXPECT_TRUE(model.notice()->starts_with("Could not save workspace: "));
    EXPECT_EQ(model.savedAt(), std::nullopt);
}

// What another writer put in the file after this model loaded it stays there
// for as long as this model has changed nothing.
TEST_F(Saving, AnUnchangedWorkspaceWritesNothing)
{
    model.setExpression("11");
    model.save();
    // The second model loads "11" and then falls behind when the first writes "22". Its own save
    // has no change to write, so it must neither put "11" back nor set a save time.
    AppModel reader{true, folder.path()};
    ASSERT_EQ(reader.expression(), "11");
    model.setExpression("22");
    model.save();
    const std::string theirs = readFile(folder.workspace());

    reader.save();
    EXPECT_EQ(readFile(folder.workspace()), theirs);
    EXPECT_EQ(reader.savedAt(), std::nullopt);

    // A change of its own is written as usual, and the same content only once.
    reader.setExpression("33");
    reader.save();
    EXPECT_EQ(WorkspaceStore::load(folder.workspace()).expression, "33");
    auto saved = reader.savedAt();
    ASSERT_TRUE(saved.has_value());
    reader.save();
    EXPECT_EQ(reader.savedAt(), saved);
}

// Everything a workspace holds reads back to the bytes it was written as, so a
// window that only loaded it never writes it again.
TEST_F(Saving, AReloadedWorkspaceOfEveryKindOfFieldWritesNothing)
{
    model.setExpression("2+3");
    model.evaluate();
    model.setExpression("sin(");
    model.setAngleMode(AngleMode::degrees);
    model.setCells({NotebookCell{Uuid::random(), "x = 1.5", "1.5\n", {Bytes(300, std::uint8_t(7))}, 0.25}});
    model.save();
    const std::string written = readFile(folder.workspace());

    AppModel reader{true, folder.path()};
    ASSERT_EQ(reader.history().size(), 1u);
    ASSERT_EQ(reader.cells().front().plots.size(), 1u);
    // The added space is harmless in JSON but would be lost if the file were written again. It
    // therefore reveals even a rewrite with the same content, which a comparison with the original
    // bytes would miss.
    writeFile(folder.workspace(), written + " ");
    reader.save();
    EXPECT_EQ(readFile(folder.workspace()), written + " ");
    EXPECT_EQ(reader.savedAt(), std::nullopt);
}

TEST_F(Saving, AReadOnlyFileIsNeverReplaced)
{
    model.setExpression("1");
    model.save();
    const std::string before = readFile(folder.workspace());
    const auto workspace = folder.workspace().string();
    // Renaming a new file over an old one needs write permission on the folder, not on the file,
    // so mode 0444 alone would not stop a replacement. The save has to look at the file's mode
    // itself.
    ASSERT_EQ(::chmod(workspace.c_str(), 0444), 0);

    model.setExpression("2");
    model.save();
    EXPECT_EQ(model.notice(), "Could not save workspace: \"workspace.json\" is read-only. Make the file writable "
                              "so that KX57 can save your changes.");
    EXPECT_EQ(readFile(folder.workspace()), before);
    struct stat info {};
    ASSERT_EQ(::stat(workspace.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions, which the refused save must
    // not have changed.
    EXPECT_EQ(info.st_mode & 0777, 0444u);
    EXPECT_EQ(model.expression(), "2") << "the state stays in memory";

    // Once the user makes it writable the next save goes through.
    ASSERT_EQ(::chmod(workspace.c_str(), 0600), 0);
    model.dismissNotice();
    // The expression has not changed since the refused save. That it is written now shows that a
    // refused save does not count its content as stored.
    model.save();
    EXPECT_EQ(model.notice(), std::nullopt);
    EXPECT_EQ(WorkspaceStore::load(folder.workspace()).expression, "2");
}

TEST_F(Saving, ExportThenImportANotebook)
{
    auto file = folder.path() / "cells.kx57.json";
    model.addExample("print(2)");
    // One queued answer serves one panel request: the path chosen, and an optional function to run
    // while the panel is open.
    panels->answers.push_back({file, {}});
    model.exportNotebook();
    ASSERT_EQ(panels->requests.size(), 1u);
    EXPECT_EQ(panels->requests[0].proposedName, "Untitled.kx57.json");
    EXPECT_EQ(panels->requests[0].allowedExtensions, (std::vector<std::string>{"json"}));
    auto exported = NotebookStore::load(file);
    ASSERT_EQ(exported.size(), 2u);

    model.deleteCell(model.cells()[1].id);
    model.deleteCell(model.cells()[0].id);
    // Two cells existed and both were deleted, yet one remains: the model puts in a cell when the
    // last one goes.
    ASSERT_EQ(model.cells().size(), 1u);
    panels->answers.push_back({file, {}});
    model.importNotebook();
    ASSERT_EQ(model.cells().size(), 2u);
    EXPECT_EQ(model.cells()[0].id, exported[0].id);
    EXPECT_EQ(model.cells()[1].source, "print(2)");
    EXPECT_EQ(model.selectedCell(), exported[0].id);
    EXPECT_EQ(model.cellPlots().size(), 2u);
    // No save() was called, so the import stored the workspace by itself.
    EXPECT_EQ(WorkspaceStore::load(folder.workspace()).cells.size(), 2u);
}

TEST_F(Saving, TheNotebookNeverGrowsPastWhatTheWorkspaceStores)
{
    const std::string textFull =
        "The notebook holds at most 12 MB of source and text. Delete or shorten a cell before adding more.";
    const std::string tooLargeToOpen = "The notebook is too large to open: a workspace holds at most 12 MB of "
                                       "notebook source and text. Open a smaller notebook.";
    const auto largest = [] {
        return NotebookCell{Uuid::random(), std::string(AppModel::maximumCellSourceBytes, 'a'), {}, {}, std::nullopt};
    };
    // 49 of the largest sources leave room for about 35 KB more.
    std::vector<NotebookCell> cells = model.cells();
    for (int i = 0; i < 49; ++i)
        cells.push_back(largest());
    model.setCells(cells);
    model.addExample("x");
    ASSERT_EQ(model.notice(), std::nullopt);
    const Uuid last = model.cells().back().id;
    // The last cell already holds "x", and that byte is counted in the present size. Adding as
    // many letters as are missing reaches the limit exactly: with 5 bytes left, the source becomes
    // "x" and five "b".
    const std::string edge =
        "x" + std::string(NotebookStore::maximumPersistedBytes - NotebookStore::persistedTextSize(model.cells()), 'b');
    model.setCellSource(last, edge);
    ASSERT_EQ(model.notice(), std::nullopt);
    ASSERT_EQ(NotebookStore::persistedTextSize(model.cells()), NotebookStore::maximumPersistedBytes);

    // Every way of growing it further is refused, says why, and changes nothing.
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"one byte more in a cell", [&] { model.setCellSource(last, edge + "b"); }},
        {"an empty cell", [&] { model.addCell(); }},
        {"an example, or a cell from History or Data", [&] { model.addExample("1"); }},
        {"the whole list", [&] { auto more = model.cells(); more.push_back(largest()); model.setCells(more); }},
    };
    for (const auto& [what, grow] : ways) {
        // Clears the notice of the round before, so the text found below was set by this attempt.
        model.dismissNotice();
        grow();
        EXPECT_EQ(model.notice(), textFull) << what;
        // The 51 cells are the one from the start, the 49 large ones and the example.
        EXPECT_EQ(model.cells().size(), 51u) << what;
        // Compared inside EXPECT_TRUE so that a failure does not print two very long sources.
        EXPECT_TRUE(model.cells().back().source == edge) << what;
    }

    // A valid 13 MB notebook file is not opened; one exactly at the edge is.
    std::vector<NotebookCell> big;
    for (int i = 0; i < 52; ++i)
        big.push_back(largest());
    const auto bigFile = folder.path() / "big.kx57.json";
    // The store writes this notebook without complaint, so the refusal below comes from the import
    // and its workspace limit.
    NotebookStore::save(big, bigFile);
    ASSERT_GT(std::filesystem::file_size(bigFile), 13'000'000u);
    const auto edgeFile = folder.path() / "edge.kx57.json";
    panels->answers.push_back({edgeFile, {}});
    model.exportNotebook();
    const std::vector<NotebookCell> atEdge = model.cells();
    // Leaves 50 cells, so that the import of the edge file has something to restore and cannot
    // pass by doing nothing.
    model.deleteCell(last);
    panels->answers.push_back({bigFile, {}});
    model.importNotebook();
    EXPECT_EQ(model.notice(), tooLargeToOpen);
    EXPECT_EQ(model.cells().size(), 50u) << "the open notebook stays";
    model.dismissNotice();
    panels->answers.push_back({edgeFile, {}});
    model.importNotebook();
    EXPECT_EQ(model.notice(), std::nullopt);
    EXPECT_EQ(NotebookStore::encode(model.cells()), NotebookStore::encode(atEdge));

    // Saving, a stored value and the quit save all reach the file; a restart finds everything.
    model.setExpression("42\u2192Q");
    model.evaluate();
    model.save();
    EXPECT_EQ(model.notice(), std::nullopt);
    const AppModel restarted{true, folder.path()};
    EXPECT_EQ(restarted.notice(), std::nullopt);
    EXPECT_EQ(NotebookStore::encode(restarted.cells()), NotebookStore::encode(atEdge));
    EXPECT_EQ(restarted.variables().at("Q"), 42.0);
}

TEST_F(Saving, ExportsOverALinkReplaceWhatItLeadsToAndKeepItsPermissions)
{
    const auto real = folder.path() / "shared" / "real.txt";
    const auto link = folder.path() / "link.txt";
    writeFile(real, "old");
    // The target is relative and is resolved from the link's own folder, not from the working
    // directory.
    std::filesystem::create_symlink("shared/real.txt", link);
    const std::pair<const char*, std::function<void()>> exports[] = {
        {"notebook", [&] { model.exportNotebook(); }},
        {"program", [&] { model.exportProgram(); }},
    };
    for (const auto& [what, run] : exports) {
        // Set again for each export, since the one before may have changed it. A newly created
        // file gets 0644 under the common umask 022, so 0640 afterwards means the mode was carried
        // over.
        ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
        panels->answers.push_back({link, {}});
        run();
        EXPECT_EQ(model.notice(), std::nullopt) << what;
        EXPECT_TRUE(std::filesystem::is_symlink(link)) << what;
        EXPECT_NE(readFile(real), "old") << what;
        struct stat info {};
        ASSERT_EQ(::stat(real.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0640u) << what;
        // Puts the old text back, so the next export is also seen to replace it, and the last
        // check reads it through the link.
        writeFile(real, "old");
    }
    EXPECT_EQ(readFile(link), "old");
}

TEST_F(Saving, ImportingAnEmptyNotebookGivesOneEmptyCell)
{
    auto file = folder.path() / "empty.json";
    writeFile(file, "[]");
    panels->answers.push_back({file, {}});
    model.importNotebook();
    ASSERT_EQ(model.cells().size(), 1u);
    EXPECT_EQ(model.cells()[0].source, "");
    EXPECT_EQ(model.selectedCell(), model.cells()[0].id);
    EXPECT_TRUE(model.savedAt().has_value());
}

TEST_F(Saving, ImportFailuresShowTheStoreMessageAlone)
{
    auto before = model.cells()[0].id;
    auto big = folder.path() / "big.json";
    {
        // Seeking to 16,777,216 and writing one byte gives a file of 16,777,217 bytes, one more
        // than 16 MB. The inner block closes the stream before the import reads the file.
        std::ofstream out(big, std::ios::binary);
        out.seekp(16777216);
        out.put('x');
    }
    panels->answers.push_back({big, {}});
    model.importNotebook();
    EXPECT_EQ(model.notice(), "ERR:DOMAIN \xE2\x80\x94 Notebook exceeds 16 MB.");
    auto object = folder.path() / "object.json";
    writeFile(object, "{}");
    panels->answers.push_back({object, {}});
    model.importNotebook();
    ASSERT_TRUE(model.notice().has_value());
    EXPECT_FALSE(model.notice()->starts_with("Could not"));
    EXPECT_EQ(model.cells()[0].id, before);

    model.dismissNotice();
    // The answer queue is empty by now, which the test panels treat as a cancelled choice; a
    // cancelled panel must not set a notice.
    model.importNotebook(); // cancelled
    model.exportNotebook(); // cancelled
    EXPECT_EQ(model.notice(), std::nullopt);
}

TEST_F(Saving, ImportIsRefusedWhileACellRuns)
{
    auto runner = std::make_shared<FakeRunner::State>();
    // Keeps the cell running until the test ends. The state is shared because the model takes over
    // the runner itself.
    runner->hold = true;
    model.setCellRunner(std::make_unique<FakeRunner>(runner));
    model.runCell(model.cells()[0].id);
    model.importNotebook();
    EXPECT_EQ(model.notice(), "Stop the running cell before opening another notebook.");
    // The refusal comes before the panel opens, so the user is not asked for a file that cannot be
    // used.
    EXPECT_TRUE(panels->requests.empty());
}

TEST_F(Saving, ImportRechecksAfterThePanel)
{
    auto runner = std::make_shared<FakeRunner::State>();
    runner->hold = true;
    model.setCellRunner(std::make_unique<FakeRunner>(runner));
    auto file = folder.path() / "empty.json";
    writeFile(file, "[]");
    Uuid welcome = model.cells()[0].id;
    // The cell starts while the panel is open, after the first check has passed. Without a second
    // check the import would replace the list under the running cell.
    panels->answers.push_back({file, [&] { model.runCell(welcome); }});
    model.importNotebook();
    EXPECT_EQ(model.notice(), "Stop the running cell before opening another notebook.");
    EXPECT_EQ(model.cells()[0].id, welcome);
    EXPECT_EQ(model.runningCell(), welcome);
}

} // namespace
} // namespace kx57
