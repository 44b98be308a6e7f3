/*
 * Checks the graph studio's widgets against a live AppModel: they are driven through clicks, keys
 * or direct calls, then the test reads both the model and what the controls show. Static helpers
 * for parsing, number text and table rows are tested without building a widget. Child controls are
 * found by object name, so those names are part of what the tests rely on. Deferred deletions must
 * be flushed before a lookup that expects a replaced widget to be gone. The last tests compare
 * painted pixels with plain reference controls in the same state.
 */
#include "app/face/PlotCanvas.h"
#include "app/model/AppModel.h"
#include "app/studio/graph/GraphStudioView.h"
#include "app/studio/graph/ValueTableView.h"
#include "app/studio/graph/WindowEditor.h"
#include "app/style/Palette.h"

#include <QCheckBox>
#include <QApplication>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace kx57 {
namespace {

// Objects passed to deleteLater stay alive, and findChild still finds them, until their
// DeferredDelete event is delivered. A test body runs outside the event loop, so this delivers
// those events by hand; the null receiver covers all objects.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Gives the function a fresh random id, so two with the same expression are still distinct to the
// model. The colour argument is stored as the colour index, not as a colour value.
GraphFunction function(std::string expression, std::int64_t colour, bool enabled = true)
{
    return GraphFunction{Uuid::random(), std::move(expression), enabled, colour};
}

// --- window editor -----------------------------------------------------------

TEST(WindowEditor, NumbersAreWholeTextsInThePosixLocale)
{
    // An empty optional marks text that must be refused. A number has to fill the whole text:
    // surrounding whitespace, a decimal comma, an unfinished exponent or trailing letters refuse
    // it rather than yield the leading digits, so "5,0" is not read as 5.
    const std::vector<std::pair<std::string, std::optional<double>>> cases{
        {"5", 5.0},       {"-2.5", -2.5}, {"+1e3", 1000.0}, {".5", 0.5},  {"0x10", 16.0},
        {" 5", {}},       {"5 ", {}},     {"\t5", {}},      {"5\n", {}}, {"", {}},
        {"5,0", {}},      {"1e", {}},     {"abc", {}},      {"2pi", {}},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(WindowEditor::parseNumber(text), value) << text;
    // Infinity and NaN do parse, so it is the later comparison of bounds that has to refuse them.
    // NaN needs its own check because it never compares equal to itself.
    EXPECT_TRUE(std::isinf(*WindowEditor::parseNumber("inf")));
    EXPECT_TRUE(std::isnan(*WindowEditor::parseNumber("nan")));
}

TEST(WindowEditor, CanonicalTextIsShortestWithAPointOnWholeNumbers)
{
    // Whole numbers gain ".0", and very small or large ones switch to an exponent: 0.0001 stays
    // plain while 0.00001 becomes "1e-05". The sum 0.1 + 0.2 keeps all 17 digits, because "0.3"
    // would read back as a different double.
    const std::vector<std::pair<double, std::string>> cases{
        {-10, "-10.0"},
        {10, "10.0"},
        {0.5, "0.5"},
        {0, "0.0"},
        {2 * std::numbers::pi, "6.283185307179586"},
        {0.00001, "1e-05"},
        {0.0001, "0.0001"},
        {1e16, "1e+16"},
        {123456789012345.0, "123456789012345.0"},
        {0.1 + 0.2, "0.30000000000000004"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(WindowEditor::canonicalText(value), text) << value;
}

TEST(WindowEditor, ShowsTheModelWindowAndAppliesValidWindows)
{
    AppModel model(false);
    WindowEditor editor(model);
    // Field indexes follow the member order of GraphWindow: 0 and 1 are the x bounds, 2 and 3 the
    // y bounds. Even indexes are therefore minimums, odd ones maximums.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(editor.text(i), i % 2 ? "10.0" : "-10.0");

    editor.setText(0, "3");
    editor.setText(1, "4");
    editor.findChild<QPushButton*>("apply")->click();
    EXPECT_EQ(model.window(), (GraphWindow{3, 4, -10, 10}));
    // Applying also rewrites the typed "3" in canonical form, since the changed window comes back
    // into the fields.
    EXPECT_EQ(editor.text(0), "3.0");
    EXPECT_EQ(editor.text(1), "4.0");
    EXPECT_FALSE(editor.validation());

    // Return in a field applies too.
    auto* yMax = editor.findChild<QLineEdit*>("yMax");
    yMax->setText("2.5");
    QTest::keyClick(yMax, Qt::Key_Return);
    EXPECT_EQ(model.window().yMax, 2.5);
}

TEST(WindowEditor, RefusalsShowOneRedLineAndLeaveTheWindow)
{
    AppModel model(false);
    WindowEditor editor(model);
    auto* message = editor.findChild<QLabel*>("validation");
    EXPECT_TRUE(message->isHidden());
    const GraphWindow before = model.window();

    // Two messages split the refusals: text that doesn't parse gives the first, four parsed
    // numbers that make no usable window give the second. "inf" and "nan" parse, so they land in
    // the second group. The bounds -1e308 and 1e308 are in order, yet their distance of 2e308
    // overflows a double to infinity.
    const std::vector<std::pair<std::array<std::string, 4>, std::string>> cases{
        {{" 5", "10", "-10", "10"}, "Enter four finite numbers."},
        {{"", "10", "-10", "10"}, "Enter four finite numbers."},
        {{"-10", "10", "-10", "ten"}, "Enter four finite numbers."},
        {{"-10", "inf", "-10", "10"}, "Minimum bounds must be smaller than maximum bounds."},
        {{"nan", "10", "-10", "10"}, "Minimum bounds must be smaller than maximum bounds."},
        {{"3", "3", "-10", "10"}, "Minimum bounds must be smaller than maximum bounds."},
        {{"-10", "10", "5", "-5"}, "Minimum bounds must be smaller than maximum bounds."},
        {{"-1e308", "1e308", "-10", "10"}, "Minimum bounds must be smaller than maximum bounds."},
    };
    for (const auto& [texts, text] : cases) {
        for (int i = 0; i < 4; ++i)
            editor.setText(i, texts[i]);
        // The cases share one editor without a reset, so each refusal must replace the message
        // left by the one before.
        editor.apply();
        EXPECT_EQ(editor.validation().value_or("(none)"), text) << texts[0] << " " << texts[1];
        EXPECT_EQ(message->text().toStdString(), text);
        EXPECT_FALSE(message->isHidden());
        EXPECT_EQ(model.window(), before);
    }

    // A zoom elsewhere refreshes the texts but keeps the message.
    model.zoom(0.5);
    // A factor of 0.5 halves the span about its centre, so -10 to 10 becomes -5 to 5. The refused
    // texts of the last case are overwritten by this refresh.
    EXPECT_EQ(editor.text(0), "-5.0");
    EXPECT_EQ(editor.text(3), "5.0");
    EXPECT_TRUE(editor.validation());

    // An equal window is no change: texts stay as typed, the message goes.
    editor.setText(0, "-5");
    editor.apply();
    EXPECT_FALSE(editor.validation());
    EXPECT_TRUE(message->isHidden());
    // Canonical text would be "-5.0"; the typed form survives because the fields are rewritten
    // when the window changes, and here it did not.
    EXPECT_EQ(editor.text(0), "-5");
}

// --- value table ------------------------------------------------------------------

TEST(ValueTableView, ElevenRowsFromStartAndStep)
{
    AppModel model(false);
    auto rows = ValueTableView::table(model);
    // Twelve rows are one header and eleven values, so row r holds X = start + (r - 1) * step.
    // With the defaults of -5 and 1, row 6 is 0 and row 11 is 5.
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"X", "Y1", "Y2"}));
    // 0.9589242747 is sin(-5) in radians, rounded to ten digits; 0.5 is 0.1 * 25 - 2.
    EXPECT_EQ(rows[1], (std::vector<std::string>{"-5", "0.9589242747", "0.5"}));
    EXPECT_EQ(rows[6][0], "0");
    EXPECT_EQ(rows[11][0], "5");

    model.setTableStart(0);
    model.setTableStep(0.1);
    rows = ValueTableView::table(model);
    // Three steps of 0.1 give 0.30000000000000004 as a double. The table rounds for display,
    // unlike the window fields, which show enough digits to restore the value.
    EXPECT_EQ(rows[4][0], "0.3");
    EXPECT_EQ(rows[11][0], "1");

    // A zero step is accepted and repeats the start in all eleven rows; a negative one counts
    // down, here to 0 + 10 * -2 = -20.
    model.setTableStep(0);
    for (std::size_t r = 1; r < 12; ++r)
        EXPECT_EQ(ValueTableView::table(model)[r][0], "0");
    model.setTableStep(-2);
    EXPECT_EQ(ValueTableView::table(model)[11][0], "-20");

    model.setTableStart(1e308);
    model.setTableStep(1e308);
    rows = ValueTableView::table(model);
    EXPECT_EQ(rows[1][0], "1E308");
    // 1e308 + 1e308 overflows to infinity, so the X cell shows an error text instead of a number,
    // while the row before it is unaffected.
    EXPECT_EQ(rows[2][0], "ERR:NONFINITE");
}

TEST(ValueTableView, ColumnsForTheFirstThreeFunctionsEnabledOrNot)
{
    AppModel model(false);
    // The four functions cover a plain one, an empty one, a disabled one and one past the column
    // limit. Columns go by position, so the empty second function still takes up Y2 and X^2 gets
    // no column.
    model.setFunctions({function("X", 0), function("", 1), function("1/X", 2, false), function("X^2", 3)});
    model.setTableStart(0);
    model.setTableStep(1);
    const auto rows = ValueTableView::table(model);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"X", "Y1", "Y2", "Y3"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"0", "0", "undefined", "undefined"}));
    // At X = 2 the disabled 1/X still yields 0.5, so the enabled flag does not affect the table.
    // At X = 0 the same column is "undefined" because of the division by zero.
    EXPECT_EQ(rows[3], (std::vector<std::string>{"2", "2", "undefined", "0.5"}));

    // The grid on screen shows the same texts and follows the model at once.
    ValueTableView view(model);
    auto labels = view.findChildren<QLabel*>();
    const auto shows = [&](const QString& text) {
        return std::any_of(labels.begin(), labels.end(), [&](QLabel* l) { return l->text() == text; });
    };
    EXPECT_TRUE(shows("Y3"));
    EXPECT_FALSE(shows("Y4"));
    model.setFunctionExpression(model.functions()[1].id, "X+100");
    // The labels are fetched again because a refresh may replace them, leaving old pointers
    // dangling. The lambda captures the list by reference and so searches the new one.
    labels = view.findChildren<QLabel*>();
    // The last row has X = 0 + 10 * 1, hence 10 + 100 in the changed column.
    EXPECT_TRUE(shows("110"));
}

TEST(ValueTableView, StartAndStepFieldsCommitInTheUsersLocale)
{
    // The default locale is shared by the whole process, so it is saved here and put back at the
    // end. The test uses only non-fatal EXPECT checks, which don't return early and skip the
    // restore.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    {
        // The inner scope destroys the view and model while the German locale is still the
        // default.
        AppModel model(false);
        ValueTableView view(model);
        auto* start = view.findChild<QLineEdit*>("start");
        auto* step = view.findChild<QLineEdit*>("step");
        EXPECT_EQ(start->text(), "-5");
        step->setText("0,5");
        // setText does not emit editingFinished, so the signal that commits the field is raised by
        // hand.
        emit step->editingFinished();
        EXPECT_EQ(model.tableStep(), 0.5);
        EXPECT_EQ(step->text(), "0,5");
        start->setText("abc");
        emit start->editingFinished();
        // Text that is no number leaves the model's start alone and the field returns to the value
        // in force.
        EXPECT_EQ(model.tableStart(), -5);
        EXPECT_EQ(start->text(), "-5");
        // The half step is in effect: row 3 is -5 + 2 * 0.5 = -4.
        EXPECT_EQ(ValueTableView::table(model)[3][0], "-4");
    }
    QLocale::setDefault(previous);
}

// --- graph studio -----------------------------------------------------------------

TEST(GraphStudioView, RowsAddAndRemoveFunctions)
{
    AppModel model(false);
    model.setFunctions({function("X", 0)});
    GraphStudioView view(model);
    // Returns the remove buttons not explicitly hidden, after dropping those of deleted rows. It
    // tests isHidden because the view is never shown here, which makes isVisible false for all its
    // children.
    const auto removeButtons = [&] {
        flushDeletes();
        std::vector<QToolButton*> visible;
        for (auto* b : view.findChildren<QToolButton*>("remove"))
            if (!b->isHidden())
                visible.push_back(b);
        return visible;
    };
    // With a single function there is nothing to press, so the last row cannot be removed from the
    // view.
    EXPECT_TRUE(removeButtons().empty());

    view.findChild<QPushButton*>("addFunction")->click();
    ASSERT_EQ(model.functions().size(), 2u);
    EXPECT_EQ(model.functions()[1].expression, "");
    EXPECT_TRUE(model.functions()[1].enabled);
    EXPECT_EQ(model.functions()[1].colorIndex, 1);
    EXPECT_EQ(removeButtons().size(), 2u);

    while (model.functions().size() < 9)
        view.addFunction();
    auto* add = view.findChild<QPushButton*>("addFunction");
    // Nine functions still leave the add button up; the click that makes the tenth hides it. The
    // new colour index equals the count before the addition, 1 for the second function and 9 for
    // the tenth.
    EXPECT_FALSE(add->isHidden());
    add->click();
    EXPECT_EQ(model.functions().back().colorIndex, 9);
    EXPECT_TRUE(add->isHidden());

    // Removing the first renumbers the rest and resets the trace.
    model.setTraceFunction(4);
    const Uuid second = model.functions()[1].id;
    removeButtons().front()->click();
    // Row widgets are named by position, so one awaiting deletion could still answer to
    // "function0" in the lookup below.
    flushDeletes();
    EXPECT_EQ(model.functions().size(), 9u);
    EXPECT_EQ(model.functions()[0].id, second);
    EXPECT_EQ(model.traceFunction(), 0);
    auto* firstLabel = view.findChild<QWidget*>("function0")->findChild<QLabel*>("label");
    EXPECT_EQ(firstLabel->text(), "Y1");
    EXPECT_FALSE(add->isHidden());
}

TEST(GraphStudioView, MoreThanTenFunctionsShowAllRowsWithoutAdd)
{
    AppModel model(false);
    std::vector<GraphFunction> functions;
    // The limit of ten governs the add button, not the model: setFunctions takes twelve, and all
    // of them get rows.
    for (int i = 0; i < 12; ++i)
        functions.push_back(function("X+" + std::to_string(i), i));
    model.setFunctions(functions);
    GraphStudioView view(model);
    EXPECT_TRUE(view.findChild<QPushButton*>("addFunction")->isHidden());
    auto* last = view.findChild<QWidget*>("function11");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->findChild<QLabel*>("label")->text(), "Y12");
    EXPECT_EQ(last->findChild<QLineEdit*>("expression")->text(), "X+11");
}

TEST(GraphStudioView, RowControlsWriteTheModel)
{
    AppModel model(false);
    // Starting away from the graph page lets the test tell typing, which must not change the page,
    // from Return, which must.
    model.setPage(LCDPage::home);
    GraphStudioView view(model);
    auto* row = view.findChild<QWidget*>("function1");
    auto* expression = row->findChild<QLineEdit*>("expression");
    EXPECT_EQ(expression->text(), "0.1X^2-2");
    expression->setFocus();
    // Selecting everything first makes the typed characters replace the old expression instead of
    // adding to it. The row pointers are used again afterwards, so these edits must update the row
    // in place.
    expression->selectAll();
    QTest::keyClicks(expression, "X+1");
    EXPECT_EQ(model.functions()[1].expression, "X+1");
    EXPECT_EQ(model.page(), LCDPage::home);
    QTest::keyClick(expression, Qt::Key_Return);
    EXPECT_EQ(model.page(), LCDPage::graph);

    row->findChild<QCheckBox*>("enabled")->click();
    EXPECT_FALSE(model.functions()[1].enabled);
    // The opposite direction: a change made in the model has to reach the check box.
    model.setFunctionEnabled(model.functions()[1].id, true);
    EXPECT_TRUE(row->findChild<QCheckBox*>("enabled")->isChecked());
}

// A refused edit tells the graph as well as the notice, so the row goes back
// to the expression the model kept.
TEST(GraphStudioView, AnEditTheModelRefusesShowsTheModelsExpression)
{
    AppModel model(false);
    // 4096 characters is the longest expression the model is shown to accept; the keystroke below
    // makes 4097 and is refused.
    const std::string full(4096, '1');
    model.setFunctionExpression(model.functions()[0].id, full);
    GraphStudioView view(model);
    auto* expression = view.findChild<QWidget*>("function0")->findChild<QLineEdit*>("expression");
    ASSERT_EQ(expression->text().toStdString(), full);
    expression->setFocus();
    // Moves the cursor to the end without selecting. With the text selected, "2" would replace it
    // and give a valid short expression.
    expression->end(false);
    QTest::keyClicks(expression, "2");
    EXPECT_EQ(model.functions()[0].expression, full);
    EXPECT_TRUE(model.notice().has_value());
    EXPECT_EQ(expression->text().toStdString(), full);
}

TEST(GraphStudioView, PlotOrTableAndPresets)
{
    AppModel model(false);
    GraphStudioView view(model);
    auto* toggle = view.findChild<QPushButton*>("tableToggle");
    EXPECT_EQ(toggle->text(), "Value table");
    EXPECT_NE(view.findChild<PlotCanvas*>(), nullptr);

    view.findChild<QPushButton*>("trig")->click();
    EXPECT_EQ(model.window(), (GraphWindow{-6.283185307179586, 6.283185307179586, -2, 2}));
    view.findChild<QPushButton*>("zoomOut")->click();
    // Zooming out doubles the span, taking the top from 2 to 4, and zooming in halves it back.
    EXPECT_EQ(model.window().yMax, 4);
    view.findChild<QPushButton*>("zoomIn")->click();
    EXPECT_EQ(model.window().yMax, 2);
    view.findChild<QPushButton*>("standard")->click();
    EXPECT_EQ(model.window(), (GraphWindow{-10, 10, -10, 10}));
    EXPECT_EQ(view.findChild<WindowEditor*>()->text(0), "-10.0");

    toggle->click();
    // The hidden half of the view is deleted rather than kept, so the null checks below hold only
    // once the deletion has been delivered. The preset buttons go with the plot; the window editor
    // stays in both modes.
    flushDeletes();
    EXPECT_EQ(toggle->text(), "Show graph");
    EXPECT_EQ(view.findChild<PlotCanvas*>(), nullptr);
    EXPECT_EQ(view.findChild<QPushButton*>("trig"), nullptr);
    EXPECT_NE(view.findChild<ValueTableView*>(), nullptr);
    EXPECT_NE(view.findChild<WindowEditor*>(), nullptr);
    toggle->click();
    flushDeletes();
    EXPECT_NE(view.findChild<PlotCanvas*>(), nullptr);
    EXPECT_EQ(view.findChild<ValueTableView*>(), nullptr);
}

TEST(GraphStudioView, WindowFieldsShowTheStartOfTheirValues)
{
    AppModel model(false);
    GraphStudioView view(model);
    view.resize(800, 900);
    view.show();
    view.activateWindow();
    // Focus events reach widgets only in an active window, and the cursor checks below depend on
    // them.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.findChild<QPushButton*>("trig")->click();
    auto* xMin = view.findChild<QLineEdit*>("xMin");
    auto* xMax = view.findChild<QLineEdit*>("xMax");
    ASSERT_NE(xMin, nullptr);
    EXPECT_EQ(xMin->text(), "-6.283185307179586");
    // Wider than the field: its start, the sign included, is what shows.
    ASSERT_GT(xMin->fontMetrics().horizontalAdvance(xMin->text()), xMin->width());
    for (QLineEdit* field : {xMin, xMax})
        EXPECT_EQ(field->cursorPosition(), 0) << field->objectName().toStdString();

    // After typing at the end of one, leaving it shows its start again.
    xMin->setFocus();
    xMin->end(false);
    QTest::keyClicks(xMin, "5");
    EXPECT_EQ(xMin->cursorPosition(), xMin->text().size());
    // Taking focus away from xMin is what sends its cursor home; while it was being edited the
    // cursor had to stay at the end.
    xMax->setFocus();
    EXPECT_EQ(xMin->cursorPosition(), 0);
    // A function's long expression too.
    auto* expression = view.findChild<QWidget*>("function0")->findChild<QLineEdit*>("expression");
    // QLineEdit::setText leaves the cursor at the end, so an update coming from the model also has
    // to move it back to the start.
    model.setFunctionExpression(model.functions()[0].id, "sin(X)+cos(X)+tan(X)+sin(2X)+cos(3X)+tan(4X)+sin(5X)+cos(6X)");
    EXPECT_EQ(expression->cursorPosition(), 0);
}

TEST(GraphStudioView, AClickedButtonIsNotPressedAgainBySpace)
{
    AppModel model(false);
    GraphStudioView view(model);
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    // This may be null when no widget has focus, which is why the key press to the focus widget is
    // guarded.
    QWidget* focusBefore = QApplication::focusWidget();
    auto* toggle = view.findChild<QPushButton*>("tableToggle");
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(toggle->text(), "Show graph");
    EXPECT_FALSE(toggle->hasFocus());
    EXPECT_EQ(QApplication::focusWidget(), focusBefore);
    if (QWidget* focus = QApplication::focusWidget())
        QTest::keyClick(focus, Qt::Key_Space);
    // Space goes to the view as well as to any focused widget. A second press of the toggle would
    // bring the text back to "Value table".
    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_EQ(toggle->text(), "Show graph");
    auto* enabled = view.findChild<QWidget*>("function0")->findChild<QCheckBox*>("enabled");
    QTest::mouseClick(enabled, Qt::LeftButton);
    EXPECT_FALSE(enabled->hasFocus());
}

TEST(GraphStudioView, HintNamesTheAngleMode)
{
    AppModel model(false);
    GraphStudioView view(model);
    auto* hint = view.findChild<QLabel*>("hint");
    EXPECT_EQ(hint->text(), "Use X as the independent variable. Trigonometric functions follow the calculator\u2019s "
                            "radians mode.");
    model.setAngleMode(AngleMode::degrees);
    EXPECT_TRUE(hint->text().endsWith("degrees mode."));
}

// A model change that leaves the rows as they are (a trace step, a
// keystroke in another row) restyles nothing: each style sheet set anew
// restyles its control, which costs more than the change.
TEST(GraphStudioView, RefreshRestylesOnlyWhatChanged)
{
    AppModel model(false);
    model.setFunctions({function("X", 0), function("X^2", 1)});
    GraphStudioView view(model);
    view.resize(700, 900);
    view.show();
    // Showing the window sends style changes of its own; they must be through before counting
    // starts.
    QCoreApplication::processEvents();
    struct Restyles : QObject {
        int count = 0;
        // Installed on the application, the filter sees events for all its widgets. It adds one
        // for each StyleChange and returns false, so delivery goes on as usual.
        bool eventFilter(QObject*, QEvent* event) override
        {
            count += event->type() == QEvent::StyleChange;
            return false;
        }
    } restyles;
    qApp->installEventFilter(&restyles);
    model.setTraceX(1.5);
    model.setFunctionExpression(model.functions()[1].id, "X^3");
    model.setAngleMode(AngleMode::degrees);
    EXPECT_EQ(restyles.count, 0);
    // A new colour restyles that row's switch and label.
    auto functions = model.functions();
    functions[1].colorIndex = 4;
    model.setFunctions(functions);
    EXPECT_EQ(restyles.count, 2);
    qApp->removeEventFilter(&restyles);
    auto* label = view.findChild<QWidget*>("function1")->findChild<QLabel*>("label");
    EXPECT_TRUE(label->styleSheet().contains(Palette::curve(4).name())) << label->styleSheet().toStdString();
    EXPECT_TRUE(view.findChild<QLabel*>("hint")->text().endsWith("degrees mode."));
}

// The Graph tab's scroll bar keeps its picture between paints: after each
// scroll, range change or resize it must still show what a plain scroll bar
// with the same state paints.
TEST(GraphStudioView, KeptScrollBarPictureFollowsItsState)
{
    AppModel model(false);
    std::vector<GraphFunction> functions;
    // Ten rows in a 500 pixel high view make the content taller than the viewport, so there is a
    // range to scroll. The assertion below guards that condition.
    for (int i = 0; i < 10; ++i)
        functions.push_back(function("sin(X)", i));
    model.setFunctions(functions);
    GraphStudioView view(model);
    view.resize(600, 500);
    view.show();
    QCoreApplication::processEvents();
    auto* scroll = view.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 40);

    // Builds an ordinary scroll bar under the same parent, gives it the same range, page step,
    // value and size, and compares the two pictures. The range is set before the value, which
    // would otherwise be clamped to the default range. Converting both to one format makes the
    // comparison about pixels, not storage.
    auto matchesPlain = [&](const char* step) {
        QScrollBar plain(Qt::Vertical, &view);
        plain.move(300, 0);
        plain.show();
        plain.setRange(bar->minimum(), bar->maximum());
        plain.setPageStep(bar->pageStep());
        plain.setValue(bar->value());
        plain.resize(bar->size());
        const QImage kept = bar->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(kept, plain.grab().toImage().convertToFormat(QImage::Format_ARGB32)) << step;
    };
    matchesPlain("shown");
    bar->setValue(bar->maximum() / 2);
    matchesPlain("scrolled half way");
    bar->setValue(bar->maximum());
    matchesPlain("scrolled to the end");
    view.resize(600, 380);
    // The new size reaches the scroll bar's range through layout events, so these must run before
    // its state is copied.
    QCoreApplication::processEvents();
    matchesPlain("shorter");
    model.setFunctions({function("X", 0)});
    QCoreApplication::processEvents();
    matchesPlain("one function");
}

// A row's switch and remove button keep their pictures too: after each
// change they must show the pixels that plain controls with the same style
// paint on a row of the same style.
TEST(GraphStudioView, KeptRowControlPicturesFollowTheirState)
{
    AppModel model(false);
    model.setFunctions({function("sin(X)", 0), function("X", 1)});
    // The view sits in a plain window so that the reference row can be its sibling, outside the
    // view's own layout.
    QWidget window;
    window.resize(600, 500);
    auto* view = new GraphStudioView(model, &window);
    view->resize(600, 500);
    window.show();
    QCoreApplication::processEvents();
    auto* row = view->findChild<QFrame*>("function0");
    ASSERT_NE(row, nullptr);

    auto matchesPlain = [&](const char* step) {
        QFrame plain(&window);
        plain.setObjectName("reference");
        // The row's style sheet selects by object name, so the copy needs its own name put into
        // the selector to get the same look.
        plain.setStyleSheet(row->styleSheet().replace("#function0", "#reference"));
        // The view ends at y = 500; placing the copy at 520 keeps it clear, and the window is
        // enlarged below to hold it.
        plain.setGeometry(QRect(QPoint(0, 520), row->size()));
        for (QAbstractButton* kept : {static_cast<QAbstractButton*>(row->findChild<QCheckBox*>("enabled")),
                                      static_cast<QAbstractButton*>(row->findChild<QToolButton*>("remove"))}) {
            QAbstractButton* control = nullptr;
            if (auto* box = qobject_cast<QCheckBox*>(kept)) {
                auto* copy = new QCheckBox(&plain);
                copy->setChecked(box->isChecked());
                control = copy;
            } else {
                auto* copy = new QToolButton(&plain);
                copy->setAutoRaise(true);
                copy->setIcon(kept->icon());
                control = copy;
            }
            control->setStyleSheet(kept->styleSheet());
            control->setGeometry(kept->geometry());
        }
        window.resize(600, 520 + row->height());
        plain.show();
        QCoreApplication::processEvents();
        const QImage shown = row->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage expected = plain.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        for (auto* kept : {static_cast<QWidget*>(row->findChild<QCheckBox*>("enabled")),
                           static_cast<QWidget*>(row->findChild<QToolButton*>("remove"))}) {
            // Geometry is in logical pixels but the grabbed image is in device pixels: at a ratio
            // of 2, a control at x = 10 begins at pixel 20. Only the two control areas are
            // compared, because the copy has no label or expression field.
            const QRect area(kept->geometry().topLeft() * shown.devicePixelRatio(),
                             kept->size() * shown.devicePixelRatio());
            EXPECT_EQ(shown.copy(area), expected.copy(area)) << step << " " << kept->objectName().toStdString();
        }
    };
    matchesPlain("shown");
    model.setFunctionEnabled(model.functions()[0].id, false);
    QCoreApplication::processEvents();
    matchesPlain("switched off");
    // Editing a copy of the list keeps the ids, so this is a change to the same functions. It
    // alters colour and enabled state in one call, and the kept pictures must follow both.
    auto recoloured = model.functions();
    recoloured[0].colorIndex = 4;
    recoloured[0].enabled = true;
    model.setFunctions(recoloured);
    QCoreApplication::processEvents();
    matchesPlain("recoloured and on");
}

} // namespace
} // namespace kx57
