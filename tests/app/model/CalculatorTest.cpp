/*
 * Drives the calculator model as a user would: entering lines, recalling history, pressing arrows,
 * zooming and evaluating graph functions. Each test gets a new model with a temporary folder, and
 * most send a line through setExpression and evaluate, then read the model's state back. Several
 * also check whether the action saved the workspace, either by the saved time or by loading the
 * file again. Limits are tested on both sides, so changing one in the model means changing the
 * numbers here.
 */
#include "ModelTestSupport.h"

#include "core/workspace/WorkspaceStore.h"

namespace kx57 {
namespace {

using namespace kx57::testing;

// The folder is declared before the model because members are built in order and the model needs
// the path. Destruction runs in reverse, so the folder outlives the model that writes to it.
struct Calculator : ::testing::Test {
    TempFolder folder;
    AppModel model{true, folder.path()};

    // Replaces the whole line instead of inserting into it, so nothing left by an earlier failure
    // mixes with the new text.
    void type(const std::string& line)
    {
        model.setExpression(line);
        model.evaluate();
    }
};

TEST_F(Calculator, EvaluatesRecordsAndSaves)
{
    // Starting away from home makes the return to the home page after evaluation visible.
    model.setPage(LCDPage::graph);
    type("2+3");
    EXPECT_EQ(model.answer(), "5");
    EXPECT_EQ(model.variables().at("Ans"), 5.0);
    ASSERT_EQ(model.history().size(), 1u);
    EXPECT_EQ(model.history()[0].expression, "2+3");
    EXPECT_EQ(model.history()[0].result, "5");
    EXPECT_EQ(model.expression(), "");
    EXPECT_EQ(model.page(), LCDPage::home);
    EXPECT_TRUE(model.savedAt().has_value());
    // Reads the file back, so the entry must have reached the disk and not just the model.
    EXPECT_EQ(WorkspaceStore::load(folder.workspace()).history.size(), 1u);
}

TEST_F(Calculator, StoreArrowStoresThroughTheVariableRules)
{
    // The arrow is three UTF-8 bytes. The literal is split before A because a hex escape takes in
    // every hex digit that follows, and A is one.
    type("5\xE2\x86\x92" "A");
    EXPECT_EQ(model.variables().at("A"), 5.0);
    EXPECT_EQ(model.variables().at("Ans"), 5.0);
    EXPECT_EQ(model.history().back().expression, "5\xE2\x86\x92" "A");

    // Spaces around the value and the name do not matter to storing, while history keeps the line
    // exactly as typed.
    type(" 2 \xE2\x86\x92 B ");
    EXPECT_EQ(model.variables().at("B"), 2.0);
    EXPECT_EQ(model.history().back().expression, " 2 \xE2\x86\x92 B ");
}

TEST_F(Calculator, FailuresShowTheirTextAndKeepTheLine)
{
    struct Case {
        const char* line;
        const char* error;
    };
    const Case cases[] = {
        {"1\xE2\x86\x92" "A\xE2\x86\x92" "B", "Use one store arrow: value \xE2\x86\x92 A"},
        {"3\xE2\x86\x92", "ERR:DOMAIN \xE2\x80\x94 Use a scalar name distinct from constants and functions."},
        {"4\xE2\x86\x92pi", "ERR:DOMAIN \xE2\x80\x94 Use a scalar name distinct from constants and functions."},
        {"1/0", "ERR:DIVIDE BY 0"},
        {"Q+1", "ERR:UNDEFINED \xE2\x80\x94 Q has no value."},
    };
    // One good line first gives the answer, Ans, history and saved time values that a failing line
    // could spoil. Each case then checks that all of them are unchanged.
    type("7");
    auto saved = model.savedAt();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        model.setPage(LCDPage::graph);
        type(c.line);
        EXPECT_EQ(model.error(), c.error);
        EXPECT_EQ(model.expression(), c.line);
        EXPECT_EQ(model.page(), LCDPage::home);
        EXPECT_EQ(model.answer(), "7");
        EXPECT_EQ(model.variables(), (VariableTable{{"Ans", 7}}));
        EXPECT_EQ(model.history().size(), 1u);
        EXPECT_EQ(model.savedAt(), saved);
    }
    // The next typed text clears the error.
    model.insert("1");
    EXPECT_EQ(model.error(), std::nullopt);
}

TEST_F(Calculator, BlankLineChangesNothing)
{
    // The last bytes are a Unicode em space, so blank means more than ASCII space and tab. The
    // line is left as it was, not cleared.
    type(" \t\xE2\x80\x83 ");
    EXPECT_TRUE(model.history().empty());
    EXPECT_EQ(model.expression(), " \t\xE2\x80\x83 ");
    EXPECT_EQ(model.savedAt(), std::nullopt);
}

TEST_F(Calculator, HistoryKeepsTheNewest200)
{
    // Hides the fixture's model with one that is given no folder. Of 201 lines the oldest is
    // dropped, which leaves 2 to 201.
    AppModel model(false);
    for (int i = 1; i <= 201; ++i) {
        model.setExpression(std::to_string(i));
        model.evaluate();
    }
    ASSERT_EQ(model.history().size(), 200u);
    EXPECT_EQ(model.history().front().expression, "2");
    EXPECT_EQ(model.history().back().expression, "201");
}

TEST_F(Calculator, InsertStartsOperatorLinesWithAns)
{
    struct Case {
        const char* before;
        const char* text;
        const char* after;
    };
    // Ans is put in front only when the line is empty. A lone minus gets none, since it can begin
    // a negative number, and "+1" stays as it is although "+" does not.
    const Case cases[] = {
        {"", "+", "Ans+"}, {"", "*", "Ans*"}, {"", "/", "Ans/"}, {"", "^2", "Ans^2"},
        {"", "-", "-"},    {"2", "+", "2+"},  {"", "+1", "+1"},
    };
    for (const auto& c : cases) {
        model.setExpression(c.before);
        model.setPage(LCDPage::math);
        model.insert(c.text);
        EXPECT_EQ(model.expression(), c.after) << c.before << " + " << c.text;
        EXPECT_EQ(model.page(), LCDPage::home);
    }
}

TEST_F(Calculator, InsertNeverTakesTheLinePastTheWorkspaceLimit)
{
    // The limit is 4096 bytes, not characters. After 4093 + 1 = 4094, the three-byte arrow would
    // make 4097 and is refused whole, never cut. Two more bytes then fit exactly, and the next one
    // is refused.
    model.setExpression(std::string(4093, '1'));
    model.insert("2");
    EXPECT_EQ(model.expression().size(), 4094u);
    model.insert("\xE2\x86\x92"); // three bytes: 4097
    EXPECT_EQ(model.expression().size(), 4094u);
    model.insert("34");
    EXPECT_EQ(model.expression().size(), 4096u);
    model.insert("5");
    EXPECT_EQ(model.expression().size(), 4096u);
    model.save();
    EXPECT_EQ(model.notice(), std::nullopt);

    // "Ans" counts too.
    model.setExpression("");
    // The added Ans makes 3 + 4094 = 4097 bytes, so the insert is refused and the line stays
    // empty, without a stray Ans.
    model.insert(std::string(4094, '^'));
    EXPECT_EQ(model.expression(), "");
    model.setExpression(std::string(4097, '1'));
    EXPECT_EQ(model.expression(), "");
}

TEST_F(Calculator, HistoryRecallWithArrows)
{
    type("1");
    type("2");
    type("3");
    model.setExpression("");
    // Up stops at the oldest entry and repeats it. Down past the newest gives an empty line and
    // stays there.
    const struct {
        Direction direction;
        const char* expression;
    } walk[] = {{Direction::up, "3"},   {Direction::up, "2"},   {Direction::up, "1"},   {Direction::up, "1"},
                {Direction::down, "2"}, {Direction::down, "3"}, {Direction::down, ""}, {Direction::down, ""}};
    for (const auto& step : walk) {
        model.arrow(step.direction);
        EXPECT_EQ(model.expression(), step.expression) << rawValue(step.direction);
    }
    // Typing after a recall appends to the recalled text and ends browsing.
    model.arrow(Direction::up);
    model.insert("0");
    EXPECT_EQ(model.expression(), "30");
    model.arrow(Direction::down);
    EXPECT_EQ(model.expression(), "30");
}

TEST_F(Calculator, RecallRefusesALineTheWorkspaceCouldNotStore)
{
    WorkspaceSnapshot snap = model.snapshot();
    // Saved directly through the store, since the model itself would not accept a line of 5000
    // bytes. The newest entry is the long one, so it is the first that recall meets.
    snap.history = {HistoryEntry("1", "1"), HistoryEntry(std::string(5000, '1'), "1")};
    WorkspaceStore::save(snap, folder.workspace());
    AppModel loaded(true, folder.path());
    loaded.arrow(Direction::up);
    EXPECT_EQ(loaded.expression(), "");
    // The second way to recall, by keys, must refuse the line as well, and the 2nd state is used
    // up even though nothing was recalled.
    loaded.press(Keys::key("2nd"));
    loaded.press(Keys::key("ENTER"));
    EXPECT_EQ(loaded.expression(), "");
    EXPECT_FALSE(loaded.second());
}

TEST_F(Calculator, TraceMovesAndClampsOnTheGraphPage)
{
    model.setPage(LCDPage::graph);
    model.arrow(Direction::right);
    EXPECT_EQ(model.traceX(), 0.2);
    EXPECT_TRUE(model.trace());
    // One step is 0.2, so 9.9 would go to 10.1 and is held at the window's edge, 10. Tracing moves
    // the marker without saving the workspace, as the last check shows.
    model.setTraceX(9.9);
    model.arrow(Direction::right);
    EXPECT_EQ(model.traceX(), 10.0);
    model.setTraceX(-9.9);
    model.arrow(Direction::left);
    EXPECT_EQ(model.traceX(), -10.0);
    model.arrow(Direction::down);
    EXPECT_EQ(model.traceFunction(), 1);
    model.arrow(Direction::down);
    EXPECT_EQ(model.traceFunction(), 1);
    model.arrow(Direction::up);
    model.arrow(Direction::up);
    EXPECT_EQ(model.traceFunction(), 0);
    EXPECT_EQ(model.savedAt(), std::nullopt);
}

TEST_F(Calculator, ArrowsOnTheModeAndProgramPages)
{
    model.setPage(LCDPage::mode);
    // Left and up both switch the angle mode here, and the change is saved at once.
    model.arrow(Direction::left);
    EXPECT_EQ(model.angleMode(), AngleMode::degrees);
    EXPECT_TRUE(model.savedAt().has_value());
    model.arrow(Direction::up);
    EXPECT_EQ(model.angleMode(), AngleMode::radians);

    model.setPage(LCDPage::programs);
    const auto& programs = model.programs();
    // The selection stops at both ends instead of wrapping: up stays on the first program, and
    // repeated downs end on the third.
    model.arrow(Direction::up);
    EXPECT_EQ(model.selectedProgram(), programs[0].id);
    model.arrow(Direction::down);
    model.arrow(Direction::down);
    model.arrow(Direction::down);
    EXPECT_EQ(model.selectedProgram(), programs[2].id);
    model.arrow(Direction::left);
    EXPECT_EQ(model.selectedProgram(), programs[2].id);
    // With nothing selected, down counts from the first program and so lands on the second.
    model.setSelectedProgram(std::nullopt);
    model.arrow(Direction::down);
    EXPECT_EQ(model.selectedProgram(), programs[1].id);
}

TEST_F(Calculator, ZoomScalesAboutTheCentreWithinItsLimits)
{
    model.zoom(0.5);
    EXPECT_EQ(model.window(), (GraphWindow{-5, 5, -5, 5}));
    EXPECT_TRUE(model.savedAt().has_value());
    model.setWindow(GraphWindow{-10, 10, -10, 10});
    model.zoom(2);
    EXPECT_EQ(model.window(), (GraphWindow{-20, 20, -20, 20}));

    int changes = 0;
    GraphWindow last = model.window();
    // Zooming in stops changing the window once half its width would fall to 1e-12 or less. From
    // 20, 44 halvings leave about 1.14e-12, and the next would give 0.57e-12, so far fewer than
    // 200 calls have an effect.
    for (int i = 0; i < 200; ++i) {
        model.zoom(0.5);
        if (!(model.window() == last))
            ++changes;
        last = model.window();
    }
    double hx = (last.xMax - last.xMin) * 0.5;
    EXPECT_GT(hx * 0.5, 0.0);
    EXPECT_LE(hx * 0.5, 1e-12); // the next zoom in would reach the bound
    EXPECT_GT(hx, 1e-12);
    EXPECT_LT(changes, 200);

    GraphWindow before = model.window();
    // Factors that are not a number or are negative leave the window untouched; a negative one
    // would swap its edges.
    model.zoom(std::nan(""));
    model.zoom(-1);
    EXPECT_EQ(model.window(), before);
}

TEST_F(Calculator, GraphValueBindsXAndChangesNothing)
{
    // The function is disabled, yet it still gets a value: graphValue evaluates whatever it is
    // handed.
    GraphFunction f{Uuid::random(), "1/X", false, 0};
    EXPECT_EQ(model.graphValue(f, 4), 0.25);
    EXPECT_EQ(model.graphValue(f, 0), std::nullopt);
    GraphFunction lower{Uuid::random(), "x+A", true, 0};
    // A has no value yet, so the result is empty. Once 2 is stored in A, the same function gives 1
    // + 2 = 3, with lower-case x bound like X.
    EXPECT_EQ(model.graphValue(lower, 1), std::nullopt);
    type("2\xE2\x86\x92" "A");
    EXPECT_EQ(model.graphValue(lower, 1), 3.0);
    EXPECT_EQ(model.graphValue(GraphFunction{Uuid::random(), "", true, 0}, 1), std::nullopt);
    // X is bound for the evaluation alone and must not remain among the user's variables.
    EXPECT_EQ(model.variables().count("X"), 0u);
}

} // namespace
} // namespace kx57
