/*
 * Plays key presses into a fresh AppModel and compares the resulting calculator state with a table
 * of expectations. Each test holds a list of KeySequence rows and hands them one by one to play,
 * which builds the model, applies the optional setup, presses the keys and checks just the fields
 * a row has set. Persistence is off and each row gets its own model, so rows share no state and
 * may be reordered freely.
 */
#include "ModelTestSupport.h"

// The cases name only the fields they check.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace kx57 {
namespace {

using namespace kx57::testing;

// One sequence of key presses, as a user types it, and what the calculator
// shows afterwards. Unset expectations are not checked.
struct KeySequence {
    // Shown through SCOPED_TRACE with each failure, so it should identify the row. The rows use
    // designated initializers, which must follow declaration order, so moving a field in this
    // struct breaks the rows that name it.
    const char* name;
    // Key titles as raw pointers, not copies. The text must outlive the row, which holds for
    // literals and for the namespace-level strings below but not for a temporary std::string.
    std::vector<const char*> keys;
    std::optional<std::string> expression;
    std::optional<std::string> answer;
    // The outer optional says whether to check and the inner one is the expected value. An outer
    // value holding an empty inner one therefore demands that no error is shown, while leaving the
    // field out checks nothing.
    std::optional<std::optional<std::string>> error;
    std::optional<LCDPage> page;
    std::optional<StudioTab> tab;
    std::optional<bool> studioVisible;
    // Only the listed names are checked; other variables in the table do not fail the row.
    std::vector<std::pair<std::string, double>> variables;
    std::optional<std::size_t> history;
    std::optional<bool> second;
    std::optional<bool> alpha;
    // Runs before the first key, to move the model away from its defaults.
    std::function<void(AppModel&)> setup;
    std::function<void(const AppModel&)> check;
};

const std::string theta = "\xCE\xB8";
// This is the title of the subtraction key, a Unicode minus sign and not the ASCII hyphen that the
// key types. The negation key below has the same sign in parentheses, and the two behave
// differently on an empty line: subtraction continues from Ans, negation types a bare minus.
const std::string minus = "\xE2\x88\x92";
const std::string negate = "(\xE2\x88\x92)";
const std::string arrowKey = "STO\xE2\x86\x92";

// The ASSERT below returns from this function only, so a missing variable skips the rest of its
// own row while the caller goes on with the next one.
void play(const KeySequence& c)
{
    SCOPED_TRACE(c.name);
    TempFolder folder;
    AppModel model(false, folder.path());
    // An empty std::function throws when called, so rows without a setup must be skipped; the same
    // holds for check at the end.
    if (c.setup) {
        c.setup(model);
    }
    // Key lookup throws std::out_of_range on an unknown title, so a misspelt key cannot pass
    // unnoticed.
    for (const char* title : c.keys)
        model.press(Keys::key(title));
    if (c.expression) {
        EXPECT_EQ(model.expression(), *c.expression);
    }
    if (c.answer) {
        EXPECT_EQ(model.answer(), *c.answer);
    }
    if (c.error) {
        EXPECT_EQ(model.error(), *c.error);
    }
    if (c.page) {
        // The text forms are compared so that a failure prints the page's name.
        EXPECT_EQ(rawValue(model.page()), rawValue(*c.page));
    }
    if (c.tab) {
        EXPECT_EQ(rawValue(model.studioTab()), rawValue(*c.tab));
    }
    if (c.studioVisible) {
        EXPECT_EQ(model.studioVisible(), *c.studioVisible);
    }
    for (const auto& [name, value] : c.variables) {
        // Checked before at(), which would throw on a missing name and hide which variable it was.
        ASSERT_EQ(model.variables().count(name), 1u) << name;
        EXPECT_EQ(model.variables().at(name), value) << name;
    }
    if (c.history) {
        EXPECT_EQ(model.history().size(), *c.history);
    }
    if (c.second) {
        EXPECT_EQ(model.second(), *c.second);
    }
    if (c.alpha) {
        EXPECT_EQ(model.alpha(), *c.alpha);
    }
    if (c.check) {
        c.check(model);
    }
}

TEST(KeyRoad, ArithmeticStoreArrowAndErrors)
{
    // ALPHA followed by MATH types A, the key's letter label. In the store row, 7, the arrow and A
    // store 7; then A times 2 gives 14, leaving A at 7, Ans at 14 and two history entries. The
    // literal for the arrow is split before A because A is a hex digit and would otherwise be read
    // as part of the escape. The division row expects the answer to stay 0 and the history to stay
    // empty, so a failed evaluation records nothing.
    const std::vector<KeySequence> cases = {
        {.name = "2+3 ENTER",
         .keys = {"2", "+", "3", "ENTER"},
         .expression = "",
         .answer = "5",
         .error = std::optional<std::string>{},
         .page = LCDPage::home,
         .variables = {{"Ans", 5}},
         .history = 1},
        {.name = "store 7 in A, then use A",
         .keys = {"7", arrowKey.c_str(), "ALPHA", "MATH", "ENTER", "ALPHA", "MATH", "\xC3\x97", "2", "ENTER"},
         .answer = "14",
         .variables = {{"A", 7}, {"Ans", 14}},
         .history = 2,
         .check = [](const AppModel& m) { EXPECT_EQ(m.history()[0].expression, "7\xE2\x86\x92" "A"); }},
        {.name = "subtraction on an empty line continues from Ans",
         .keys = {"9", "ENTER", minus.c_str(), "4", "ENTER"},
         .answer = "5",
         .check = [](const AppModel& m) { EXPECT_EQ(m.history()[1].expression, "Ans-4"); }},
        {.name = "subtraction after a digit", .keys = {"5", minus.c_str()}, .expression = "5-"},
        {.name = "negation on an empty line", .keys = {negate.c_str()}, .expression = "-"},
        {.name = "division by zero shows the error and keeps the line",
         .keys = {"1", "\xC3\xB7", "0", "ENTER"},
         .expression = "1/0",
         .answer = "0",
         .error = std::optional<std::string>{"ERR:DIVIDE BY 0"},
         .history = 0},
        {.name = "DEL clears the error and one character",
         .keys = {"1", "\xC3\xB7", "0", "ENTER", "DEL", "2", "ENTER"},
         .answer = "0.5",
         .error = std::optional<std::string>{}},
        {.name = "CLEAR empties the line and goes home",
         .keys = {"Y=", "4", "CLEAR"},
         .expression = "",
         .page = LCDPage::home,
         .history = 0},
        {.name = "x squared and x inverse", .keys = {"3", "x\xC2\xB2", "ENTER"}, .answer = "9"},
        {.name = "DEL removes a whole function name character", .keys = {"SIN", "DEL"}, .expression = "sin"},
        {.name = "DEL on an empty line", .keys = {"DEL"}, .expression = "", .error = std::optional<std::string>{}},
        {.name = "DEL removes the store arrow at once",
         .keys = {"1", arrowKey.c_str(), "DEL"},
         .expression = "1"},
    };
    for (const auto& c : cases)
        play(c);
}

TEST(KeyRoad, LayersAndTheAngleMode)
{
    // A key without an alternate input, such as 7 or +, falls back to its normal input after 2nd,
    // and the layer is disarmed all the same. The fallback then follows the usual rules, so + on
    // an empty line gives Ans+. In the degree row the first ENTER is pressed on the mode page and
    // selects degrees while 90 is still on the line; the single history entry shows that only the
    // later sin(90), with the answer 1, was evaluated.
    const std::vector<KeySequence> cases = {
        {.name = "2nd twice disarms", .keys = {"2nd", "2nd"}, .second = false, .alpha = false},
        {.name = "ALPHA after 2nd", .keys = {"2nd", "ALPHA"}, .second = false, .alpha = true},
        {.name = "ALPHA 0 is a blank", .keys = {"ALPHA", "0"}, .expression = " ", .alpha = false},
        {.name = "ALPHA + is a quote", .keys = {"ALPHA", "+"}, .expression = "\""},
        {.name = "ALPHA 3 is theta", .keys = {"ALPHA", "3"}, .expression = theta},
        {.name = "ALPHA ENTER evaluates and disarms",
         .keys = {"4", "ALPHA", "ENTER"},
         .answer = "4",
         .alpha = false},
        {.name = "2nd negation inserts Ans", .keys = {"2nd", negate.c_str()}, .expression = "Ans", .second = false},
        {.name = "2nd SIN inserts asin(", .keys = {"2nd", "SIN"}, .expression = "asin("},
        {.name = "2nd x inverse inserts nRoot", .keys = {"2nd", "x\xE2\x81\xBB\xC2\xB9"}, .expression = " nRoot "},
        {.name = "2nd 7 falls back to 7", .keys = {"2nd", "7"}, .expression = "7", .second = false},
        {.name = "2nd + falls back to +", .keys = {"2nd", "+"}, .expression = "Ans+"},
        {.name = "2nd ENTER with empty history only disarms",
         .keys = {"2nd", "ENTER"},
         .expression = "",
         .history = 0,
         .second = false},
        {.name = "2nd ENTER recalls the last line",
         .keys = {"6", arrowKey.c_str(), "ALPHA", "MATRX", "ENTER", "Y=", "2nd", "ENTER"},
         .expression = "6\xE2\x86\x92" "B",
         .page = LCDPage::home},
        {.name = "degree mode by MODE then ENTER, without evaluating the line",
         .keys = {"9", "0", "MODE", "ENTER", "CLEAR", "SIN", "9", "0", ")", "ENTER"},
         .answer = "1",
         .history = 1,
         .check = [](const AppModel& m) { EXPECT_EQ(m.angleMode(), AngleMode::degrees); }},
        {.name = "2nd MODE quits to home", .keys = {"MODE", "2nd", "MODE"}, .page = LCDPage::home},
        {.name = "2nd ON switches off; CLEAR keeps it off",
         .keys = {"2nd", "ON", "CLEAR"},
         .check = [](const AppModel& m) { EXPECT_FALSE(m.poweredOn()); }},
        {.name = "a digit switches back on",
         .keys = {"2nd", "ON", "5"},
         .expression = "5",
         .check = [](const AppModel& m) { EXPECT_TRUE(m.poweredOn()); }},
        {.name = "ON switches on and goes home",
         .keys = {"2nd", "ON", "Y=", "ON"},
         .page = LCDPage::home,
         .check = [](const AppModel& m) { EXPECT_TRUE(m.poweredOn()); }},
    };
    for (const auto& c : cases)
        play(c);
}

TEST(KeyRoad, PagesAndStudioTabs)
{
    // A new model shows the studio, so it is hidden first; otherwise an expectation of true would
    // hold even if the key did nothing.
    auto hidden = [](AppModel& m) { m.setStudioVisible(false); };
    // Rows that set studioVisible to true check that the key opens the studio, and the GRAPH row
    // checks that it does not. One ZOOM halves the standard window from 10 to 5 on each side of
    // zero, and 2nd ZOOM brings back 10 however often it was zoomed.
    const std::vector<KeySequence> cases = {
        {.name = "Y=", .keys = {"Y="}, .page = LCDPage::functions, .tab = StudioTab::graph, .studioVisible = true, .setup = hidden},
        {.name = "WINDOW", .keys = {"WINDOW"}, .page = LCDPage::window, .tab = StudioTab::graph, .studioVisible = true, .setup = hidden},
        {.name = "GRAPH keeps a hidden studio hidden", .keys = {"GRAPH"}, .page = LCDPage::graph, .tab = StudioTab::graph, .studioVisible = false, .setup = hidden},
        {.name = "TRACE opens it",
         .keys = {"TRACE"},
         .page = LCDPage::graph,
         .tab = StudioTab::graph,
         .studioVisible = true,
         .setup = hidden,
         .check = [](const AppModel& m) { EXPECT_TRUE(m.trace()); }},
        {.name = "2nd GRAPH is the table", .keys = {"2nd", "GRAPH"}, .page = LCDPage::table, .tab = StudioTab::graph, .studioVisible = true, .setup = hidden},
        {.name = "2nd WINDOW is the table", .keys = {"2nd", "WINDOW"}, .page = LCDPage::table},
        {.name = "STAT", .keys = {"STAT"}, .page = LCDPage::statistics, .tab = StudioTab::data, .studioVisible = true, .setup = hidden},
        {.name = "2nd Y= is statistics", .keys = {"2nd", "Y="}, .page = LCDPage::statistics, .tab = StudioTab::data},
        {.name = "2nd STAT is statistics", .keys = {"2nd", "STAT"}, .page = LCDPage::statistics},
        {.name = "MODE", .keys = {"MODE"}, .page = LCDPage::mode},
        {.name = "MATH", .keys = {"MATH"}, .page = LCDPage::math},
        {.name = "VARS", .keys = {"VARS"}, .page = LCDPage::variables},
        {.name = "PRGM", .keys = {"PRGM"}, .page = LCDPage::programs, .tab = StudioTab::basic, .studioVisible = true, .setup = hidden},
        {.name = "MATRX adds the linear algebra example",
         .keys = {"MATRX"},
         .tab = StudioTab::notebook,
         .studioVisible = true,
         .setup = [](AppModel& m) {
             m.setStudioVisible(false);
             // The notebook tab is the default, so the model must start from another tab for the
             // key's switch to be visible.
             m.setStudioTab(StudioTab::history);
         },
         .check = [](const AppModel& m) {
             // Must be fatal, since the lines below index the second cell.
             ASSERT_EQ(m.cells().size(), 2u);
             EXPECT_EQ(m.cells()[1].source, AppModel::linearAlgebraSource());
             EXPECT_EQ(m.selectedCell(), m.cells()[1].id);
             EXPECT_TRUE(m.cells()[1].output.empty());
         }},
        {.name = "ZOOM zooms in and shows the graph",
         .keys = {"ZOOM"},
         .page = LCDPage::graph,
         .check = [](const AppModel& m) { EXPECT_EQ(m.window(), (GraphWindow{-5, 5, -5, 5})); }},
        {.name = "2nd ZOOM restores the standard window",
         .keys = {"ZOOM", "ZOOM", "2nd", "ZOOM"},
         .page = LCDPage::graph,
         .check = [](const AppModel& m) { EXPECT_EQ(m.window(), (GraphWindow{-10, 10, -10, 10})); }},
        {.name = "ZOOM stops at its limit",
         .keys = {"ZOOM"},
         .page = LCDPage::graph,
         .setup = [](AppModel& m) {
             // These presses and the one in keys make 61 halvings. Starting from a half width of
             // 10, unlimited zooming would end near 4e-18, far below the limit of 1e-12 checked
             // below.
             for (int i = 0; i < 60; ++i)
                 m.press(Keys::key("ZOOM"));
         },
         .check = [](const AppModel& m) {
             double half = (m.window().xMax - m.window().xMin) * 0.5;
             // The two bounds together pin the stopping point: the half width is still above the
             // limit, yet one more halving would not be. From 10 that is reached after 43 steps,
             // at about 1.14e-12, since the 44th would give about 5.7e-13.
             EXPECT_GT(half, 1e-12);
             EXPECT_LE(half * 0.5, 1e-12);
             // Halving a double is exact in this range, so a window centred on zero must stay
             // exactly symmetric.
             EXPECT_EQ(m.window().xMin + m.window().xMax, 0.0);
         }},
        {.name = "TRACE twice hides the cursor again",
         .keys = {"TRACE", "TRACE"},
         .page = LCDPage::graph,
         .check = [](const AppModel& m) { EXPECT_FALSE(m.trace()); }},
        {.name = "X,T,theta,n types X", .keys = {"X,T,\xCE\xB8,n"}, .expression = "X"},
    };
    for (const auto& c : cases)
        play(c);
}

TEST(KeyRoad, ProgramListDigits)
{
    // On the programs page a digit selects by position counted from one, so 2 picks index 1. A
    // digit beyond the list, a zero, or a digit after 2nd is typed instead and leads back to the
    // home page. The row for 5 relies on the three example programs of a new model, and it also
    // checks that the selection stays on the first one.
    const std::vector<KeySequence> cases = {
        {.name = "2 selects the second program",
         .keys = {"PRGM", "2"},
         .expression = "",
         .page = LCDPage::programs,
         .check = [](const AppModel& m) { EXPECT_EQ(m.selectedProgram(), m.programs()[1].id); }},
        {.name = "5 with three programs types 5",
         .keys = {"PRGM", "5"},
         .expression = "5",
         .page = LCDPage::home,
         .check = [](const AppModel& m) { EXPECT_EQ(m.selectedProgram(), m.programs()[0].id); }},
        {.name = "0 types 0", .keys = {"PRGM", "0"}, .expression = "0", .page = LCDPage::home},
        {.name = "2nd 2 types 2", .keys = {"PRGM", "2nd", "2"}, .expression = "2", .page = LCDPage::home},
    };
    for (const auto& c : cases)
        play(c);
}

} // namespace
} // namespace kx57
