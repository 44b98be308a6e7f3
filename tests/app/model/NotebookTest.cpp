/*
 * Tests the notebook side of the model, from adding cells to taking in run results, with a fake
 * runner in place of Python and a real workspace file in a temporary folder. A typical test queues
 * an outcome or sets hold, starts a cell and then turns the event loop until no cell is running.
 * The cases cover size limits, refused actions, failed or oversized results, and what may change
 * while a run is open. Several reload the workspace from disk, which shows that the model's state
 * was saved and can be read back.
 */
#include "ModelTestSupport.h"

#include "core/workspace/WorkspaceStore.h"

namespace kx57 {
namespace {

using namespace kx57::testing;

struct Notebook : ::testing::Test {
    TempFolder folder;
    AppModel model{true, folder.path()};
    std::shared_ptr<FakeRunner::State> runner = std::make_shared<FakeRunner::State>();

    void SetUp() override { model.setCellRunner(std::make_unique<FakeRunner>(runner)); }

    // Relies on the new cell being appended last. If addExample refuses the source, the id
    // returned belongs to the cell that was last before.
    Uuid cellWith(const std::string& source)
    {
        model.addExample(source);
        return model.cells().back().id;
    }
    // The reference points into the model's list, so look the cell up again after cells are added,
    // removed or replaced. An unknown id throws, which a test can use to check that a cell still
    // exists.
    const NotebookCell& cell(const Uuid& id)
    {
        for (const auto& c : model.cells())
            if (c.id == id)
                return c;
        throw std::out_of_range("no such cell");
    }
    void runToEnd(const Uuid& id)
    {
        model.runCell(id);
        // A failed ASSERT leaves only this helper, so the calling test carries on after a timeout.
        ASSERT_TRUE(waitFor([&] { return !model.runningCell(); }));
    }
};

TEST_F(Notebook, AddAndDeleteKeepASelectedCell)
{
    Uuid welcome = model.cells()[0].id;
    model.addCell();
    Uuid second = model.cells()[1].id;
    EXPECT_EQ(model.selectedCell(), second);
    EXPECT_EQ(model.cells()[1].source, "");
    // The test never calls save(), so this time comes from the model's own saving.
    EXPECT_TRUE(model.savedAt().has_value());
    Uuid third = cellWith("x = 1");
    EXPECT_EQ(model.selectedCell(), third);
    EXPECT_TRUE(cell(third).output.empty());

    // Deleting a cell that is not selected leaves the selection alone.
    model.deleteCell(second);
    EXPECT_EQ(model.selectedCell(), third);
    model.deleteCell(third);
    // Removing the last remaining cell still leaves one blank, selected cell, so the notebook does
    // not end up empty.
    model.deleteCell(welcome);
    ASSERT_EQ(model.cells().size(), 1u);
    EXPECT_EQ(model.cells()[0].source, "");
    EXPECT_EQ(model.selectedCell(), model.cells()[0].id);
    EXPECT_EQ(model.cellPlots().count(welcome), 0u);
}

TEST_F(Notebook, TheThousandAndFirstCellIsRefused)
{
    std::vector<NotebookCell> many;
    // With 999 cells the first addCell reaches the limit of 1,000, and the two later additions go
    // over it.
    for (int i = 0; i < 999; ++i)
        many.push_back(NotebookCell{Uuid::random(), "", "", {}, std::nullopt});
    model.setCells(many);
    model.addCell();
    ASSERT_EQ(model.cells().size(), 1000u);
    Uuid last = model.cells().back().id;
    model.addCell();
    model.addExample("print(1)");
    EXPECT_EQ(model.cells().size(), 1000u);
    EXPECT_EQ(model.selectedCell(), last);
    EXPECT_EQ(model.notice(), "The notebook holds at most 1,000 cells. Delete a cell before adding another.");
    // Cleared first, so that a notice seen afterwards can only come from save(): a notebook
    // exactly at the limit must still be stored.
    model.dismissNotice();
    model.save();
    EXPECT_EQ(model.notice(), std::nullopt);
}

TEST_F(Notebook, ACellSourceBeyondTheNotebookLimitIsRefused)
{
    Uuid id = model.cells()[0].id;
    // Exactly 256,000 bytes are accepted. One byte more is refused outright, and the earlier
    // source stays rather than a shortened new one.
    model.setCellSource(id, std::string(256000, 'a'));
    EXPECT_EQ(cell(id).source.size(), 256000u);
    model.setCellSource(id, std::string(256001, 'a'));
    EXPECT_EQ(cell(id).source.size(), 256000u);
    EXPECT_EQ(model.notice(), "A cell's source can hold at most 256,000 bytes.");
    model.addExample(std::string(256001, 'a'));
    EXPECT_EQ(model.cells().size(), 1u);
}

TEST_F(Notebook, ASuccessfulRunSpreadsOverTheModel)
{
    // Ans ends up as the model's answer, shown as "8", while A becomes an ordinary variable.
    PythonResult result = resultWith("hi\n", {{"A", 5}, {"Ans", 8}});
    result.plots = {Bytes{9, 9}};
    result.variables = {PythonVariable{"x", "int", "1"}};
    runner->outcomes.push_back(CellRunOutcome{result, {}});
    model.setExpression("q");
    Uuid id = cellWith("x = 1");

    model.runCell(id);
    // The fake has already called back by now, yet the cell still counts as running, because the
    // result is applied only when events are processed.
    EXPECT_EQ(model.runningCell(), id);
    EXPECT_EQ(model.kernelStatus(), "Running");
    ASSERT_TRUE(waitFor([&] { return !model.runningCell(); }));
    ASSERT_EQ(runner->codes.size(), 1u);
    EXPECT_EQ(runner->codes[0], "x = 1");
    EXPECT_EQ(runner->timeouts[0], 30.0);
    // The runner receives the variables as they stood before the run, so Ans is still 0 here.
    EXPECT_EQ(runner->variables[0], (VariableTable{{"Ans", 0}}));
    EXPECT_EQ(cell(id).output, "hi\n");
    EXPECT_EQ(cell(id).plots, (std::vector<Bytes>{Bytes{9, 9}}));
    EXPECT_EQ(cell(id).duration, 0.25);
    EXPECT_EQ(model.cellPlots().at(id), (std::vector<Bytes>{Bytes{9, 9}}));
    EXPECT_EQ(model.cellDurations().at(id), 0.25);
    EXPECT_EQ(model.pythonVariables(), result.variables);
    EXPECT_EQ(model.variables().at("A"), 5.0);
    EXPECT_EQ(model.answer(), "8");
    EXPECT_EQ(model.kernelStatus(), "Ready");
    // Read from disk without a call to save(), so finishing a run must store the merged variables
    // by itself.
    EXPECT_EQ(WorkspaceStore::load(folder.workspace()).variables.at("A"), 5.0);
}

TEST_F(Notebook, OutcomesThatAreNotPlainSuccess)
{
    struct Case {
        const char* name;
        CellRunOutcome outcome;
        std::string output;
        std::string status;
        bool merged;
    };
    // An error inside the cell does not discard the result: the error text follows the output on a
    // new line, and B is still merged.
    PythonResult withError = resultWith("partial", {{"B", 2}});
    withError.error = "NameError: y";
    // The name pi is refused, and C shows that the merge is all or nothing. C sorts before pi in
    // the map, so merging entry by entry would have let it through.
    PythonResult badName = resultWith("out", {{"pi", 3}, {"C", 1}});
    badName.plots = {Bytes{1}};
    const std::string refusal = "ERR:DOMAIN \xE2\x80\x94 Use a scalar name distinct from constants and functions.";
    std::vector<Case> cases;
    cases.push_back({"kernel error", {withError, {}}, "partial\nNameError: y", "Cell error", true});
    cases.push_back({"refused scalar", {badName, {}}, refusal, "Kernel reset / error", false});
    // There is no result at all here, only a message, which becomes the cell's output.
    cases.push_back({"session failure", {std::nullopt, "Python is already running a cell."},
                     "Python is already running a cell.", "Kernel reset / error", false});
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each case an older variable, so the empty list expected after a reset proves that
        // it was cleared.
        model.setPythonVariables({PythonVariable{"old", "int", "1"}});
        runner->outcomes.push_back(c.outcome);
        Uuid id = cellWith("pass");
        runToEnd(id);
        EXPECT_EQ(cell(id).output, c.output);
        EXPECT_EQ(model.kernelStatus(), c.status);
        if (c.merged) {
            EXPECT_EQ(model.variables().at("B"), 2.0);
        } else {
            EXPECT_EQ(model.variables().count("C"), 0u);
            EXPECT_TRUE(model.pythonVariables().empty());
        }
        EXPECT_EQ(model.runningCell(), std::nullopt);
    }
    // The refused merge keeps the plots and duration the result brought.
    EXPECT_EQ(cell(model.cells()[model.cells().size() - 2].id).plots.size(), 1u);
}

TEST_F(Notebook, ResultsTheNotebookCannotStoreAreClamped)
{
    const std::string note = "\n[Output shortened to fit the notebook's 1,000,000-byte limit.]";
    // The cut falls inside a three-byte character, which goes whole.
    std::size_t kept = 1000000 - note.size() - 1;
    // The note takes 63 bytes, so kept is 999,936 and one byte of room remains. The first
    // three-byte character does not fit in it, and the stored output ends up at 999,999 bytes.
    PythonResult huge = resultWith(std::string(kept, 'x') + "\xE2\x82\xAC\xE2\x82\xAC");
    // The output alone is 999,942 bytes and would fit. With the line break and the error it comes
    // to 1,000,043, so the limit must apply to the joined text.
    huge.error = std::string(100, 'e');
    // The first byte identifies each plot. The one of 2,000,001 bytes is dropped without using up
    // one of the four places, so 1, 3, 4 and 5 stay and 6 is left out.
    huge.plots = {Bytes(10, 1), Bytes(2000001, 2), Bytes(10, 3), Bytes(10, 4), Bytes(10, 5), Bytes(10, 6)};
    // A negative duration is stored as 0, both in the cell and in the model's map.
    huge.duration = -3;
    runner->outcomes.push_back(CellRunOutcome{huge, {}});
    Uuid id = cellWith("big()");
    runToEnd(id);
    const NotebookCell& c = cell(id);
    EXPECT_EQ(c.output, std::string(kept, 'x') + note);
    ASSERT_EQ(c.plots.size(), 4u);
    EXPECT_EQ(c.plots[0][0], 1);
    EXPECT_EQ(c.plots[1][0], 3);
    EXPECT_EQ(c.plots[3][0], 5);
    EXPECT_EQ(c.duration, 0.0);
    EXPECT_EQ(model.cellDurations().at(id), 0.0);
    // The workspace still saves, this time and every time after.
    EXPECT_EQ(model.notice(), std::nullopt);
    EXPECT_TRUE(WorkspaceStore::load(folder.workspace()).cells.size() >= 2);
    model.addCell();
    EXPECT_EQ(model.notice(), std::nullopt);
}

TEST_F(Notebook, OutputsNeverPushTheNotebookPastWhatAWorkspaceStores)
{
    // Thirteen cells of nearly 1,000,000 bytes each encode to more than 12 MB.
    const std::string nearlyFull(999000, 'y');
    // Each output stays below the limit for a single cell, so only the limit on the whole notebook
    // can shorten one. Together the raw texts come to 12,987,000 bytes.
    for (int i = 0; i < 13; ++i) {
        runner->outcomes.push_back(CellRunOutcome{resultWith(nearlyFull), {}});
        runToEnd(cellWith("print('y' * 999000)"));
        ASSERT_EQ(model.notice(), std::nullopt) << "run " << i;
    }
    const NotebookCell& last = model.cells().back();
    const std::string note = "\n[Output shortened to keep the notebook within the workspace's 12 MB limit.]";
    // Guards the subtraction below, which is unsigned and would wrap round if the output were
    // shorter than the note.
    ASSERT_GT(last.output.size(), note.size());
    EXPECT_EQ(last.output.substr(last.output.size() - note.size()), note);
    // Measured on the encoded form, since that is what the workspace has to hold.
    EXPECT_LE(NotebookStore::encode(model.cells()).size(), NotebookStore::maximumPersistedBytes);
    EXPECT_EQ(WorkspaceStore::load(folder.workspace()).cells.size(), model.cells().size());
}

TEST_F(Notebook, RefusalsChangeNothing)
{
    // A source of nothing but white space counts as blank and is not run.
    Uuid blank = cellWith(" \n\t\r\n ");
    auto saved = model.savedAt();
    model.runCell(blank);
    model.runCell(Uuid::random());
    EXPECT_EQ(model.runningCell(), std::nullopt);
    EXPECT_EQ(model.kernelStatus(), "Ready");
    EXPECT_EQ(model.savedAt(), saved);
    EXPECT_TRUE(runner->codes.empty());

    runner->hold = true;
    Uuid a = cellWith("1");
    Uuid b = cellWith("2");
    // Only the first call reaches the runner. While a is running, neither another cell nor a
    // itself can be started.
    model.runCell(a);
    model.runCell(b);
    model.runCell(a);
    EXPECT_EQ(runner->codes.size(), 1u);
    EXPECT_EQ(model.runningCell(), a);
    // The running cell cannot be deleted either, so looking it up must not throw.
    model.deleteCell(a);
    EXPECT_NO_THROW(cell(a));
}

TEST_F(Notebook, DuringARunTheOldDurationStaysAndEditsDoNotChangeWhatRuns)
{
    runner->outcomes.push_back(CellRunOutcome{resultWith("1"), {}});
    Uuid id = cellWith("print(1)");
    runToEnd(id);
    ASSERT_EQ(model.cellDurations().at(id), 0.25);

    runner->hold = true;
    model.runCell(id);
    // Starting a run clears the cell's plots, output and own duration at once, but the model's
    // duration map keeps the old value.
    EXPECT_EQ(model.cellPlots().count(id), 0u);
    EXPECT_EQ(model.cellDurations().at(id), 0.25);
    EXPECT_EQ(cell(id).duration, std::nullopt);
    EXPECT_EQ(cell(id).output, "");
    // The source was handed over when the run began, so this edit does not reach it.
    model.setCellSource(id, "print(2)");
    EXPECT_EQ(runner->codes.back(), "print(1)");

    // Work goes on meanwhile: a new cell is added and selected, not run.
    model.addExample("print(3)");
    EXPECT_EQ(model.selectedCell(), model.cells().back().id);
    EXPECT_EQ(runner->codes.size(), 2u);

    runner->held(CellRunOutcome{resultWith("2"), {}});
    ASSERT_TRUE(waitFor([&] { return !model.runningCell(); }));
    EXPECT_EQ(cell(id).output, "2");
}

TEST_F(Notebook, TheRunningCellCannotBeReplaced)
{
    runner->hold = true;
    Uuid keep = model.cells()[0].id;
    Uuid id = cellWith("x");
    model.runCell(id);
    // This list leaves out the cell being run, and accepting it would leave the coming result
    // without a cell.
    model.setCells({NotebookCell{keep, "y", "", {}, std::nullopt}});
    EXPECT_EQ(model.cells().size(), 2u); // refused while running
    runner->held(CellRunOutcome{resultWith("z", {{"D", 4}}), {}});
    ASSERT_TRUE(waitFor([&] { return !model.runningCell(); }));
    // The refused replacement does not disturb the run, whose scalar is merged as usual.
    EXPECT_EQ(model.variables().at("D"), 4.0);
}

TEST_F(Notebook, AResultArrivingAfterTheModelIsGoneDoesNothing)
{
    std::function<void(CellRunOutcome)> late;
    {
        auto state = std::make_shared<FakeRunner::State>();
        state->hold = true;
        AppModel gone(false);
        gone.setCellRunner(std::make_unique<FakeRunner>(state));
        // The run must really start, so this relies on a new model's first cell not being blank;
        // otherwise held would stay empty and the call below would throw.
        gone.runCell(gone.cells()[0].id);
        // Copied out so that the callback outlives the model and its runner, both destroyed at the
        // end of this block.
        late = state->held;
    }
    std::thread([&] { late(CellRunOutcome{resultWith("late"), {}}); }).join();
    // Handles whatever the late call may have posted, so that any use of the destroyed model would
    // show up within this test.
    QCoreApplication::processEvents();
    // Getting here without a crash is the whole check.
    SUCCEED();
}

} // namespace
} // namespace kx57
