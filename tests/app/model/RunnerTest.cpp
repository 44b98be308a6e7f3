/*
 * Runs TI-BASIC programs inside the application model and checks how their state, input and errors
 * reach the calculator. The fixture replaces the scheduler with a manual one that holds the next
 * slice until the test runs it, so a test can look at the model between slices. A run goes from
 * running to waiting, paused, stopped or finished, and the key, arrow and insert calls act
 * differently in each state. Several tests compare the save time before and after a step, because
 * a run should save when it ends and not while it is going. The last test uses the model's own
 * scheduler and a real event loop.
 */
#include "ModelTestSupport.h"

#include "core/engine/NumberFormatter57.h"

namespace kx57 {
namespace {

using namespace kx57::testing;

// This is the title of the negation key, a minus sign (U+2212) in parentheses. The bare minus sign
// is the title of another key with another code.
const std::string negate = "(\xE2\x88\x92)";

// The folder comes before the model, whose initializer needs its path. The state in slices is
// shared with the scheduler the model owns, which is how the tests reach the waiting slice.
struct Runner : ::testing::Test {
    TempFolder folder;
    AppModel model{true, folder.path()};
    std::shared_ptr<ManualScheduler::State> slices = std::make_shared<ManualScheduler::State>();

    // The scheduler must be replaced before a program starts, or the first slice would go to the
    // default one.
    void SetUp() override { model.setBasicScheduler(std::make_unique<ManualScheduler>(slices)); }

    // Runs the waiting slices until none is scheduled (or the limit is hit).
    int step(int limit = 10000)
    {
        int count = 0;
        while (slices->slice && count < limit) {
            // The slice is copied out and the slot cleared before the call, because the running
            // slice may put its successor there. Clearing afterwards would throw that successor
            // away and end the run early.
            auto slice = slices->slice;
            slices->slice = nullptr;
            slice();
            ++count;
        }
        // The limit lets a test advance an endless program by a few slices. The count tells how
        // many were run.
        return count;
    }
    Uuid program(const std::string& name, const std::string& source)
    {
        // A new program is added at the end, so back() is the one just created. If the name were
        // refused, back() would be an older program, so callers must use valid names.
        model.createProgram(name, source);
        return model.programs().back().id;
    }
    void run(const std::string& name, const std::string& source)
    {
        model.runProgram(program(name, source));
    }
    TIBasicStatus::Kind kind() const { return model.basicStatus().kind(); }
};

TEST_F(Runner, ABuiltInProgramFromTheProgramListWithItsInputsTyped)
{
    pressAll(model, {"PRGM"});
    EXPECT_EQ(model.page(), LCDPage::programs);
    pressAll(model, {"ENTER"}); // QUAD is selected
    EXPECT_EQ(model.page(), LCDPage::program);
    EXPECT_EQ(model.basicStatusLabel(), "Running");
    EXPECT_EQ(model.basicProgramName(), "QUAD");
    // The first slice is scheduled without delay. Later ones are spaced out, as the 450-pass loop
    // below shows.
    EXPECT_EQ(slices->delay, std::chrono::milliseconds(0));
    step();
    ASSERT_EQ(kind(), TIBasicStatus::Kind::waitingForInput);
    EXPECT_EQ(model.basicStatus().input().prompt, "A=?");
    EXPECT_EQ(model.basicStatusLabel(), "Waiting for input");
    EXPECT_TRUE(model.basicInputRow().has_value());

    for (const char* k : {"1", "ENTER"})
        model.press(Keys::key(k));
    // No step() was needed in between: ENTER took the program straight to its next prompt.
    EXPECT_EQ(model.basicStatus().input().prompt, "B=?");
    // The answers are A = 1, B = -3 and C = 2. For x^2 - 3x + 2 = 0 the roots are (3 + 1) / 2 = 2
    // and (3 - 1) / 2 = 1, which are the X and Y checked below.
    for (const char* k : {negate.c_str(), "3", "ENTER", "2", "ENTER"})
        model.press(Keys::key(k));
    step();
    EXPECT_EQ(kind(), TIBasicStatus::Kind::finished);
    EXPECT_EQ(model.basicStatusLabel(), "Done");
    EXPECT_EQ(model.variables().at("X"), 2.0);
    EXPECT_EQ(model.variables().at("Y"), 1.0);
    EXPECT_EQ(model.answer(), NumberFormatter57::string(model.variables().at("Ans")));
    EXPECT_NE(model.basicOutput().find("ROOTS"), std::string::npos);

    // The calculator sees the program's variables.
    pressAll(model, {"CLEAR", "ALPHA", "STO\xE2\x86\x92", "+", "ALPHA", "1", "ENTER"});
    // ALPHA turns the STO key into X and the 1 key into Y, so the keys spell X+Y, and 2 + 1 = 3.
    EXPECT_EQ(model.answer(), "3");
}

TEST_F(Runner, SavesOnceWhenTheRunLeavesRunningNeverPerSlice)
{
    // With 450 passes the loop needs more than two slices, so there are moments between slices at
    // which a save would be noticed.
    Uuid id = program("LOOP", "For(I,1,450)\nEnd\n5\xE2\x86\x92" "A");
    auto before = model.savedAt();
    model.runProgram(id);
    int count = 0;
    // The loop is written out instead of calling step(), because the save time and the delay have
    // to be checked after each slice.
    while (slices->slice) {
        auto slice = slices->slice;
        slices->slice = nullptr;
        slice();
        ++count;
        if (kind() == TIBasicStatus::Kind::running) {
            EXPECT_EQ(model.savedAt(), before);
            // Later slices are 16 milliseconds apart, which leaves the event loop time to handle
            // keys and redraw.
            EXPECT_EQ(slices->delay, std::chrono::milliseconds(16));
        }
    }
    EXPECT_GT(count, 2);
    EXPECT_EQ(kind(), TIBasicStatus::Kind::finished);
    EXPECT_NE(model.savedAt(), before);
    EXPECT_EQ(model.variables().at("A"), 5.0);
    EXPECT_EQ(model.basicSteps(), model.basicMachine()->steps());
}

TEST_F(Runner, AProgramThatCannotBeBuiltStopsAtOnceUnsaved)
{
    Uuid id = program("BAD", "Disp 1\nEnd");
    auto saved = model.savedAt();
    // The studio is hidden first, so finding it visible afterwards shows that the failed run
    // opened it, where the error can be seen.
    model.setStudioVisible(false);
    model.runProgram(id);
    EXPECT_EQ(model.page(), LCDPage::program);
    EXPECT_TRUE(model.studioVisible());
    EXPECT_EQ(model.basicScreen(), std::vector<std::string>(8));
    EXPECT_EQ(kind(), TIBasicStatus::Kind::stopped);
    EXPECT_EQ(model.basicStatusLabel(), "Program error");
    ASSERT_TRUE(model.basicError().has_value());
    EXPECT_TRUE(model.basicError()->starts_with("BAD, line 2: ")) << *model.basicError();
    EXPECT_FALSE(model.basicMachine().has_value());
    // No machine was built, so no slice may be waiting either.
    EXPECT_FALSE(slices->slice);
    EXPECT_EQ(model.savedAt(), saved);
}

TEST_F(Runner, TheMachineStateFlowsIntoTheCalculator)
{
    // Q is created in the calculator first, so the program's DelVar has a variable from outside to
    // remove.
    model.setExpression("9\xE2\x86\x92" "Q");
    model.evaluate();
    run("DEG", "Degree\n7\xE2\x86\x92" "A\nDelVar Q");
    step();
    EXPECT_EQ(model.basicStatusLabel(), "Done");
    EXPECT_EQ(model.angleMode(), AngleMode::degrees);
    EXPECT_EQ(model.variables().at("A"), 7.0);
    // A deletion has to carry over as well. Merely copying the program's variables into the
    // calculator's table would leave Q in place.
    EXPECT_EQ(model.variables().count("Q"), 0u);
    EXPECT_EQ(model.answer(), NumberFormatter57::string(model.variables().at("Ans")));
}

TEST_F(Runner, ARunTimeErrorStopsAndSaves)
{
    run("DIV", "Disp 1\n5\xE2\x86\x92" "B\n1/0\xE2\x86\x92" "A");
    // The time is taken after the start but before the first slice, so only the failing run itself
    // can change it.
    auto saved = model.savedAt();
    step();
    EXPECT_EQ(kind(), TIBasicStatus::Kind::stopped);
    // The text joins the program's name, the line number counted from 1 and the calculator's own
    // error message.
    EXPECT_EQ(model.basicError(), "DIV, line 3: ERR:DIVIDE BY 0");
    EXPECT_EQ(model.basicStatusLabel(), "Program error");
    EXPECT_NE(model.savedAt(), saved);
}

TEST_F(Runner, StopWhenIdleOnlyRenewsTheRunIdentity)
{
    run("A", "1\xE2\x86\x92" "A");
    step();
    // The calculator sets A to 5 after the program left it at 1. A stop that copied the finished
    // machine's variables once more would undo this.
    model.setExpression("5\xE2\x86\x92" "A");
    model.evaluate();
    auto saved = model.savedAt();
    Uuid runID = model.basicRunID();
    model.stopProgram();
    // Even an idle stop gives the run a new identity, so anything still holding the old one no
    // longer matches.
    EXPECT_NE(model.basicRunID(), runID);
    EXPECT_EQ(model.variables().at("A"), 5.0);
    EXPECT_EQ(model.savedAt(), saved);
    EXPECT_EQ(model.basicStatusLabel(), "Done");
}

TEST_F(Runner, OnBreaksAnEndlessLoopBetweenSlices)
{
    run("SPIN", "While 1\n1\xE2\x86\x92" "K\nEnd");
    // The program never ends, so only a few slices are run. Without a small limit, step() would go
    // on to its default of 10000.
    step(3);
    ASSERT_EQ(kind(), TIBasicStatus::Kind::running);
    ASSERT_TRUE(slices->slice);
    auto saved = model.savedAt();
    model.press(Keys::key("ON"));
    EXPECT_EQ(kind(), TIBasicStatus::Kind::stopped);
    EXPECT_EQ(model.basicStatusLabel(), "Stopped");
    // Stopping also removes the waiting slice.
    EXPECT_FALSE(slices->slice);
    EXPECT_NE(model.savedAt(), saved);
    // The ON key is used up by stopping the program and does not switch the calculator off.
    EXPECT_TRUE(model.poweredOn());
}

TEST_F(Runner, AnOutdatedSliceEndsByItself)
{
    run("SPIN", "While 1\nEnd");
    step(2);
    // The copy keeps the slice callable after stopProgram has dropped it from the scheduler. This
    // imitates a timer that fires too late.
    auto outdated = slices->slice;
    ASSERT_TRUE(outdated);
    model.stopProgram();
    Uuid second = program("TWO", "While 1\nEnd");
    model.runProgram(second);
    std::int64_t steps = model.basicSteps();
    auto saved = model.savedAt();
    // The old slice runs while TWO is active. It must not advance TWO, change its name or cause a
    // save.
    outdated();
    EXPECT_EQ(model.basicSteps(), steps);
    EXPECT_EQ(model.basicProgramName(), "TWO");
    EXPECT_EQ(model.savedAt(), saved);
    // TWO's own slice is still waiting and works, so the old one has not disturbed the schedule.
    step(1);
    EXPECT_GT(model.basicSteps(), steps);
    model.stopProgram();
}

TEST_F(Runner, RefusalsWhileSomethingElseRuns)
{
    // Pause holds this program in the middle of its run, with the assignment after it still to
    // come.
    Uuid pausing = program("PAUSE", "Pause \"HI\"\n1\xE2\x86\x92" "A");
    Uuid other = program("OTHER", "2\xE2\x86\x92" "A");
    model.runProgram(pausing);
    step();
    ASSERT_EQ(kind(), TIBasicStatus::Kind::paused);
    EXPECT_EQ(model.basicStatusLabel(), "Paused \xC2\xB7 press Enter");

    // Another program, the library and Python all wait for it.
    model.runProgram(other);
    EXPECT_EQ(model.basicProgramName(), "PAUSE");
    EXPECT_EQ(kind(), TIBasicStatus::Kind::paused);
    // The library is copied first and then four edits are tried with valid names. One comparison
    // afterwards shows that none of them got through while a program was active.
    auto library = model.programs();
    model.createProgram("NEWONE", "");
    model.renameProgram(other, "X");
    model.updateProgramSource(other, "3");
    model.deleteProgram(other);
    EXPECT_EQ(model.programs(), library);
    model.runCell(model.cells()[0].id);
    EXPECT_EQ(model.notice(), "Stop or finish the TI-BASIC program before running Python.");
    EXPECT_EQ(model.runningCell(), std::nullopt);
    model.openPrograms();
    // Opening the program list is refused too, so the paused program stays on the screen.
    EXPECT_EQ(model.page(), LCDPage::program);

    // Keys other than ENTER and ON do nothing while paused; ENTER continues.
    model.press(Keys::key("7"));
    model.arrow(Direction::up);
    model.insert("5");
    EXPECT_EQ(kind(), TIBasicStatus::Kind::paused);
    EXPECT_EQ(model.expression(), "");
    model.press(Keys::key("ENTER"));
    EXPECT_EQ(kind(), TIBasicStatus::Kind::running);
    step();
    // The result is 1 from PAUSE and not 2 from OTHER, so the refused start was not queued for
    // later.
    EXPECT_EQ(model.variables().at("A"), 1.0);
    model.resumeProgram(); // not paused: nothing
    EXPECT_EQ(kind(), TIBasicStatus::Kind::finished);
}

TEST_F(Runner, NoProgramWhileACellRuns)
{
    auto runner = std::make_shared<FakeRunner::State>();
    // With hold set, the cell's result is kept back and the cell counts as running for the rest of
    // the test.
    runner->hold = true;
    model.setCellRunner(std::make_unique<FakeRunner>(runner));
    model.runCell(model.cells()[0].id);
    // The page is set to home so that a refused run that still switched to the program page would
    // be noticed.
    model.setPage(LCDPage::home);
    model.runProgram(std::nullopt);
    EXPECT_EQ(model.notice(), "Stop or finish the Python cell before running TI-BASIC.");
    EXPECT_EQ(model.page(), LCDPage::home);
    EXPECT_EQ(kind(), TIBasicStatus::Kind::finished);
}

TEST_F(Runner, SelectionRules)
{
    Uuid fib = model.programs()[1].id;
    model.runProgram(fib);
    EXPECT_EQ(model.selectedProgram(), fib);
    model.stopProgram();
    // With nothing selected and no id given there is no program to run, and the call does nothing.
    // The unknown id further down is treated in the same way.
    model.setSelectedProgram(std::nullopt);
    model.setPage(LCDPage::home);
    model.runProgram(std::nullopt);
    EXPECT_EQ(model.page(), LCDPage::home);
    model.runProgram(Uuid::random());
    EXPECT_EQ(model.page(), LCDPage::home);
}

TEST_F(Runner, RunningProgramsReadKeysAsCodes)
{
    struct Case {
        const char* key; // nullptr: the arrow
        Direction arrow;
        double code;
    };
    // The modifier keys, ENTER and the arrows are included because they have their own meaning
    // outside a program. While one runs, they must arrive as plain codes.
    const Case cases[] = {{"7", {}, 72},
                          {"2nd", {}, 21},
                          {"ALPHA", {}, 31},
                          {"ENTER", {}, 105},
                          {"Y=", {}, 11},
                          {"STAT", {}, 33},
                          {nullptr, Direction::up, 25},
                          {nullptr, Direction::left, 24},
                          {nullptr, Direction::down, 34},
                          {nullptr, Direction::right, 26}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key ? c.key : rawValue(c.arrow).data());
        // The program loops until getKey gives something other than 0 and leaves that code in K.
        // The code is part of the name, so each case gets its own program, such as KEY72.
        run("KEY" + std::to_string(int(c.code)), "0\xE2\x86\x92K\nRepeat K\ngetKey\xE2\x86\x92K\nEnd");
        // A few slices bring the program into its loop before the key is pressed.
        step(3);
        ASSERT_EQ(kind(), TIBasicStatus::Kind::running);
        if (!c.key)
            model.arrow(c.arrow);
        else
            model.press(Keys::key(c.key));
        // The 2nd and ALPHA keys went to the program, so neither may stay armed for the next key.
        EXPECT_FALSE(model.second());
        EXPECT_FALSE(model.alpha());
        step();
        EXPECT_EQ(kind(), TIBasicStatus::Kind::finished);
        EXPECT_EQ(model.variables().at("K"), c.code);
    }
}

TEST_F(Runner, KeyCodeTable)
{
    // Titles beyond ASCII are written as UTF-8 bytes and must match the key table exactly. The
    // bare minus sign and the negation key differ only by the parentheses, yet have the codes 85
    // and 104.
    EXPECT_EQ(Keys::key("Y=").getKeyCode, 11);
    EXPECT_EQ(Keys::key("GRAPH").getKeyCode, 15);
    EXPECT_EQ(Keys::key("MODE").getKeyCode, 22);
    EXPECT_EQ(Keys::key("DEL").getKeyCode, 23);
    EXPECT_EQ(Keys::key("X,T,\xCE\xB8,n").getKeyCode, 32);
    EXPECT_EQ(Keys::key("MATH").getKeyCode, 41);
    EXPECT_EQ(Keys::key("CLEAR").getKeyCode, 45);
    EXPECT_EQ(Keys::key("\xC3\xB7").getKeyCode, 65);
    EXPECT_EQ(Keys::key("\xE2\x88\x92").getKeyCode, 85);
    EXPECT_EQ(Keys::key("STO\xE2\x86\x92").getKeyCode, 91);
    EXPECT_EQ(Keys::key("ON").getKeyCode, 101);
    EXPECT_EQ(Keys::key(negate).getKeyCode, 104);
    EXPECT_EQ(Keys::key("ENTER").getKeyCode, 105);
    EXPECT_EQ(Keys::find("enter"), nullptr); // a title outside the table names no key, so no code
}

// Choice 1 sets R to 1 and choice 2 sets it to 2. Without the Stop, choice 1 would run on into Lbl
// B and end with 2 as well.
const char* menuProgram = "Menu(\"PICK\",\"ONE\",A,\"TWO\",B)\nLbl A\n1\xE2\x86\x92R\nStop\nLbl B\n2\xE2\x86\x92R";

TEST_F(Runner, AMenuDigitSubmitsAtOnce)
{
    run("MENU", menuProgram);
    step();
    ASSERT_EQ(kind(), TIBasicStatus::Kind::waitingForInput);
    EXPECT_EQ(model.basicStatus().input().choices.size(), 2u);
    // A menu is answered by choosing, so no screen row is set aside for typed text.
    EXPECT_EQ(model.basicInputRow(), std::nullopt);
    // The digit names an existing item and is submitted without ENTER.
    model.press(Keys::key("2"));
    step();
    EXPECT_EQ(model.variables().at("R"), 2.0);
}

TEST_F(Runner, ARejectedMenuAnswerIsCorrectedByKeys)
{
    run("MENU", menuProgram);
    step();
    auto saved = model.savedAt();
    // There is no item 3, so the digit is not submitted but stays as text. ENTER then submits it
    // and the program rejects it.
    model.press(Keys::key("3"));
    EXPECT_EQ(model.basicInput(), "3");
    model.press(Keys::key("ENTER"));
    EXPECT_EQ(kind(), TIBasicStatus::Kind::waitingForInput);
    ASSERT_TRUE(model.basicError().has_value());
    EXPECT_NE(model.basicError()->find("Choose a menu item from 1 to 2."), std::string::npos);
    // The rejected text is kept so that it can be corrected, and the program goes on waiting.
    EXPECT_EQ(model.basicInput(), "3");
    EXPECT_EQ(model.savedAt(), saved);
    EXPECT_EQ(model.basicStatusLabel(), "Waiting for input");

    model.press(Keys::key("DEL"));
    // Editing the answer also clears the error, which belonged to the old text.
    EXPECT_EQ(model.basicError(), std::nullopt);
    EXPECT_EQ(model.basicInput(), "");
    model.arrow(Direction::down);
    // With no answer typed, the arrows count from the first item, so down leads to 2. Up twice
    // then gives 1 and stays there.
    EXPECT_EQ(model.basicInput(), "2");
    model.arrow(Direction::up);
    model.arrow(Direction::up);
    EXPECT_EQ(model.basicInput(), "1");
    model.press(Keys::key("ENTER"));
    EXPECT_EQ(model.savedAt(), saved) << "the answer alone changes nothing that is saved";
    EXPECT_EQ(model.basicInput(), "");
    step();
    EXPECT_EQ(model.variables().at("R"), 1.0);
    EXPECT_NE(model.savedAt(), saved);
}

TEST_F(Runner, MenuArrowsStayWithinTheChoices)
{
    run("MENU3", "Menu(\"M\",\"A\",A,\"B\",B,\"C\",C)\nLbl A\nLbl B\nLbl C");
    step();
    // Up from an empty answer selects the first item.
    model.arrow(Direction::up);
    EXPECT_EQ(model.basicInput(), "1");
    model.setBasicInput("");
    model.arrow(Direction::down);
    EXPECT_EQ(model.basicInput(), "2");
    model.setBasicInput("3");
    model.arrow(Direction::down);
    EXPECT_EQ(model.basicInput(), "3");
    // This is the smallest 64-bit integer. Subtracting 1 from it would overflow, so the value must
    // be brought into the range 1 to 3 without that step. The largest one, below, is the same case
    // for down.
    model.setBasicInput("-9223372036854775808");
    model.arrow(Direction::up);
    EXPECT_EQ(model.basicInput(), "1");
    model.setBasicInput("9223372036854775807");
    model.arrow(Direction::down);
    EXPECT_EQ(model.basicInput(), "3");
    model.arrow(Direction::left);
    // Left and right do not move through a menu.
    EXPECT_EQ(model.basicInput(), "3");
    model.stopProgram();
}

TEST_F(Runner, TypingAnAnswer)
{
    run("ASK", "Input \"NAME?\",Str1\nInput \"N?\",N");
    step();
    ASSERT_EQ(kind(), TIBasicStatus::Kind::waitingForInput);
    // ALPHA with 0 gives a space, ALPHA with + a quotation mark, and 2nd with SIN the text
    // "asin(". Each modifier lasts for one key.
    pressAll(model, {"ALPHA", "0", "ALPHA", "+", "2nd", "SIN"});
    EXPECT_EQ(model.basicInput(), " \"asin(");
    EXPECT_FALSE(model.second());
    EXPECT_FALSE(model.alpha());
    // Pressing 2nd again cancels it, while ALPHA after 2nd takes its place, so the two are not
    // armed together.
    pressAll(model, {"2nd", "2nd"});
    EXPECT_FALSE(model.second());
    pressAll(model, {"2nd", "ALPHA"});
    EXPECT_TRUE(model.alpha());
    EXPECT_FALSE(model.second());
    // MODE has no text to type here. It leaves the answer alone but still uses up the armed ALPHA.
    pressAll(model, {"MODE"});
    EXPECT_FALSE(model.alpha());
    EXPECT_EQ(model.basicInput(), " \"asin(");
    // Another tab is chosen first, to show that PRGM brings the studio back to the program without
    // leaving the program page.
    model.setStudioTab(StudioTab::graph);
    pressAll(model, {"PRGM"});
    EXPECT_EQ(model.studioTab(), StudioTab::basic);
    EXPECT_EQ(model.page(), LCDPage::program);
    pressAll(model, {"CLEAR"});
    EXPECT_EQ(model.basicInput(), "");
    pressAll(model, {"DEL"});
    EXPECT_EQ(model.basicInput(), "");

    // Inserted text goes to the answer, up to 4096 bytes.
    model.insert(std::string(4096, 'H'));
    EXPECT_EQ(model.basicInput().size(), 4096u);
    // The answer is exactly at the limit, so one more byte is refused and the text stays as it is.
    model.insert("I");
    EXPECT_EQ(model.basicInput().size(), 4096u);
    EXPECT_EQ(model.expression(), "");
    model.evaluate(); // submits the answer
    step();
    EXPECT_EQ(model.basicStatus().input().prompt, "N?");
    // The answer to a numeric Input is evaluated as an expression, so N becomes 42. Str1 above
    // took its answer as text.
    model.submitBasicInput("6*7");
    step();
    EXPECT_EQ(model.variables().at("N"), 42.0);
}

TEST_F(Runner, OnStopsAWaitingProgram)
{
    run("ASK", "Prompt A");
    step();
    model.press(Keys::key("ON"));
    EXPECT_EQ(kind(), TIBasicStatus::Kind::stopped);
    EXPECT_EQ(model.basicStatusLabel(), "Stopped");
    // The calculator has its keys back.
    model.press(Keys::key("7"));
    // The digit goes to the expression line, so the stopped program no longer captures the keys.
    EXPECT_EQ(model.expression(), "7");
}

TEST_F(Runner, TheTimerSchedulerDrivesARunThroughTheEventLoop)
{
    // This model is separate from the fixture's and is given no manual scheduler, so its slices
    // depend on the event loop that waitFor keeps running.
    AppModel live(false);
    live.createProgram("LOOP", "For(I,1,300)\nEnd\n3\xE2\x86\x92" "B");
    // No id is given, so the run uses the selected program, which is the one just created.
    live.runProgram(std::nullopt);
    // The wait is bounded, so a run that never ends fails the test instead of hanging it.
    ASSERT_TRUE(waitFor([&] { return !live.programActive(); }, 10000));
    EXPECT_EQ(live.variables().at("B"), 3.0);
    EXPECT_EQ(live.basicStatusLabel(), "Done");
}

} // namespace
} // namespace kx57
