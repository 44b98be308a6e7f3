/*
 * Drives the calculator screen through the model and reads back what it shows as text items,
 * without comparing pixels. LCDView offers its status bar and current page as texts with
 * rectangles, which the tests compare as lists or use to aim clicks. The program list, the program
 * screen and the plot are views of their own, reached through the LCDView. Texts are read straight
 * after a model change, while the redraw tests first let events run and then look at the paint
 * count of ViewWork. Tests that need the scheduler replace the fixture's model and build a new
 * LCDView on it.
 */
#include "app/face/BasicLCDView.h"
#include "app/face/BasicLibraryLCDView.h"
#include "app/face/LCDView.h"
#include "app/face/PlotCanvas.h"
#include "app/style/Palette.h"

#include "FaceTestSupport.h"
#include "tests/app/studio/ViewWork.h"

#include <QFontMetricsF>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

using namespace kx57;
using namespace kx57::testing;

namespace {

// The view is built on the model, so the model is declared first and destroyed last. The size is
// fixed because line wrapping is measured against it.
struct LCDTest : ::testing::Test {
    std::unique_ptr<AppModel> model = makeModel();
    LCDView lcd{*model};
    LCDTest()
    {
        lcd.resize(326, 220);
        lcd.show();
    }
    QStringList texts() const { return lcd.pageTexts(); }
    // Clicks the first item whose text is `text`.
    void click(const QString& text)
    {
        for (const LCDText& item : lcd.pageItems())
            if (item.text == text) {
                // Returns right after the click, because a click can change the page and with it
                // the items being walked.
                QTest::mouseClick(&lcd, Qt::LeftButton, {}, item.rect.center().toPoint());
                return;
            }
        // A missing item marks the test as failed, but the test goes on.
        ADD_FAILURE() << "no item " << text.toStdString();
    }
    void grab(const char* name)
    {
        // Pictures are written only when a folder is named in the environment.
        if (const char* folder = std::getenv("KX57_FACE_PNG_DIR"))
            lcd.grab().save(QString::fromUtf8(folder) + "/" + name + ".png", "PNG");
    }
};

// Each call makes a new random id, so functions built in a loop are separate entries.
GraphFunction function(std::string expression, bool enabled = true)
{
    return GraphFunction{Uuid::random(), std::move(expression), enabled, 0};
}

} // namespace

TEST_F(LCDTest, HomePageGreetingHistoryErrorAndEntry)
{
    EXPECT_EQ(lcd.statusTexts(), (QStringList{"RAD", "NORMAL  FLOAT"}));
    // The last two items are the entry, still empty, and the cursor.
    EXPECT_EQ(texts(), (QStringList{"Ready when you are.", "A familiar place to think.", "", "▌"}));

    for (const char* line : {"1+1", "2+2", "3+3"}) {
        model->setExpression(line);
        model->evaluate();
    }
    model->setExpression("1/0");
    model->evaluate();
    // Only the last two results fit above the error, so 1+1 is gone. The failed 1/0 stays in the
    // entry line, where it can be corrected.
    EXPECT_EQ(texts(), (QStringList{"2+2", "4", "3+3", "6", "ERR:DIVIDE BY 0", "1/0", "▌"}));
    grab("home");

    pressTitle(*model, "CLEAR");
    EXPECT_FALSE(texts().contains("ERR:DIVIDE BY 0"));

    // The entry line wraps to two lines at most; a longer one shows its end,
    // where the cursor is, and marks the hidden start.
    const std::string longEntry = std::string(200, '7') + "+12345";
    // The text of 206 characters is far longer than two lines can hold.
    model->setExpression(longEntry);
    const auto items = lcd.pageItems();
    // An item keeps its whole text even when less is shown; only its lines are cut, so it can be
    // found by the full expression.
    const auto entry = std::find_if(items.begin(), items.end(),
                                    [&](const LCDText& i) { return i.text.toStdString() == longEntry; });
    ASSERT_NE(entry, items.end());
    EXPECT_EQ(entry->lines.size(), 2);
    // The end stays whole on the last line, and the mark for the hidden part stands at the start
    // of the first line.
    EXPECT_TRUE(entry->lines.back().endsWith(QStringLiteral("7+12345")));
    EXPECT_TRUE(entry->lines.front().startsWith(QStringLiteral("…7")));
    EXPECT_FALSE(entry->lines.back().contains(QStringLiteral("…")));
    const QFontMetricsF entryMetrics(entry->font);
    for (const QString& line : entry->lines)
        EXPECT_LE(entryMetrics.horizontalAdvance(line), lcd.pageRect().width());
    EXPECT_EQ(texts().back(), QStringLiteral("▌"));
    // Two lines that fit are shown whole.
    model->setExpression(std::string(30, '7'));
    const auto fitting = lcd.pageItems();
    const auto shortEntry = std::find_if(fitting.begin(), fitting.end(), [](const LCDText& i) { return i.text.size() == 30; });
    ASSERT_NE(shortEntry, fitting.end());
    // Joining the lines gives back all 30 characters, so nothing was dropped and no mark was
    // added.
    EXPECT_EQ(shortEntry->lines.join(QString()), QString(30, u'7'));

    // The cursor stands right after the last character, on the line where the
    // text ends, as it does after a text of one line.
    const auto caretAfterEntry = [&](const std::string& expression) {
        model->setExpression(expression);
        const auto shown = lcd.pageItems();
        // The cursor is the last item of the page and the entry is the one before it.
        const LCDText& caret = shown.back();
        const LCDText& typed = shown[shown.size() - 2];
        EXPECT_EQ(caret.text, QStringLiteral("▌"));
        const double line = LCDText::lineHeight(typed.font);
        // The cursor stands 2 pixels after the end of the last line, measured with the entry's own
        // font. With two lines its top is one line height below the top of the entry.
        const double end = typed.rect.left() + QFontMetricsF(typed.font).horizontalAdvance(typed.lines.back());
        EXPECT_DOUBLE_EQ(caret.rect.left(), end + 2) << expression;
        EXPECT_DOUBLE_EQ(caret.rect.top(), typed.rect.top() + (typed.lines.size() - 1) * line) << expression;
        EXPECT_LE(caret.rect.right(), lcd.pageRect().right() + 1) << expression;
        return typed.lines.size();
    };
    EXPECT_EQ(caretAfterEntry("1+2"), 1);
    // These 36 characters need a second line but are not cut, which lies between the one-line case
    // and the shortened one.
    EXPECT_EQ(caretAfterEntry("1234567890+1234567890+1234567890+999"), 2);
    EXPECT_EQ(caretAfterEntry(longEntry), 2);
    // An empty entry still takes up one line, so the cursor has a place to stand.
    EXPECT_EQ(caretAfterEntry(""), 1);

    // The cursor follows the blank after nRoot; a blank at a line break is not shown.
    model->setExpression("8 nRoot ");
    const auto root = lcd.pageItems();
    const auto typed = std::find_if(root.begin(), root.end(), [](const LCDText& i) { return i.text == "8 nRoot "; });
    ASSERT_NE(typed, root.end());
    EXPECT_EQ(typed->lines, QStringList{"8 nRoot "});
    const QFont font = typed->font;
    // The width has room for seven characters. The first line breaks at the blank and loses it,
    // while the blank that ends the text stays, because the cursor has to follow it.
    const QStringList broken = LCDText::wrap("12345 67890 ", font, QFontMetricsF(font).horizontalAdvance("12345 6"), 2);
    EXPECT_EQ(broken, (QStringList{"12345", "67890 "}));
}

TEST_F(LCDTest, StatusBarLayersAndPages)
{
    pressTitle(*model, "2nd");
    EXPECT_EQ(lcd.statusTexts(), (QStringList{"RAD", "2nd", "NORMAL  FLOAT"}));
    pressTitle(*model, "ALPHA");
    model->setAngleMode(AngleMode::degrees);
    model->setPage(LCDPage::statistics);
    // ALPHA has replaced 2nd, and away from home the last item names the page instead of the
    // number format.
    EXPECT_EQ(lcd.statusTexts(), (QStringList{"DEG", "A", "STATISTICS"}));
    // The body is a single item with line breaks in it, not one item for each line.
    EXPECT_EQ(texts(), (QStringList{"STAT  EDIT  CALC", "L1 → x values\nL2 → y values\n\nOpen Data studio →"}));
}

TEST_F(LCDTest, FunctionsWindowAndTablePages)
{
    model->setPage(LCDPage::functions);
    EXPECT_EQ(texts(), (QStringList{"Y1=sin(X)", "Y2=0.1X^2-2", "Edit in the Graph studio →"}));
    std::vector<GraphFunction> seven;
    for (int i = 0; i < 7; ++i)
        seven.push_back(function("X+" + std::to_string(i), i % 2 == 0));
    model->setFunctions(seven);
    // Five functions and the closing hint make six items, so Y6 and Y7 are left out. Y5 at index 4
    // shows that the disabled Y2 and Y4 keep their rows and numbers.
    EXPECT_EQ(texts().size(), 6);
    EXPECT_EQ(texts()[4], "Y5=X+4");

    model->setPage(LCDPage::window);
    EXPECT_EQ(texts(), (QStringList{"Xmin=-10  Xmax=10", "Ymin=-10  Ymax=10", "Edit bounds in Graph studio →"}));

    model->setPage(LCDPage::table);
    model->setFunctions({function("1/X", false)});
    // After the heading, the items alternate between x and value. 1/X has no value at 0, so a dash
    // stands there, and the function is tabulated although it is disabled.
    EXPECT_EQ(texts(), (QStringList{"  X             Y1", "-2", "-0.5", "-1", "-1", "0", "—", "1", "1", "2", "0.5"}));
    grab("table");
    model->setFunctions({});
    // Index 2 is the first value, after the heading and the first x; without functions it is a
    // dash.
    EXPECT_EQ(texts()[2], "—");
}

TEST_F(LCDTest, ModeButtonsSetTheAngleMode)
{
    model->setPage(LCDPage::mode);
    EXPECT_EQ(texts(), (QStringList{"NORMAL   SCI   ENG", "RADIAN", "DEGREE", "Press ENTER or arrows\nto change angle mode."}));
    // An item counts as highlighted when its background is not fully transparent. A title that is
    // not on the page would give false too, but the list above shows that both are there.
    const auto highlighted = [this](const QString& title) {
        for (const LCDText& item : lcd.pageItems())
            if (item.text == title)
                return item.background.alpha() > 0;
        return false;
    };
    EXPECT_TRUE(highlighted("RADIAN"));
    EXPECT_FALSE(highlighted("DEGREE"));
    click("DEGREE");
    EXPECT_EQ(model->angleMode(), AngleMode::degrees);
    EXPECT_TRUE(highlighted("DEGREE"));
    grab("mode");
}

TEST_F(LCDTest, MathAndVariablesItemsInsert)
{
    model->setPage(LCDPage::math);
    EXPECT_EQ(texts(), (QStringList{"MATH   NUM", "abs(", "sqrt(", "!", "round(", "floor("}));
    click("sqrt(");
    EXPECT_EQ(model->expression(), "sqrt(");
    // Choosing an item also returns to the home page, where the entry is.
    EXPECT_EQ(model->page(), LCDPage::home);

    model->setExpression("");
    // The values are stored out of order to show that the page sorts them. Upper case comes before
    // lower case, so A and a are separate variables, and θ comes last. Ans holds the value of the
    // last line, 4.
    for (const char* line : {"1→B", "2→A", "3→θ", "4→a"}) {
        model->setExpression(line);
        model->evaluate();
    }
    model->setPage(LCDPage::variables);
    EXPECT_EQ(texts(), (QStringList{"A=2", "Ans=4", "B=1", "a=4", "θ=3"}));
    click("Ans=4");
    // Only the name is inserted, not the text of the row with its value.
    EXPECT_EQ(model->expression(), "Ans");
}

TEST_F(LCDTest, PoweredOffShowsOnlyTheGlass)
{
    pressTitle(*model, "2nd");
    // ON switches the calculator off when 2nd is armed.
    pressTitle(*model, "ON");
    ASSERT_FALSE(model->poweredOn());
    EXPECT_TRUE(lcd.statusTexts().isEmpty());
    EXPECT_TRUE(texts().isEmpty());
    EXPECT_EQ(lcd.screen(), nullptr);
    model->setPage(LCDPage::graph);
    // Setting the page must not bring the plot back while the power is off.
    EXPECT_FALSE(lcd.plot()->isVisible());
    pressTitle(*model, "ON"); // back on, at home
    model->setPage(LCDPage::graph);
    EXPECT_TRUE(lcd.plot()->isVisible());
    EXPECT_EQ(lcd.screen(), lcd.plot());
}

TEST_F(LCDTest, ProgramListWindowAndSelection)
{
    model->openPrograms();
    ASSERT_EQ(lcd.screen(), lcd.library());
    EXPECT_EQ(lcd.statusTexts().back(), "PROGRAMS");
    BasicLibraryLCDView& library = *lcd.library();
    model->setSelectedProgram(model->programs()[1].id);
    EXPECT_EQ(library.texts(), (QStringList{"PRGM  EXEC", "1:QUAD", "2:FIB", "3:GUESS", "↑↓ SELECT  ENTER"}));
    const auto rows = library.items();
    // Item 0 is the heading, so the program at index 1 is item 2. The selected row is filled with
    // the ink colour, and the others have a transparent background.
    EXPECT_EQ(rows[2].background, Palette::lcdInk());
    EXPECT_EQ(rows[1].background.alpha(), 0);

    // With the three programs that a new model starts with, this makes ten, more than the six rows
    // of the window.
    for (int i = 0; i < 7; ++i)
        model->createProgram("P" + std::to_string(i), "Disp 1");
    model->setSelectedProgram(model->programs()[8].id);
    const auto shown = library.visiblePrograms();
    ASSERT_EQ(shown.size(), 6u);
    // The window moves just far enough to show the selection in its last row: for index 8 it holds
    // 3 to 8. Rows are numbered from 1 and P0 has index 3, so index 8 reads "9:P5".
    EXPECT_EQ(shown.front().first, 3u);
    EXPECT_EQ(shown.back().first, 8u);
    EXPECT_EQ(library.texts()[6], "9:P5");

    // With nothing selected the window starts at the first program again.
    model->setSelectedProgram(std::nullopt);
    EXPECT_EQ(library.visiblePrograms().front().first, 0u);
    EXPECT_EQ(library.visiblePrograms().size(), 6u);

    // A click selects the row and does nothing else.
    model->setPage(LCDPage::programs);
    const auto items = library.items();
    QTest::mouseClick(&library, Qt::LeftButton, {}, items[3].rect.center().toPoint());
    // Item 3 is the row of index 2, because the heading is item 0.
    EXPECT_EQ(model->selectedProgram(), model->programs()[2].id);
    EXPECT_FALSE(model->programActive());
    grab("programs");

    model->setPrograms({});
    EXPECT_EQ(library.texts(), (QStringList{"PRGM  EXEC", "NO PROGRAMS", "Create in studio →"}));
}

TEST_F(LCDTest, ProgramScreenRows)
{
    HeldScheduler* scheduler = nullptr;
    // A new model is needed to get hold of its scheduler, and the view below is built on that
    // model, since the fixture's lcd belongs to the earlier one.
    model = makeModel(&scheduler);
    LCDView screen(*model);
    screen.resize(326, 220);
    BasicLCDView& view = *screen.programScreen();
    // Before a program has run, a row is empty, and the indexes 8 and -1 must give an empty text
    // too.
    EXPECT_EQ(view.displayRow(7), "");
    EXPECT_EQ(view.displayRow(8), "");
    EXPECT_EQ(view.displayRow(-1), "");

    startProgram(*model, "ASK", "Disp \"ABCDEFGHIJKLMNOPQRST\"\nInput \"?\",A\nDisp A");
    // Runs slices until the program waits for input. The limit of 10 makes a program that never
    // gets there fail at the check below instead of hanging the test.
    for (int i = 0; i < 10 && !model->basicInputRow(); ++i)
        scheduler->runNext();
    ASSERT_TRUE(model->basicInputRow());
    const auto row = *model->basicInputRow();
    EXPECT_EQ(view.displayRow(0), "ABCDEFGHIJKLMNOP"); // cut at 16 characters
    model->setBasicInput("12");
    // The row joins the prompt, the typed text and the cursor.
    EXPECT_EQ(view.displayRow(row), "?12▌");
    model->setBasicInput("ABCDEFGHIJKLMNOPQR"); // 1 + 18 + 1 = 20 characters
    // Only the last 16 characters are shown, so the prompt and ABC drop out. D to R are 15
    // letters, and the cursor is the sixteenth.
    EXPECT_EQ(view.displayRow(row), "DEFGHIJKLMNOPQR▌");
    model->setBasicInput("e\u0301e\u0301");
    EXPECT_EQ(view.displayRow(row), "?e\u0301e\u0301▌"); // accented letters are one cell each
    EXPECT_EQ(screen.statusTexts().back(), "PROGRAM");
    model->stopProgram();
}

TEST_F(LCDTest, PauseShowsOnTheProgramPageOnly)
{
    HeldScheduler* scheduler = nullptr;
    model = makeModel(&scheduler);
    LCDView screen(*model);
    screen.resize(326, 220);
    startProgram(*model, "WAIT", "Pause\nDisp 1");
    // Runs slices until the program pauses, with the same limit against an endless loop.
    for (int i = 0; i < 10 && model->basicStatus().kind() != TIBasicStatus::Kind::paused; ++i)
        scheduler->runNext();
    ASSERT_EQ(model->basicStatus().kind(), TIBasicStatus::Kind::paused);
    ASSERT_EQ(model->page(), LCDPage::program);
    EXPECT_EQ(screen.statusTexts(), (QStringList{"RAD", "PAUSE", "PROGRAM"}));
    // The program is still paused here; only the page has changed.
    model->setPage(LCDPage::home);
    EXPECT_FALSE(screen.statusTexts().contains("PAUSE"));
    model->stopProgram();
}

namespace {

// Returns a full copy of the table with one value set, because setVariables replaces the whole
// table and the other variables have to stay.
VariableTable withVariable(const AppModel& model, const std::string& name, double value)
{
    VariableTable table = model.variables();
    table[name] = value;
    return table;
}

} // namespace

// The screen draws again for a change of what its page shows, and for nothing else.
TEST_F(LCDTest, RedrawsForWhatThePageShowsOnly)
{
    // The name serves only to identify the case in a failure message.
    struct Case {
        const char* name;
        LCDPage page;
        std::function<void(AppModel&)> change;
        bool redraws;
    };
    // The same kind of change is tried on a page that shows it and on one that does not: a new
    // window redraws the window page but not home. The angle mode and 2nd redraw home because the
    // status bar shows them.
    const std::vector<Case> cases = {
        {"entry", LCDPage::home, [](AppModel& m) { m.setExpression("7"); }, true},
        {"answer", LCDPage::home, [](AppModel& m) { m.setExpression("6*7"); m.evaluate(); }, true},
        {"error", LCDPage::home, [](AppModel& m) { m.setExpression("1+"); m.evaluate(); }, true},
        {"2nd", LCDPage::home, [](AppModel& m) { pressTitle(m, "2nd"); }, true},
        {"angle mode", LCDPage::home, [](AppModel& m) { m.setAngleMode(AngleMode::degrees); }, true},
        {"list on home", LCDPage::home, [](AppModel& m) { m.setStatX("9, 8"); }, false},
        {"window on home", LCDPage::home, [](AppModel& m) { m.setWindow({-5, 5, -5, 5}); }, false},
        {"variable on home", LCDPage::home, [](AppModel& m) { m.setVariables(withVariable(m, "B", 4)); }, false},
        {"window", LCDPage::window, [](AppModel& m) { m.setWindow({-5, 5, -5, 5}); }, true},
        {"function", LCDPage::functions, [](AppModel& m) { m.setFunctionExpression(m.functions()[0].id, "X"); }, true},
        {"variable on functions", LCDPage::functions, [](AppModel& m) { m.setVariables(withVariable(m, "B", 4)); }, false},
        {"variable in the table", LCDPage::table, [](AppModel& m) { m.setVariables(withVariable(m, "A", 4)); }, true},
        {"variables", LCDPage::variables, [](AppModel& m) { m.setVariables(withVariable(m, "B", 4)); }, true},
        {"mode", LCDPage::mode, [](AppModel& m) { m.setAngleMode(AngleMode::degrees); }, true},
        {"entry on math", LCDPage::math, [](AppModel& m) { m.setExpression("7"); }, false},
        {"cell source", LCDPage::statistics, [](AppModel& m) { m.setCellSource(m.cells()[0].id, "1"); }, false},
    };
    for (const Case& test : cases) {
        // Each case starts from a fresh model, so no change carries over. The view of the previous
        // case is already gone by then, as it lives inside the loop body.
        model = makeModel();
        LCDView screen(*model);
        screen.resize(326, 220);
        // A*X makes the table depend on A, so changing A has to redraw it. The functions page
        // lists only the expressions and stays as it is when a variable changes.
        model->setFunctions({function("A*X"), function("X^2")});
        model->setPage(test.page);
        screen.show();
        ViewWork work(&screen);
        work.start();
        test.change(*model);
        // Qt puts off painting until events are processed, so the count would still be zero
        // without this.
        ViewWork::settle();
        // Only whether anything was painted matters, not how often.
        EXPECT_EQ(work.paints > 0, test.redraws) << test.name << ": " << work.seen();
    }
}

// The program pages draw again when their rows change, not for the rest.
TEST_F(LCDTest, ProgramPagesRedrawForTheirRowsOnly)
{
    HeldScheduler* scheduler = nullptr;
    model = makeModel(&scheduler);
    LCDView screen(*model);
    screen.resize(326, 220);
    model->createProgram("ONE", "Disp 1");
    model->createProgram("TWO", "Disp 2");
    model->setPage(LCDPage::programs);
    screen.show();
    ViewWork work(&screen);
    // Starts a new count for each change, so an earlier paint cannot be taken for a later one.
    const auto redraws = [&](const std::function<void()>& change) {
        work.start();
        change();
        ViewWork::settle();
        return work.paints > 0;
    };
    const Uuid one = model->programs()[0].id;
    EXPECT_TRUE(redraws([&] { model->setSelectedProgram(one); }));
    EXPECT_TRUE(redraws([&] { model->renameProgram(one, "FIRST"); }));
    // The list shows names and not sources, so this edit has nothing to draw.
    EXPECT_FALSE(redraws([&] { model->updateProgramSource(one, "Disp 3"); })) << work.seen();
    EXPECT_TRUE(screen.library()->texts().join(" ").contains(":FIRST"));

    startProgram(*model, "ASK", "0\u2192I\nWhile I<150\nI+1\u2192I\nEnd\nDisp I\nInput \"?\",A");
    ASSERT_EQ(model->page(), LCDPage::program);
    // A slice that only counts draws nothing; the one that displays does.
    EXPECT_FALSE(redraws([&] { scheduler->runNext(); })) << work.seen();
    // Runs on through Disp until Input waits, again with a limit so that a stuck program fails
    // instead of hanging.
    for (int i = 0; i < 10 && !model->basicInputRow(); ++i)
        scheduler->runNext();
    ASSERT_TRUE(model->basicInputRow());
    EXPECT_TRUE(redraws([&] { model->setBasicInput("4"); }));
    EXPECT_EQ(screen.programScreen()->displayRow(*model->basicInputRow()), "?4▌");
    // The number displayed when the loop ended must also be in the text that the view offers to
    // screen readers.
    EXPECT_TRUE(screen.programScreen()->accessibleDescription().contains("150"));
    model->stopProgram();
}
