/*
 * Drives the BASIC studio and its console mostly through clicks and key presses, then checks the
 * widgets and the model behind them. The fixture gives each test a new model with a hand-driven
 * scheduler, so a started program does nothing until the test runs its queued slices. That makes
 * the states between start, input, pause and end observable without timing. Views are built over
 * that model and must follow its changes, whether these come from a widget or from a direct call
 * on the model.
 */
#include "app/model/AppModel.h"
#include "app/studio/basic/BasicConsoleView.h"
#include "app/studio/basic/BasicRenameSheet.h"
#include "app/studio/basic/BasicStudioView.h"
#include "app/widgets/CodeEditor.h"
#include "app/widgets/PythonTextView.h"
#include "app/widgets/WrappedTextView.h"
#include "core/basic/TIBasicExamples.h"
#include "tests/app/model/ModelTestSupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBlock>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace kx57 {
namespace {

using testing::FakeRunner;
using testing::ManualScheduler;

// Objects given to deleteLater() stay alive until their DeferredDelete event is delivered, and no
// event loop runs between the statements of a test. The null receiver delivers these events for
// all objects of the thread.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

struct BasicStudio : ::testing::Test {
    // Starts with three programs, QUAD, FIB and GUESS, in that order and with QUAD selected. Tests
    // rely on this when they index programs().
    AppModel model{false};
    std::shared_ptr<ManualScheduler::State> slices = std::make_shared<ManualScheduler::State>();

    // Has to come before any run: step() sees only slices that are queued in this shared state.
    void SetUp() override { model.setBasicScheduler(std::make_unique<ManualScheduler>(slices)); }

    // Runs slices until none is queued, which is when the program has ended or waits for input, a
    // menu choice or Enter. The bound keeps a program that never ends from hanging the test.
    void step()
    {
        for (int i = 0; i < 10000 && slices->slice; ++i) {
            auto slice = slices->slice;
            // Cleared before the call, since the slice may put the next one into the same slot.
            slices->slice = nullptr;
            slice();
        }
    }
    // Takes the last program as the new one, which holds only when the model accepted it. A
    // refused program would yield the id of the one before it.
    Uuid add(const std::string& name, const std::string& source)
    {
        model.createProgram(name, source);
        return model.programs().back().id;
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> list;
        for (const auto& p : model.programs())
            list.push_back(p.name);
        return list;
    }
};

// A missing child is recorded as a failure under its name, but the test goes on and the caller
// receives null.
template <typename T>
T* find(QWidget& view, const char* name)
{
    auto* child = view.findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
}

QAction* menuAction(QToolButton* button, const QString& text)
{
    for (QAction* action : button->menu()->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

TEST_F(BasicStudio, CountsOfLinesAndBytes)
{
    EXPECT_EQ(BasicStudioView::lineCountText(""), "1 lines");
    EXPECT_EQ(BasicStudioView::lineCountText("A"), "1 lines");
    // The count is the number of line breaks plus one: two breaks make three lines, and an empty
    // text still has one.
    EXPECT_EQ(BasicStudioView::lineCountText("A\nB\n"), "3 lines");
    EXPECT_EQ(BasicStudioView::byteCountText(""), "0 bytes");
    // Bytes are those of the UTF-8 form, in which the single letter θ takes two.
    EXPECT_EQ(BasicStudioView::byteCountText("\u03B8"), "2 bytes");
}

TEST_F(BasicStudio, EmptyLibraryThenNewPrograms)
{
    // Emptied before the view is built, so the view has to find the empty state by itself and not
    // through a change.
    model.setPrograms({});
    BasicStudioView view(model);
    EXPECT_TRUE(view.emptyStateShown());
    EXPECT_TRUE(view.rows().empty());

    find<QPushButton>(view, "emptyNewProgram")->click();
    ASSERT_EQ(names(), std::vector<std::string>{"NEW"});
    EXPECT_EQ(model.selectedProgram(), model.programs()[0].id);
    EXPECT_FALSE(view.emptyStateShown());
    EXPECT_EQ(view.editorTitle(), "prgmNEW");
    EXPECT_EQ(view.rowLineCount(0), "1 lines");
    EXPECT_EQ(view.sizeText(), "0 bytes");

    find<QToolButton>(view, "newProgram")->click();
    // NEW is taken by now, so the second program gets a number.
    EXPECT_EQ(names(), (std::vector<std::string>{"NEW", "NEW1"}));
    EXPECT_EQ(view.editorTitle(), "prgmNEW1");
    // Row widgets that only wait for deletion could otherwise still be counted.
    flushDeletes();
    EXPECT_EQ(view.rows().size(), 2u);
}

TEST_F(BasicStudio, ExamplesMenuAddsNumberedCopies)
{
    BasicStudioView view(model);
    auto* examples = find<QToolButton>(view, "examples");
    std::vector<QString> titles;
    for (QAction* action : examples->menu()->actions())
        titles.push_back(action->text());
    EXPECT_EQ(titles, (std::vector<QString>{"Quadratic roots", "Fibonacci sequence", "Guess the number"}));
    // A name without a title of its own is returned unchanged.
    EXPECT_EQ(BasicStudioView::exampleTitle("OTHER"), "OTHER");

    menuAction(examples, "Quadratic roots")->trigger();
    // The library already holds QUAD, so the copy is numbered.
    EXPECT_EQ(names().back(), "QUAD1");
    EXPECT_EQ(model.programs().back().source, TIBasicExamples::programs()[0].source);
    EXPECT_EQ(model.selectedProgram(), model.programs().back().id);
    // The model reports this kind before any run as well, so it shows that adding an example only
    // selects it.
    EXPECT_EQ(model.basicStatus().kind(), TIBasicStatus::Kind::finished); // not run
}

TEST_F(BasicStudio, RowsSelectAndEachProgramGetsAFreshEditor)
{
    BasicStudioView view(model);
    ASSERT_EQ(view.rows().size(), 3u);
    EXPECT_EQ(view.rows()[1]->text(), "FIB");
    // Kept for its address: choosing another program has to produce a different editor, not load
    // new text into this one.
    CodeEditor* first = view.editor();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->language(), CodeLanguage::tiBasic);
    EXPECT_EQ(first->text(), model.programs()[0].source);

    view.rows()[1]->click();
    EXPECT_EQ(model.selectedProgram(), model.programs()[1].id);
    EXPECT_NE(view.editor(), first);
    EXPECT_EQ(view.editor()->text(), model.programs()[1].source);
    EXPECT_EQ(view.editorTitle(), "prgmFIB");
}

TEST_F(BasicStudio, EditorWritesTheSourceAndShowsARefusedEditUndone)
{
    BasicStudioView view(model);
    const Uuid id = model.programs()[0].id;
    // Changing the inner text view counts as an edit by the user and is written to the model.
    // CodeEditor::setText() would not do, as it reports nothing back.
    view.editor()->textView()->setPlainText("Disp 1");
    EXPECT_EQ(model.programs()[0].source, "Disp 1");
    EXPECT_EQ(view.sizeText(), "6 bytes");

    // A NUL breaks the library's rules: refused with a notice, editor shows the stored text.
    view.editor()->textView()->setPlainText(QString("Disp 1") + QChar(0));
    EXPECT_EQ(model.programs()[0].source, "Disp 1");
    EXPECT_TRUE(model.notice().has_value());
    EXPECT_EQ(view.editor()->text(), "Disp 1");
    EXPECT_EQ(model.programs()[0].id, id);
}

TEST_F(BasicStudio, RenameSheetRenamesThroughTheModel)
{
    BasicStudioView view(model);
    const Uuid id = model.programs()[1].id;
    view.beginRename(id);
    ASSERT_NE(view.renameSheet(), nullptr);
    EXPECT_EQ(view.renameID(), id);
    EXPECT_EQ(view.renameSheet()->nameField()->text(), "FIB");

    QLineEdit* field = view.renameSheet()->nameField();
    // The field opens with the current name, so it is selected first for the typed text to replace
    // it.
    field->selectAll();
    QTest::keyClicks(field, "prog1");
    EXPECT_EQ(view.renameText(), "prog1");
    QTest::keyClick(field, Qt::Key_Return);
    // The model stores the name in capitals: "prog1" becomes "PROG1".
    EXPECT_EQ(model.programs()[1].name, "PROG1");
    EXPECT_FALSE(view.renameID());
    EXPECT_EQ(view.renameSheet(), nullptr);

    // A rejected name leaves the program and posts a notice; the sheet closes anyway.
    view.beginRename(id);
    view.setRenameText("1ABC");
    view.renameSheet()->renameButton()->click();
    EXPECT_EQ(model.programs()[1].name, "PROG1");
    EXPECT_TRUE(model.notice().has_value());
    EXPECT_FALSE(view.renameID());
    // Cleared so that the next check for a notice can only be met by a new one.
    model.dismissNotice();

    view.beginRename(id);
    // Another program already has this name, so the model refuses it. This time the sheet is
    // finished by a direct call instead of its button.
    view.setRenameText("GUESS");
    view.finishRename();
    EXPECT_EQ(model.programs()[1].name, "PROG1");
    EXPECT_TRUE(model.notice().has_value());
    model.dismissNotice();

    // Escape and Cancel close without calling the model.
    view.beginRename(id);
    view.setRenameText("OTHER");
    QTest::keyClick(view.renameSheet(), Qt::Key_Escape);
    EXPECT_FALSE(view.renameID());
    view.beginRename(id);
    view.setRenameText("OTHER");
    view.renameSheet()->cancelButton()->click();
    EXPECT_FALSE(view.renameID());
    EXPECT_EQ(model.programs()[1].name, "PROG1");
    EXPECT_FALSE(model.notice().has_value());

    // The header menu opens the sheet for the selected program.
    menuAction(find<QToolButton>(view, "programMenu"), "Rename\u2026")->trigger();
    // Renaming FIB did not select it, so the header menu still refers to the first program.
    EXPECT_EQ(view.renameID(), model.programs()[0].id);
    EXPECT_EQ(view.renameText(), "QUAD");
    view.cancelRename();
}

TEST_F(BasicStudio, DeleteDialogKeepsItsSentenceOnOneLine)
{
    BasicStudioView view(model);
    view.show();
    view.beginDelete(model.programs()[0].id);
    ASSERT_NE(view.deleteDialog(), nullptr);
    // The label has its final width only after the dialog has been laid out and shown, so
    // measuring waits for that.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.deleteDialog()));
    // This is the object name QMessageBox itself gives to the label with its informative text.
    auto* message = view.deleteDialog()->findChild<QLabel*>("qt_msgbox_informativelabel");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), "Its saved source will be removed from this workspace.");
    // Wider than the title alone, so the sentence is not broken into short lines.
    EXPECT_GE(message->width(), message->fontMetrics().horizontalAdvance(message->text()));
    // At 10000 pixels the sentence surely fits on one line, so an equal height at the real width
    // means that it does not wrap there either.
    EXPECT_EQ(message->heightForWidth(message->width()), message->heightForWidth(10000));
    view.cancelDelete();
}

TEST_F(BasicStudio, DeleteDialogConfirmsOrCancels)
{
    BasicStudioView view(model);
    const Uuid quad = model.programs()[0].id;
    // Cancelling by button and rejecting the dialog must both clear the pending id and leave all
    // three programs in place.
    view.beginDelete(quad);
    ASSERT_NE(view.deleteDialog(), nullptr);
    EXPECT_EQ(view.deleteDialog()->text(), "Delete this program?");
    EXPECT_EQ(view.deleteDialog()->informativeText(), "Its saved source will be removed from this workspace.");
    view.deleteDialog()->findChild<QAbstractButton*>("cancelDelete")->click();
    EXPECT_FALSE(view.deleteID());
    EXPECT_EQ(model.programs().size(), 3u);

    view.beginDelete(quad);
    view.deleteDialog()->reject(); // dismissed another way
    EXPECT_FALSE(view.deleteID());
    EXPECT_EQ(model.programs().size(), 3u);

    // Deleting the selected program selects the first remaining one.
    view.beginDelete(quad);
    view.deleteDialog()->findChild<QAbstractButton*>("confirmDelete")->click();
    EXPECT_FALSE(view.deleteID());
    EXPECT_EQ(names(), (std::vector<std::string>{"FIB", "GUESS"}));
    EXPECT_EQ(model.selectedProgram(), model.programs()[0].id);
    EXPECT_EQ(view.editorTitle(), "prgmFIB");

    // The menu opens the dialog for FIB, the selected program, and the second round removes GUESS,
    // which empties the library.
    menuAction(find<QToolButton>(view, "programMenu"), "Delete\u2026")->trigger();
    view.confirmDelete();
    view.beginDelete(model.programs()[0].id);
    view.confirmDelete();
    EXPECT_TRUE(model.programs().empty());
    EXPECT_TRUE(view.emptyStateShown());
}

TEST_F(BasicStudio, LibraryLimitDisablesOnlyThePlusButton)
{
    std::vector<TIBasicProgram> library;
    // One short of the limit of 100, so the button starts enabled and a single click brings the
    // library to the limit.
    for (int i = 0; i < 99; ++i)
        library.push_back(TIBasicProgram{Uuid::random(), "P" + std::to_string(i), ""});
    model.setPrograms(library);
    BasicStudioView view(model);
    auto* plus = find<QToolButton>(view, "newProgram");
    EXPECT_TRUE(plus->isEnabled());
    plus->click();
    EXPECT_EQ(model.programs().size(), 100u);
    EXPECT_FALSE(plus->isEnabled());
    // Examples stay available at the limit, so there the refusal has to come from the model.
    EXPECT_TRUE(find<QToolButton>(view, "examples")->isEnabled());
    // The model refuses the 101st.
    view.addExample("FIB");
    EXPECT_EQ(model.programs().size(), 100u);
    EXPECT_TRUE(model.notice().has_value());
}

TEST_F(BasicStudio, ControlsFollowTheRunStatus)
{
    BasicStudioView view(model);
    auto* run = find<QPushButton>(view, "run");
    auto* stop = find<QPushButton>(view, "stop");
    auto* menu = find<QToolButton>(view, "programMenu");
    // Checks all controls for one state: true when nothing runs, false during a run. Exporting
    // only reads the source and stays enabled in both.
    const auto idle = [&](bool expected) {
        for (auto* row : view.rows())
            EXPECT_EQ(row->isEnabled(), expected);
        EXPECT_EQ(find<QToolButton>(view, "newProgram")->isEnabled(), expected);
        EXPECT_EQ(find<QPushButton>(view, "openSource")->isEnabled(), expected);
        EXPECT_EQ(find<QToolButton>(view, "examples")->isEnabled(), expected);
        EXPECT_EQ(menuAction(menu, "Rename\u2026")->isEnabled(), expected);
        EXPECT_EQ(menuAction(menu, "Delete\u2026")->isEnabled(), expected);
        EXPECT_TRUE(menuAction(menu, "Export source\u2026")->isEnabled());
        EXPECT_EQ(view.editor()->isEditable(), expected);
        // The view is never shown in this test, so isVisible() would be false for both buttons.
        // isHidden() tells whether the button itself was hidden.
        EXPECT_EQ(run->isHidden(), !expected);
        EXPECT_EQ(stop->isHidden(), expected);
    };
    idle(true);
    EXPECT_EQ(run->toolTip(), "Run program \u00B7 Shift Return");

    run->click();
    // The first slice is still queued and nobody runs it, so the program stays active until it is
    // stopped.
    EXPECT_TRUE(model.programActive());
    idle(false);
    stop->click();
    EXPECT_EQ(model.basicStatus().kind(), TIBasicStatus::Kind::stopped);
    idle(true);

    // Shift-Return in the editor runs the selected program.
    QTest::keyClick(view.editor()->textView(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(model.programActive());
    EXPECT_EQ(model.basicProgramName(), "QUAD");
    model.stopProgram();
}

TEST_F(BasicStudio, RunWaitsForARunningPythonCell)
{
    auto runner = std::make_shared<FakeRunner::State>();
    // Makes the runner keep its outcome back, so the cell counts as running until the test
    // delivers one below.
    runner->hold = true;
    model.setCellRunner(std::make_unique<FakeRunner>(runner));
    BasicStudioView view(model);
    auto* run = find<QPushButton>(view, "run");
    model.runCell(model.cells()[0].id);
    ASSERT_TRUE(model.runningCell().has_value());
    EXPECT_FALSE(run->isEnabled());
    EXPECT_EQ(run->toolTip(), "Finish the Python cell first");
    // A running cell blocks only the start of a program; the library can still be changed and
    // browsed.
    EXPECT_TRUE(find<QToolButton>(view, "newProgram")->isEnabled());
    EXPECT_TRUE(view.rows()[0]->isEnabled());

    // The key press does not go through the disabled button, so the model has to refuse the run
    // itself and say why.
    QTest::keyClick(view.editor()->textView(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_FALSE(model.programActive());
    EXPECT_EQ(model.notice(), "Stop or finish the Python cell before running TI-BASIC.");

    // Delivers the outcome that was kept back. The cell's end is then waited for, as it need not
    // be over when this call returns.
    runner->held(CellRunOutcome{testing::resultWith("ok"), ""});
    testing::waitFor([&] { return !model.runningCell(); }, 5000);
    EXPECT_TRUE(run->isEnabled());
    EXPECT_EQ(run->toolTip(), "Run program \u00B7 Shift Return");
}

TEST_F(BasicStudio, SyntaxReferenceToggles)
{
    BasicStudioView view(model);
    EXPECT_FALSE(view.showReference());
    EXPECT_TRUE(find<WrappedTextView>(view, "reference")->isHidden());
    find<QToolButton>(view, "syntax")->click();
    EXPECT_TRUE(view.showReference());
    EXPECT_FALSE(find<WrappedTextView>(view, "reference")->isHidden());
    EXPECT_EQ(view.referenceText().toStdString(),
              "Store: 42→A or 42->A   ·   Display: Disp \"HELLO\",A\n"
              "Input: Prompt A,B   ·   Loops: For(I,1,10) … End\n"
              "If A>0 / Then / … / Else / … / End   ·   Calls: prgmNAME\n"
              "A–Z, θ and Ans are shared with the calculator and Python.");
    // The same button closes the reference again.
    find<QToolButton>(view, "syntax")->click();
    EXPECT_TRUE(find<WrappedTextView>(view, "reference")->isHidden());
}

// --- console --------------------------------------------------------------------

TEST_F(BasicStudio, ConsoleBeforeAnyRunAndWhileRunningSilently)
{
    BasicStudioView view(model);
    BasicConsoleView* console = view.console();
    EXPECT_EQ(console->statusCaption(), "READY");
    EXPECT_TRUE(console->lineCaption().isEmpty());
    EXPECT_TRUE(console->placeholderShown());
    EXPECT_FALSE(console->outputShown());
    EXPECT_EQ(console->answerRow(), BasicConsoleView::AnswerRow::none);
    EXPECT_FALSE(console->stopHintShown());

    model.runProgram(add("LOOP", "For(I,1,5000)\nEnd"));
    EXPECT_EQ(console->statusCaption(), "RUNNING");
    EXPECT_FALSE(console->placeholderShown());
    EXPECT_FALSE(console->outputShown());
    EXPECT_TRUE(console->stopHintShown());
    EXPECT_EQ(console->lineCaption(), "LOOP : 1");
    model.stopProgram();
    EXPECT_EQ(console->statusCaption(), "STOPPED");
    EXPECT_FALSE(console->stopHintShown());
}

TEST_F(BasicStudio, ConsoleInputTakesFocusAndAnswers)
{
    BasicStudioView view(model);
    view.resize(900, 900);
    // A widget can take the keyboard focus only in a window that is shown.
    view.show();
    BasicConsoleView* console = view.console();
    model.runProgram(add("ASK", "Input \"N?\",N\nDisp N*2"));
    step();
    ASSERT_EQ(console->answerRow(), BasicConsoleView::AnswerRow::input);
    EXPECT_TRUE(console->inputFocused());
    EXPECT_EQ(console->findChild<QLabel*>("inputPrompt")->text(), "N?");

    // A refused answer keeps the text and shows the error in orange.
    QLineEdit* field = console->inputField();
    // An unfinished expression, which the model refuses as an answer.
    QTest::keyClicks(field, "1+");
    EXPECT_EQ(model.basicInput(), "1+");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(console->answerRow(), BasicConsoleView::AnswerRow::input);
    EXPECT_TRUE(console->errorShown());
    EXPECT_EQ(field->text(), "1+");

    // Typed after the text that was kept, this makes "1+2". N becomes 3 and the program displays
    // 6.
    QTest::keyClicks(field, "2");
    console->submitButton()->click();
    EXPECT_FALSE(console->inputFocused());
    EXPECT_FALSE(console->errorShown());
    // The answer only lets the program go on; its remaining slices still have to be run.
    step();
    EXPECT_EQ(console->statusCaption(), "DONE");
    EXPECT_TRUE(console->outputShown());
    EXPECT_NE(console->outputText().indexOf("6"), -1);
    EXPECT_EQ(console->answerRow(), BasicConsoleView::AnswerRow::none);

    // Text over 4096 bytes cannot be typed in.
    model.runProgram(add("ASK2", "Input A"));
    step();
    // Model and field are both filled to exactly 4096 first, so the next key would make 4097 and
    // has to be dropped from both.
    model.setBasicInput(std::string(4096, '1'));
    field->setText(QString(4096, '1'));
    // Puts the caret at the end, so the key that follows would append.
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClicks(field, "2");
    EXPECT_EQ(model.basicInput().size(), 4096u);
    EXPECT_EQ(field->text().size(), 4096);
    model.stopProgram();
}

TEST_F(BasicStudio, ConsoleMenuAndPause)
{
    BasicStudioView view(model);
    BasicConsoleView* console = view.console();
    // Each branch displays its own number, and Stop keeps A and B from running on into the next
    // label.
    model.runProgram(add("PICK", "Menu(\"WHICH\",\"ONE\",A,\"TWO\",B,\"THREE\",C)\n"
                                 "Lbl A\nDisp 1\nStop\nLbl B\nPause \"WAIT\"\nDisp 2\nStop\nLbl C\nDisp 3"));
    step();
    ASSERT_EQ(console->answerRow(), BasicConsoleView::AnswerRow::choices);
    EXPECT_EQ(console->findChild<QLabel*>("choicePrompt")->text(), "WHICH");
    EXPECT_EQ(console->choiceTitles(), (std::vector<QString>{"1: ONE", "2: TWO", "3: THREE"}));
    // Index 1 is the second choice, "TWO", which jumps to label B. That branch pauses before it
    // displays 2.
    console->choiceButtons()[1]->click();
    step();
    ASSERT_EQ(model.basicStatus().kind(), TIBasicStatus::Kind::paused);
    EXPECT_EQ(console->answerRow(), BasicConsoleView::AnswerRow::resume);
    EXPECT_EQ(console->statusCaption(), "PAUSED \u00B7 PRESS ENTER");
    console->continueButton()->click();
    step();
    EXPECT_EQ(model.basicStatus().kind(), TIBasicStatus::Kind::finished);
    EXPECT_NE(console->outputText().indexOf("2"), -1);
    EXPECT_EQ(console->answerRow(), BasicConsoleView::AnswerRow::none);
}

TEST_F(BasicStudio, ConsoleShowsMenuChoicesAndOutputAsWritten)
{
    BasicStudioView view(model);
    BasicConsoleView* console = view.console();
    // Two Disp lines come before the menu, so there is a second output line whose distance from
    // the first can be measured.
    model.runProgram(add("AMP", "Disp \"R&D\"\nDisp 2\nMenu(\"PICK\",\"SALT & PEPPER\",A,\"A&&B\",B)\nLbl A\nLbl B"));
    step();
    ASSERT_EQ(console->answerRow(), BasicConsoleView::AnswerRow::choices);
    // The titles read as the program wrote them, an "&" being no mnemonic.
    EXPECT_EQ(console->choiceTitles(), (std::vector<QString>{"1: SALT & PEPPER", "2: A&&B"}));
    // Looks at the raw button text, where Qt would read a single "&" as marking a shortcut letter.
    // An empty mnemonic means that each one is escaped.
    for (QPushButton* button : console->choiceButtons())
        EXPECT_TRUE(QKeySequence::mnemonic(button->text()).isEmpty()) << button->text().toStdString();
    // The output keeps 3 pixels between its lines; the reference 4.
    EXPECT_TRUE(console->outputText().startsWith("R&D\n"));
    EXPECT_EQ(console->output()->lineSpacing(), 3);
    // The distance between two line tops is the font's height plus the spacing.
    EXPECT_EQ(console->output()->lineTop(1) - console->output()->lineTop(0),
              QFontMetrics(console->output()->font()).height() + 3);
    EXPECT_EQ(view.reference()->lineSpacing(), 4);
}

TEST_F(BasicStudio, ConsoleProgramErrorWithoutOutput)
{
    BasicStudioView view(model);
    BasicConsoleView* console = view.console();
    // Division by zero ends the program before it displays anything, so the error has to appear
    // with neither output nor placeholder beside it.
    model.runProgram(add("BAD", "1/0\u2192A"));
    step();
    ASSERT_TRUE(model.basicError().has_value());
    EXPECT_EQ(console->statusCaption(), "PROGRAM ERROR");
    EXPECT_TRUE(console->errorShown());
    EXPECT_EQ(console->errorText().toStdString(), *model.basicError());
    EXPECT_FALSE(console->placeholderShown());
    EXPECT_FALSE(console->outputShown());
}

TEST_F(BasicStudio, ConsoleOutputGrowsToItsLimitAlsoWhenShownAgain)
{
    auto live = std::make_unique<BasicStudioView>(model);
    model.runProgram(add("ONE", "Disp 1"));
    step();
    EXPECT_EQ(live->console()->outputHeight(), 60);
    // Thirty lines are more than the area may show at once, so its height stops at 150.
    model.runProgram(add("MANY", "For(I,1,30)\nDisp I\nEnd"));
    step();
    EXPECT_EQ(live->console()->outputHeight(), 150);
    // The first view is gone before the next is built; only the model still holds the output.
    live.reset();
    // The tab built anew after the run sizes the area from the text it finds.
    BasicStudioView again(model);
    // No step() runs here, so no new output arrives that could trigger the sizing; the height has
    // to be right from construction.
    EXPECT_EQ(again.console()->outputHeight(), 150);
}

} // namespace
} // namespace kx57
