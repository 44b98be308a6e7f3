/*
 * Drives one application model through its public calls and checks what it holds, what reaches the
 * workspace file and which signals go out. The start tests write a workspace file first, build a
 * model on that folder and compare the result, so the file must be in place before the constructor
 * runs. The signal tests record each change together with the parts it names, because views depend
 * on a whole operation arriving as a single change. The edit tests go just up to a limit and then
 * past it, and expect refused input to leave the stored value as it was.
 */
#include "ModelTestSupport.h"

#include "core/engine/NumberFormatter57.h"
#include "core/workspace/WorkspaceStore.h"

#include <QSignalSpy>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace kx57 {
namespace {

using namespace kx57::testing;

// The full set of defaults is pinned here because the load tests only prove something when their
// saved values differ from these.
TEST(ModelStart, WithoutPersistenceEveryFieldHasItsDefault)
{
    TempFolder folder;
    AppModel model(false, folder.path());
    EXPECT_EQ(model.expression(), "");
    EXPECT_EQ(model.answer(), "0");
    EXPECT_EQ(model.error(), std::nullopt);
    EXPECT_EQ(model.angleMode(), AngleMode::radians);
    // Ans exists from the start, so an expression can refer to it before anything has been
    // evaluated.
    EXPECT_EQ(model.variables(), (VariableTable{{"Ans", 0.0}}));
    EXPECT_TRUE(model.history().empty());
    ASSERT_EQ(model.functions().size(), 2u);
    EXPECT_EQ(model.functions()[0].expression, "sin(X)");
    EXPECT_TRUE(model.functions()[0].enabled);
    EXPECT_EQ(model.functions()[0].colorIndex, 0);
    EXPECT_EQ(model.functions()[1].expression, "0.1X^2-2");
    EXPECT_EQ(model.functions()[1].colorIndex, 1);
    EXPECT_NE(model.functions()[0].id, model.functions()[1].id);
    EXPECT_EQ(model.window(), (GraphWindow{-10, 10, -10, 10}));
    EXPECT_EQ(model.page(), LCDPage::home);
    EXPECT_EQ(model.studioTab(), StudioTab::notebook);
    EXPECT_TRUE(model.studioVisible());
    EXPECT_FALSE(model.second());
    EXPECT_FALSE(model.alpha());
    EXPECT_FALSE(model.shortcutsVisible());
    EXPECT_TRUE(model.poweredOn());
    EXPECT_FALSE(model.trace());
    EXPECT_EQ(model.traceX(), 0.0);
    EXPECT_EQ(model.traceFunction(), 0);
    ASSERT_EQ(model.cells().size(), 1u);
    EXPECT_EQ(model.cells()[0].source, AppModel::welcomeSource());
    EXPECT_EQ(model.cells()[0].output, "");
    // The selection must name a cell that exists, so it is compared with the id of the welcome
    // cell and not with a fixed value.
    EXPECT_EQ(model.selectedCell(), model.cells()[0].id);
    EXPECT_EQ(model.runningCell(), std::nullopt);
    EXPECT_EQ(model.cellPlots().size(), 1u);
    EXPECT_TRUE(model.cellDurations().empty());
    EXPECT_TRUE(model.pythonVariables().empty());
    EXPECT_EQ(model.kernelStatus(), "Ready");
    EXPECT_EQ(model.notice(), std::nullopt);
    EXPECT_EQ(model.statX(), "1, 2, 3, 4, 5");
    EXPECT_EQ(model.statY(), "2, 4, 5, 4, 5");
    EXPECT_EQ(model.tableStart(), -5.0);
    EXPECT_EQ(model.tableStep(), 1.0);
    EXPECT_EQ(model.savedAt(), std::nullopt);
    ASSERT_EQ(model.programs().size(), 3u);
    EXPECT_EQ(model.programs()[0].name, "QUAD");
    EXPECT_EQ(model.selectedProgram(), model.programs()[0].id);
    EXPECT_EQ(model.basicStatus(), TIBasicStatus::finished());
    // The screen is eight empty rows, not an empty list.
    EXPECT_EQ(model.basicScreen(), std::vector<std::string>(8));
    EXPECT_EQ(model.basicOutput(), "");
    EXPECT_EQ(model.basicInput(), "");
    EXPECT_EQ(model.basicInputRow(), std::nullopt);
    EXPECT_EQ(model.basicError(), std::nullopt);
    EXPECT_EQ(model.basicProgramName(), "");
    EXPECT_EQ(model.basicLine(), 1);
    EXPECT_EQ(model.basicSteps(), 0);
    EXPECT_FALSE(model.basicMachine().has_value());
    EXPECT_FALSE(model.basicTaskScheduled());
    EXPECT_EQ(model.basicStatusLabel(), "Ready");
    EXPECT_FALSE(model.persistEnabled());
    EXPECT_EQ(model.workspacePath(), folder.workspace());

    // With persistence off, an explicit save is a silent no-op: no save time is recorded and not
    // even the KX57 folder is created.
    model.save();
    EXPECT_EQ(model.savedAt(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "KX57"));
}

TEST(ModelStart, ExampleTextsHaveTheirExactSize)
{
    // The sizes are counted in bytes, so any edit to an example text, even to its white space, has
    // to be matched here.
    EXPECT_EQ(AppModel::welcomeSource().size(), 272u);
    EXPECT_EQ(AppModel::linearAlgebraSource().size(), 291u);
    // The last byte is a letter, which shows that the text does not end in a line break.
    EXPECT_EQ(AppModel::welcomeSource().back(), 'n');
}

TEST(ModelStart, DefaultWorkspaceLocationFollowsXdgDataHome)
{
    // No folder is passed, so the model picks the location itself. Only the last two path
    // components are compared, since what comes before them depends on the environment.
    // Persistence is off, so the real user folder is not written to.
    AppModel model(false);
    EXPECT_EQ(model.workspacePath().filename(), "workspace.json");
    EXPECT_EQ(model.workspacePath().parent_path().filename(), "KX57");
}

// Builds a workspace in which the fields differ from a new model's defaults, so a field that fails
// to load shows up as a mismatch. The load tests save it as it is or change one field first.
WorkspaceSnapshot savedSnapshot()
{
    WorkspaceSnapshot snap;
    snap.expression = "1+";
    snap.angleMode = AngleMode::degrees;
    snap.variables = {{"A", 2.5}, {"Ans", 7}};
    snap.functions = {GraphFunction{Uuid::random(), "X", false, 3}};
    snap.window = GraphWindow{-1, 1, -2, 2};
    snap.history = {HistoryEntry("3+4", "7")};
    // The first cell has a plot and a duration and the second has neither, which covers both forms
    // when the model rebuilds its lookups by cell id.
    NotebookCell cell{Uuid::random(), "print(1)", "1\n", {Bytes{1, 2, 3}}, 0.5};
    NotebookCell bare{Uuid::random(), "x", "", {}, std::nullopt};
    snap.cells = {cell, bare};
    // The program list is optional in the snapshot: an absent list and an empty one lead to
    // different results on loading.
    snap.programs = std::vector<TIBasicProgram>{TIBasicProgram{Uuid::random(), "ONE", "Disp 1"}};
    return snap;
}

TEST(ModelStart, LoadsTheSavedWorkspace)
{
    TempFolder folder;
    WorkspaceSnapshot snap = savedSnapshot();
    // The file is written through the store and not by hand, so the test covers the round trip
    // from snapshot to disk to model.
    WorkspaceStore::save(snap, folder.workspace());

    AppModel model(true, folder.path());
    EXPECT_EQ(model.notice(), std::nullopt);
    EXPECT_EQ(model.expression(), "1+");
    EXPECT_EQ(model.angleMode(), AngleMode::degrees);
    EXPECT_EQ(model.variables(), snap.variables);
    EXPECT_EQ(model.functions(), snap.functions);
    EXPECT_EQ(model.window(), snap.window);
    ASSERT_EQ(model.history().size(), 1u);
    EXPECT_EQ(model.history()[0].id, snap.history[0].id);
    ASSERT_EQ(model.cells().size(), 2u);
    EXPECT_EQ(model.selectedCell(), snap.cells[0].id);
    EXPECT_EQ(model.programs(), *snap.programs);
    EXPECT_EQ(model.selectedProgram(), snap.programs->front().id);
    // The snapshot sets no answer text. The model derives it from the variable Ans, here 7, which
    // is shown as "7".
    EXPECT_EQ(model.answer(), "7");
    // Caches rebuilt from the cells: every cell has plots, only timed cells a duration.
    EXPECT_EQ(model.cellPlots().at(snap.cells[0].id), (std::vector<Bytes>{Bytes{1, 2, 3}}));
    // The second cell still has an entry, with an empty list. With no entry at all, at() would
    // throw.
    EXPECT_TRUE(model.cellPlots().at(snap.cells[1].id).empty());
    EXPECT_EQ(model.cellDurations().size(), 1u);
    EXPECT_EQ(model.cellDurations().at(snap.cells[0].id), 0.5);
}

TEST(ModelStart, LoadedGapsGetTheirDefaults)
{
    // Each case damages or trims one field of a good snapshot with change, then check looks at the
    // model loaded from it. An ASSERT inside check returns from that lambda only, so the later
    // cases still run.
    struct Case {
        const char* name;
        std::function<void(WorkspaceSnapshot&)> change;
        std::function<void(const AppModel&)> check;
    };
    const Case cases[] = {
        {"empty cell list gives a welcome cell",
         [](WorkspaceSnapshot& s) { s.cells.clear(); },
         [](const AppModel& m) {
             ASSERT_EQ(m.cells().size(), 1u);
             EXPECT_EQ(m.cells()[0].source, AppModel::welcomeSource());
             EXPECT_EQ(m.selectedCell(), m.cells()[0].id);
         }},
        {"no programs field gives the examples",
         [](WorkspaceSnapshot& s) { s.programs.reset(); },
         [](const AppModel& m) {
             // A workspace with no program list at all is filled with the three examples, as for a
             // new model.
             ASSERT_EQ(m.programs().size(), 3u);
             EXPECT_EQ(m.programs()[1].name, "FIB");
             EXPECT_EQ(m.selectedProgram(), m.programs()[0].id);
         }},
        {"an empty library stays empty",
         [](WorkspaceSnapshot& s) { s.programs = std::vector<TIBasicProgram>{}; },
         [](const AppModel& m) {
             // A list that is present but empty is kept. Refilling it would bring the examples
             // back for a user who had deleted them, and with no program there is nothing to
             // select.
             EXPECT_TRUE(m.programs().empty());
             EXPECT_EQ(m.selectedProgram(), std::nullopt);
         }},
        {"no Ans shows 0 and adds none",
         [](WorkspaceSnapshot& s) { s.variables = {{"A", 1}}; },
         [](const AppModel& m) {
             EXPECT_EQ(m.answer(), "0");
             // The shown 0 is only a fallback for the display. Loading must not write an Ans
             // variable into the user's table.
             EXPECT_EQ(m.variables(), (VariableTable{{"A", 1}}));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, so no file written by an earlier case can be loaded by a
        // later one.
        TempFolder folder;
        WorkspaceSnapshot snap = savedSnapshot();
        c.change(snap);
        WorkspaceStore::save(snap, folder.workspace());
        AppModel model(true, folder.path());
        c.check(model);
    }
}

TEST(ModelStart, AnUnreadableFileIsCopiedAsideAndReplacedOnTheNextSave)
{
    TempFolder folder;
    // The text is not valid JSON, so loading fails although the file itself can be read and
    // copied.
    writeFile(folder.workspace(), "{ not json");
    AppModel model(true, folder.path());

    std::vector<std::filesystem::path> copies;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path() / "KX57"))
        if (entry.path().filename() != "workspace.json")
            copies.push_back(entry.path());
    // Exactly one other file may lie beside the workspace, which also rules out a temporary file
    // left by the copying. The assertion must come before copies[0] is used.
    ASSERT_EQ(copies.size(), 1u);
    std::string name = copies[0].filename().string();
    // The prefix has 21 characters, a UUID in text form 36 and ".json" 5, so the name has 62 in
    // all. The substr(21, 36) below relies on these lengths.
    ASSERT_EQ(name.size(), std::string("workspace-unreadable-").size() + 36 + 5);
    EXPECT_TRUE(name.starts_with("workspace-unreadable-"));
    EXPECT_TRUE(name.ends_with(".json"));
    auto id = Uuid::parse(name.substr(21, 36));
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(id->string(), name.substr(21, 36)); // upper case
    EXPECT_EQ(readFile(copies[0]), "{ not json");
    // Opening the model leaves the bad file in place. It is replaced only by the save further
    // down, when the copy already exists.
    EXPECT_EQ(readFile(folder.workspace()), "{ not json");
    EXPECT_EQ(model.notice(), "The saved workspace could not be read. A fresh workspace is open. The original was "
                              "preserved at " + copies[0].string() + ".");
    EXPECT_EQ(model.programs().size(), 3u);
    EXPECT_EQ(model.cells().size(), 1u);

    model.save();
    EXPECT_TRUE(model.savedAt().has_value());
    // The save must have written a complete workspace over the bad text, because load would throw
    // otherwise.
    EXPECT_NO_THROW(WorkspaceStore::load(folder.workspace()));
}

// If the original cannot be preserved, the model must not write at all, since a save would destroy
// the only copy of the user's data.
TEST(ModelStart, WhenTheCopyFailsSavingIsBlocked)
{
    TempFolder folder;
    // A folder where the file should be: it does not load, and it cannot be copied.
    std::filesystem::create_directories(folder.workspace());
    AppModel model(true, folder.path());
    EXPECT_TRUE(model.persistenceBlocked());
    EXPECT_EQ(model.notice(),
              "The saved workspace could not be read. Automatic saving is disabled to preserve your original file.");
    // Evaluating with an empty expression, evaluating with a real one and saving explicitly are
    // all tried, because each of them is a way in which a write could be started.
    model.evaluate();
    model.insert("1");
    model.evaluate();
    model.save();
    EXPECT_EQ(model.savedAt(), std::nullopt);
    // The folder still stands where the file belongs, so no save has replaced it.
    EXPECT_TRUE(std::filesystem::is_directory(folder.workspace()));
}

TEST(ModelStart, ACopyCutShortByAFullDiskLeavesNothingBehind)
{
    TempFolder folder;
    // The file has 10 + 100,000 = 100,010 bytes, far above the 4096-byte limit set below, so the
    // copy is certain to fail after it has begun.
    writeFile(folder.workspace(), "{ not json" + std::string(100'000, ' '));
    // A file-size limit fails the copy midway, as a full disk does.
    struct sigaction ignore {}, before {};
    // By default SIGXFSZ ends the process when a write passes the file-size limit. Ignored, it
    // lets the write fail with an error that the model can handle.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &before);
    rlimit limit{}, saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // Only the soft limit is lowered. The hard limit keeps its old value, so the process may raise
    // the soft one again without special rights.
    limit = saved;
    limit.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // The optional lets the model be built while the limit holds and still exist afterwards. The
    // limit applies to the whole process, so it is lifted before any check runs and the test's own
    // output is not cut short.
    std::optional<AppModel> model;
    model.emplace(true, folder.path());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &before, nullptr);

    EXPECT_TRUE(model->persistenceBlocked());
    EXPECT_EQ(model->notice(),
              "The saved workspace could not be read. Automatic saving is disabled to preserve your original file.");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path() / "KX57"))
        names.push_back(entry.path().filename().string());
    // The partial copy has been removed. Left there, it could be taken for a complete copy of the
    // user's work.
    EXPECT_EQ(names, std::vector<std::string>{"workspace.json"});
    EXPECT_EQ(readFile(folder.workspace()).size(), 100'010u);
}

TEST(ModelStart, RemovesWhatKilledSavesLeftAndSavesPrivately)
{
    // The test has two halves: a first save creates the file with private permissions, then a
    // second model starts beside leftovers and saves over a file whose permissions were changed.
    TempFolder folder;
    AppModel first(true, folder.path());
    first.setExpression("1+1");
    first.save();
    struct stat info {};
    ASSERT_EQ(::stat(folder.workspace().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "a new workspace is for its owner only";

    // Temporary files are expected in the same folder as the workspace file, so both names are
    // placed there.
    const auto beside = [&](const std::string& name) { return folder.workspace().parent_path() / name; };
    // The two names differ only in their ending. The first has the exact form of a temporary save
    // file, the workspace name with a UUID and ".tmp", and is removed at start. The second goes on
    // after ".tmp", so it is not the model's to delete.
    const std::string stale = ".workspace.json." + Uuid::random().string() + ".tmp";
    const std::string other = ".workspace.json." + Uuid::random().string() + ".tmp.keep";
    writeFile(beside(stale), "{ half a save");
    writeFile(beside(other), "mine");
    // The mode is set to 0640, which differs from the 0600 of a new file. A save that just created
    // a new file in its place would show up as 0600.
    ASSERT_EQ(::chmod(folder.workspace().c_str(), 0640), 0);
    AppModel restarted(true, folder.path());
    // The half-written temporary file must not be taken for the workspace: the expression comes
    // from the last complete save.
    EXPECT_EQ(restarted.expression(), "1+1");
    EXPECT_FALSE(std::filesystem::exists(beside(stale)));
    EXPECT_EQ(readFile(beside(other)), "mine");
    restarted.save();
    ASSERT_EQ(::stat(folder.workspace().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u) << "a save keeps the file's permissions";
}

TEST(ModelSignals, EveryAssignmentAnnouncesAfterStoring)
{
    AppModel model(false);
    QSignalSpy changed(&model, &AppModel::changed);
    QSignalSpy studio(&model, &AppModel::studioVisibleChanged);
    bool sawNewValue = false;
    // The listener reads the model while the signal is being sent. It sees "9" only if the value
    // was stored first, and a view that redraws in its handler depends on that order.
    QObject::connect(&model, &AppModel::changed, [&] { sawNewValue = model.statX() == "9"; });
    model.setStatX("9");
    EXPECT_TRUE(sawNewValue);
    EXPECT_EQ(changed.count(), 1);

    // Equal values are announced too, and studioVisible has its own signal.
    model.setStudioVisible(true);
    // The second call sets the value that is already there. With setStatX before it, that makes 1
    // + 2 = 3 changes, of which two also sent the studio signal.
    model.setStudioVisible(true);
    EXPECT_EQ(studio.count(), 2);
    EXPECT_EQ(changed.count(), 3);
    model.setStatY("x");
    EXPECT_EQ(studio.count(), 2);
}

// A saving model whose programs run slice by slice on demand and whose one
// cell run answers "hi" with Q = 4.
struct ModelWithFakeRunners {
    // The folder is declared before the model, because members are built in this order and the
    // model's initializer needs the path. On destruction the model goes first, while its folder
    // still exists.
    TempFolder folder;
    AppModel model{true, folder.path()};
    std::shared_ptr<ManualScheduler::State> slices = std::make_shared<ManualScheduler::State>();

    ModelWithFakeRunners()
    {
        // The model owns the scheduler, but the state is shared, so a test can take the waiting
        // slice from slices and run it when it chooses.
        model.setBasicScheduler(std::make_unique<ManualScheduler>(slices));
        auto cells = std::make_shared<FakeRunner::State>();
        // Just one outcome is queued, so a test that uses this fixture can run one cell.
        cells->outcomes.push_back(CellRunOutcome{resultWith("hi", {{"Q", 4}}), {}});
        model.setCellRunner(std::make_unique<FakeRunner>(cells));
    }
};

// One operation that stores many fields reaches the views once, when all are
// stored; the own signals of what it stored follow that one change.
TEST(ModelSignals, EachOperationIsOneChangeFollowedByItsOwnSignals)
{
    ModelWithFakeRunners fixture;
    AppModel& model = fixture.model;
    auto& slices = fixture.slices;

    // Each listener adds its name to one list, so the list shows the order across different
    // signals, which separate counters could not.
    std::vector<std::string> heard;
    std::vector<std::string> seenAtChange;
    QObject::connect(&model, &AppModel::changed, [&](ChangeSet changes) {
        heard.push_back("changed");
        // Expression, answer and history size are read at the moment of the change. After 1+1 and
        // ENTER this gives "|2|1": the expression is cleared, the answer is 2 and there is one
        // history entry. A change sent too early would show a mixture.
        seenAtChange.push_back(model.expression() + "|" + model.answer() + "|" + std::to_string(model.history().size()));
        // The window and the program's status are told within the change, by its parts.
        if (changes.has(Part::graph))
            heard.push_back("window");
        if (changes.has(Part::runner))
            heard.push_back("basicStatus");
    });
    QObject::connect(&model, &AppModel::studioVisibleChanged, [&] { heard.push_back("studioVisible"); });
    QObject::connect(&model, &AppModel::selectedCellChanged, [&] { heard.push_back("selectedCell"); });

    // The id is kept now, because a later case adds a cell and the run should still use the first
    // one.
    const Uuid cell = model.cells().front().id;
    struct Case {
        const char* name;
        std::function<void()> operation;
        std::vector<std::string> expected;
    };
    // The cases share one model and build on each other: the result needs the cell that was run
    // before it, and the slice and ON need the running program. The case that runs a program holds
    // two operations, so two changes are expected: creating SPIN gives the first pair of signals,
    // running it the other three. The call to runProgram names no program, so it relies on
    // createProgram having selected SPIN.
    const std::vector<Case> cases{
        {"ENTER", [&] { pressAll(model, {"ENTER"}); }, {"changed"}},
        {"ZOOM", [&] { pressAll(model, {"ZOOM"}); }, {"changed", "window"}},
        {"add a cell", [&] { model.addCell(); }, {"changed", "selectedCell"}},
        {"run a cell", [&] { model.runCell(cell); }, {"changed"}},
        {"its result", [&] { ASSERT_TRUE(waitFor([&] { return !model.runningCell(); })); }, {"changed"}},
        {"run a program", [&] { model.createProgram("SPIN", "While 1\nEnd"); model.runProgram(); },
         {"changed", "studioVisible", "changed", "basicStatus", "studioVisible"}},
        {"a slice", [&] { auto slice = slices->slice; slice(); }, {"changed", "basicStatus"}},
        {"stop it", [&] { pressAll(model, {"ON"}); }, {"changed", "basicStatus"}},
    };

    // The keys are typed before the loop so that ENTER has something to evaluate. What they
    // announce is cleared at the start of the first case.
    pressAll(model, {"1", "+", "1"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        seenAtChange.clear();
        c.operation();
        EXPECT_EQ(heard, c.expected);
        if (std::string(c.name) == "ENTER") {
            EXPECT_EQ(seenAtChange, (std::vector<std::string>{"|2|1"})) << "announced once everything is stored";
        }
    }
    // The runner's variable Q has reached the calculator's own table, so a cell's result is more
    // than its output text.
    EXPECT_EQ(model.variables().at("Q"), 4);
    EXPECT_EQ(model.cells().front().output, "hi");
    EXPECT_EQ(model.basicStatus().kind(), TIBasicStatus::Kind::stopped);
}

// The parts a change names, for failure messages.
std::string partNames(ChangeSet changes)
{
    // The test below compares these texts and not the sets, so a part missing from this table
    // would drop out of both sides and a wrong change would pass. A new Part has to be added here
    // too.
    static const std::pair<Part, const char*> names[] = {{Part::calculator, "calculator"}, {Part::graph, "graph"},
                                                         {Part::notebook, "notebook"},     {Part::library, "library"},
                                                         {Part::runner, "runner"},         {Part::window, "window"}};
    // The names follow the order of the table, so equal sets always give equal text.
    std::string text;
    for (const auto& [part, name] : names)
        if (changes.has(part))
            text += std::string(text.empty() ? "" : " ") + name;
    return "{" + text + "}";
}

// However many parts one operation touches, and however deep its batches
// nest, the views hear of it once, told every part it changed and no other.
TEST(ModelSignals, AnOperationOverSeveralPartsIsOneChangeNamingEachOfThem)
{
    ModelWithFakeRunners fixture;
    AppModel& model = fixture.model;
    // The sets are stored whole: their number shows how often the views were told, their content
    // what they were told.
    std::vector<ChangeSet> heard;
    QObject::connect(&model, &AppModel::changed, [&](ChangeSet changes) { heard.push_back(changes); });

    using P = Part;
    struct Case {
        const char* name;
        std::function<void()> operation;
        ChangeSet expected;
    };
    // The cases run in this order on one model. The result case waits for the cell started just
    // before it, and the last case runs the program whose source was replaced two lines above it.
    // The function text of 5000 bytes is over the limit of 4096 and is there to be refused.
    const std::vector<Case> cases{
        // The time of the save shows in the window.
        {"ENTER", [&] { pressAll(model, {"ENTER"}); }, {P::calculator, P::window}},
        {"ZOOM", [&] { pressAll(model, {"ZOOM"}); }, {P::calculator, P::graph, P::window}},
        {"the matrix example", [&] { pressAll(model, {"MATRX"}); }, {P::calculator, P::notebook, P::window}},
        {"run a cell", [&] { model.runCell(model.cells().front().id); }, {P::notebook}},
        {"its result", [&] { ASSERT_TRUE(waitFor([&] { return !model.runningCell(); })); },
         {P::notebook, P::calculator, P::window}},
        // A refusal names the refused part beside the notice.
        {"a function too long", [&] { model.setFunctionExpression(model.functions()[0].id, std::string(5000, '1')); },
         {P::graph, P::window}},
        {"a data list", [&] { model.setStatX("3"); }, {P::window}},
        {"a program's source", [&] { model.updateProgramSource(model.programs()[0].id, "Disp 1"); }, {P::library}},
        {"run a program", [&] { model.runProgram(model.programs()[0].id); },
         {P::calculator, P::library, P::runner, P::window}},
    };
    pressAll(model, {"1", "+", "1"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        c.operation();
        // This has to stop the test, because the next line reads heard[0], which does not exist
        // when nothing was announced.
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(partNames(heard[0]), partNames(c.expected));
    }
}

// A file panel runs its own event loop: what happens meanwhile (a program's
// slices, a cell's result) reaches the views at once, not when the panel closes.
TEST(ModelSignals, NothingIsHeldBackWhileAFilePanelIsOpen)
{
    AppModel model(false);
    auto owned = std::make_unique<ScriptedPanels>();
    // The model takes ownership of the panels below. The plain pointer stays usable for queuing
    // answers as long as the model keeps them.
    ScriptedPanels* panels = owned.get();
    model.setFilePanels(std::move(owned));
    int changes = 0;
    QObject::connect(&model, &AppModel::changed, [&] { ++changes; });

    const std::vector<std::pair<const char*, std::function<void()>>> panelOperations{
        {"import a notebook", [&] { model.importNotebook(); }},
        {"export the notebook", [&] { model.exportNotebook(); }},
        {"import a program", [&] { model.importProgram(); }},
        {"export a program", [&] { model.exportProgram(); }},
    };
    for (const auto& [name, operation] : panelOperations) {
        SCOPED_TRACE(name);
        // The -1 stands for a callback that never ran, so an operation that opens no panel fails
        // the check and cannot pass unnoticed.
        int heardMeanwhile = -1;
        // The callback plays the part of whatever happens while the panel is open. Its setStatX
        // must raise the count at once. If the operation kept a batch open around the panel, the
        // difference read here would be 0.
        panels->answers.push_back({std::nullopt, [&] {
                                       const int before = changes;
                                       model.setStatX("7");
                                       heardMeanwhile = changes - before;
                                   }});
        operation();
        EXPECT_EQ(heardMeanwhile, 1);
    }
}

TEST(ModelEdits, GraphFunctionsStayWithinWhatTheWorkspaceStores)
{
    TempFolder folder;
    AppModel model(true, folder.path());
    Uuid first = model.functions()[0].id;
    model.setFunctionExpression(first, "cos(X)");
    model.setFunctionEnabled(first, false);
    // 99 is the highest colour index accepted. The attempts with 100 and -1 further down must
    // leave it unchanged.
    model.setFunctionColorIndex(first, 99);
    EXPECT_EQ(model.functions()[0], (GraphFunction{first, "cos(X)", false, 99}));

    // 4097 bytes is one more than the limit. The text is refused whole and not cut to fit, so
    // "cos(X)" stays.
    model.setFunctionExpression(first, std::string(4097, '1'));
    EXPECT_EQ(model.notice(), "A function can hold at most 4096 bytes.");
    model.setFunctionColorIndex(first, 100);
    model.setFunctionColorIndex(first, -1);
    EXPECT_EQ(model.functions()[0], (GraphFunction{first, "cos(X)", false, 99}));

    // Fills the list from the two default functions up to the limit. The loop ends only if
    // addFunction accepts each one up to the hundredth.
    while (model.functions().size() < 100)
        model.addFunction(GraphFunction{Uuid::random(), "X", true, 2});
    // The earlier notice is cleared so that the next one can only come from the refused function
    // number 101.
    model.dismissNotice();
    model.addFunction(GraphFunction{Uuid::random(), "X", true, 2});
    EXPECT_EQ(model.functions().size(), 100u);
    EXPECT_EQ(model.notice(), "The graph holds at most 100 functions.");
    model.removeFunction(first);
    EXPECT_EQ(model.functions().size(), 99u);

    model.dismissNotice();
    // The limits on editing and on storing have to agree: what the model accepted must also be
    // accepted by the save, which would otherwise leave a notice.
    model.save();
    EXPECT_EQ(model.notice(), std::nullopt);
}

TEST(ModelEdits, WholeListsTheStoresWouldRefuseAreRefused)
{
    AppModel model(false);
    auto programs = model.programs();
    // The name is in lower case, which breaks the naming rule, so the old library has to survive
    // untouched.
    model.setPrograms({TIBasicProgram{Uuid::random(), "bad", ""}});
    EXPECT_EQ(model.programs(), programs);
    EXPECT_EQ(model.notice(),
              "ERR:DOMAIN \xE2\x80\x94 Program names use 1\xE2\x80\x93" "8 uppercase letters or digits and start with a letter.");

    Uuid id = Uuid::random();
    // Both cells carry the same id. Plots and durations are looked up by cell id, so the pair
    // could not be told apart, and the whole list is refused.
    model.setCells({NotebookCell{id, "a", "", {}, 1.5}, NotebookCell{id, "b", "", {}, std::nullopt}});
    EXPECT_EQ(model.notice(), "ERR:DOMAIN \xE2\x80\x94 Notebook exceeds supported limits or contains duplicate cells.");
    EXPECT_EQ(model.cells().size(), 1u);
    model.setCells({NotebookCell{id, "a", "", {}, 1.5}});
    EXPECT_EQ(model.cells()[0].id, id);
    // Setting cells directly must refresh the lookup of durations too, not just the list.
    EXPECT_EQ(model.cellDurations().at(id), 1.5);
    model.setCells({});
    ASSERT_EQ(model.cells().size(), 1u); // never empty

    model.setBasicInput(std::string(4097, 'x'));
    EXPECT_EQ(model.basicInput(), "");
}

TEST(ModelEdits, TheWindowStaysValidAndAnnouncesItself)
{
    AppModel model(false);
    int windows = 0;
    // Adding the bool counts the changes that name the graph and ignores the others.
    QObject::connect(&model, &AppModel::changed, [&](ChangeSet changes) { windows += changes.has(Part::graph); });
    // In the first window a lower bound equals its upper bound, which leaves no width to draw in,
    // and the second has a bound that is not a number. Neither may be stored or announced as a
    // graph change.
    model.setWindow(GraphWindow{1, 1, -1, 1});
    model.setWindow(GraphWindow{0, std::nan(""), -1, 1});
    EXPECT_EQ(model.window(), (GraphWindow{-10, 10, -10, 10}));
    EXPECT_EQ(windows, 0);
    model.setWindow(GraphWindow{0, 1, 0, 1});
    // The zoom goes through the same announcement as a directly set window, which makes two.
    model.zoom(2);
    EXPECT_EQ(windows, 2);
}


TEST(ModelEdits, VariablesAndSelectionSetDirectly)
{
    AppModel model(false);
    model.setVariables({{"A", 123}, {"Ans", 2}});
    EXPECT_EQ(model.variables(), (VariableTable{{"A", 123}, {"Ans", 2}}));
    // A table is taken whole or not at all. The name "sin" is refused, and the valid A = 1 beside
    // it is dropped too, so A remains 123. The next call does the same for a value that is not a
    // number.
    model.setVariables({{"A", 1}, {"sin", 2}});
    model.setVariables({{"B", std::nan("")}});
    EXPECT_EQ(model.variables(), (VariableTable{{"A", 123}, {"Ans", 2}}));

    int selections = 0;
    QObject::connect(&model, &AppModel::selectedCellChanged, [&] { ++selections; });
    const Uuid id = Uuid::random();
    // The id is freshly made and belongs to no cell. The setter stores it without looking it up,
    // so callers have to pass an id that exists.
    model.setSelectedCell(id);
    EXPECT_EQ(model.selectedCell(), id);
    EXPECT_EQ(selections, 1);
}

} // namespace
} // namespace kx57
