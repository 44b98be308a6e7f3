/*
 * Drives single notebook cards against a real AppModel: typing and run requests go from the card
 * into the model, and sources, outputs, durations and button states come back from it. A card
 * knows its cell by id, so the tests move, edit and delete cells in the model and look at whether
 * the card follows. For most run tests HeldRunner records the code and keeps the callback, which
 * lets a test look at the state during a run. answer() then completes the run from a second
 * thread, after which the test must wait until the model clears runningCell(). The last test
 * leaves the model's own runner in place and executes Python.
 */
#include "app/model/AppModel.h"
#include "app/model/Keys.h"
#include "app/studio/WorkspaceView.h"
#include "app/studio/basic/BasicStudioView.h"
#include "app/studio/notebook/NotebookCellView.h"
#include "app/studio/notebook/NotebookView.h"
#include "app/widgets/CodeEditor.h"
#include "app/widgets/PythonTextView.h"
#include "app/widgets/RunHint.h"
#include "app/widgets/WrappedTextView.h"
#include "tests/app/studio/NotebookTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

namespace kx57 {
namespace {

using testing::numberedLines;
using testing::pngBytes;
using testing::waitFor;

// The title as the button draws it: "&&" is one "&", a single "&" only marks
// the next letter as a mnemonic.
QString shownTitle(const QAbstractButton* button)
{
    // A "&" with a letter after it is skipped and that letter is taken, so "Stop && reset" gives
    // "Stop & reset" and "&Run" gives "Run". A "&" at the very end has nothing to mark and is
    // kept.
    QString shown;
    const QString text = button->text();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

// Holds every run until the test answers it, then answers on another thread
// as the Python session does.
class HeldRunner : public CellRunner {
public:
    // Shared between the runner and the test, because the model takes ownership of the runner and
    // the test still has to see the codes and answer the run.
    struct State {
        std::vector<std::string> codes;
        // Holds one callback: a second run before answer() would overwrite the first.
        std::function<void(CellRunOutcome)> done;
    };
    explicit HeldRunner(std::shared_ptr<State> state) : state_(std::move(state)) {}
    void run(std::string code, VariableTable, double, std::function<void(CellRunOutcome)> done) override
    {
        // Returns without calling done, so the model counts the cell as running until answer() is
        // called.
        state_->codes.push_back(std::move(code));
        state_->done = std::move(done);
    }

private:
    std::shared_ptr<State> state_;
};

void answer(HeldRunner::State& state, CellRunOutcome outcome)
{
    // The callback is taken out of the state before it is called, so a run started from within it
    // can store its own. The thread may capture by reference because join() keeps both objects
    // alive until it ends. That join does not show that the model has taken in the outcome, so
    // callers wait for runningCell() to clear.
    auto done = std::move(state.done);
    std::thread([&] { done(std::move(outcome)); }).join();
}

TEST(NotebookCellView, GutterAndEditorHeight)
{
    struct Case {
        std::size_t lines;
        int height;
    };
    // The expected heights are 16 pixels a line plus 30, held between 135 and 430. Six lines would
    // give 126 and are raised to 135; seven give 7 * 16 + 30 = 142; 25 give exactly 430, and 80
    // lines stay there.
    for (Case c : {Case{1, 135}, Case{6, 135}, Case{7, 142}, Case{10, 190}, Case{24, 414}, Case{25, 430},
                   Case{80, 430}})
        EXPECT_EQ(NotebookCellView::editorHeight(c.lines), c.height) << c.lines;
    // The count is one more than the number of line breaks: an empty text has one line, and a
    // break at the end opens another.
    EXPECT_EQ(NotebookCellView::lineCount(""), 1u);
    EXPECT_EQ(NotebookCellView::lineCount("a\nb"), 2u);
    EXPECT_EQ(NotebookCellView::lineCount("a\nb\n"), 3u);
    EXPECT_EQ(NotebookCellView::lineNumbers(3), QStringLiteral("1\n2\n3"));

    AppModel model(false);
    model.addExample("1\n2\n3\n4\n5\n6\n7");
    // A new model already has one cell, so the example is appended behind it and the card gets
    // number 2.
    const Uuid id = model.cells().back().id;
    NotebookCellView view(model, id, 2);
    EXPECT_EQ(view.gutterText(), QStringLiteral("1\n2\n3\n4\n5\n6\n7"));
    EXPECT_EQ(view.editor()->height(), 142);
    // The change is made in the model, not in the editor, so text, gutter and height must all
    // follow from the model's notification.
    model.setCellSource(id, "x");
    EXPECT_EQ(view.gutterText(), QStringLiteral("1"));
    EXPECT_EQ(view.editor()->height(), 135);
    EXPECT_EQ(view.editor()->text(), "x");

    // A cell that is gone: empty editor, one line, typing dropped.
    model.deleteCell(id);
    EXPECT_EQ(view.editor()->text(), "");
    EXPECT_EQ(view.gutterText(), QStringLiteral("1"));
    EXPECT_EQ(view.editor()->height(), 135);
    // The card outlives its cell here. What is typed must not end up in the cell that remains,
    // which the loop below looks for.
    QTest::keyClicks(view.editor()->textView(), "y");
    for (const NotebookCell& cell : model.cells())
        EXPECT_NE(cell.source, "y");
}

// A cell's view finds its cell wherever the list moves it, and sees it go.
TEST(NotebookCellView, FollowsItsCellWhereverTheListMovesIt)
{
    AppModel model(false);
    std::vector<NotebookCell> cells(3);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        cells[i].id = Uuid::random();
        cells[i].source = "cell " + std::to_string(i);
    }
    model.setCells(cells);
    NotebookCellView first(model, cells[0].id, 1);
    NotebookCellView last(model, cells[2].id, 3);
    EXPECT_EQ(first.editor()->text(), "cell 0");
    EXPECT_EQ(last.editor()->text(), "cell 2");

    cells[2].source = "moved to the front";
    // Same ids in the opposite order. A card that remembered an index would now show the other
    // cell's text.
    model.setCells({cells[2], cells[1], cells[0]});
    EXPECT_EQ(first.editor()->text(), "cell 0");
    EXPECT_EQ(last.editor()->text(), "moved to the front");
    model.deleteCell(cells[1].id);
    // With the middle cell gone, cells[0] stands at index 1 in the model, a place it has not had
    // before. The edit must still reach the first card and leave the other alone.
    model.setCellSource(cells[0].id, "first, now second");
    EXPECT_EQ(first.editor()->text(), "first, now second");
    EXPECT_EQ(last.editor()->text(), "moved to the front");
    model.deleteCell(cells[2].id);
    EXPECT_EQ(last.editor()->text(), "");
    EXPECT_EQ(first.editor()->text(), "first, now second");
}

TEST(NotebookCellView, GutterNumbersStandBesideTheirLines)
{
    AppModel model(false);
    // A paragraph that wraps, and more lines than the editor shows.
    std::string source = "a = 1\nb = 2\ns = '" + std::string(200, 'w') + "'\n" + numberedLines(40);
    model.addExample(source);
    const Uuid id = model.cells().back().id;
    NotebookCellView cell(model, id, 2);
    // The card gets the height it asks for, so its layout need not squeeze the editor.
    cell.resize(520, cell.sizeHint().height());
    cell.show();
    QApplication::processEvents();
    PythonTextView* text = cell.editor()->textView();
    EXPECT_EQ(cell.gutter()->height(), cell.editor()->height());

    // Compares each gutter number with the place where the editor draws that line. The ASSERT
    // inside leaves only the lambda, not the test.
    auto expectBeside = [&] {
        const std::vector<NotebookCellView::GutterNumber> numbers = cell.gutterNumbers();
        ASSERT_FALSE(numbers.empty());
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            const NotebookCellView::GutterNumber& number = numbers[i];
            if (i > 0) {
                // Consecutive numbers: the rows that a wrapped paragraph adds get no number of
                // their own.
                EXPECT_EQ(number.number, numbers[i - 1].number + 1);
            }
            // Blocks count from 0 and gutter numbers from 1. A block is one source line however
            // many rows it takes.
            const QTextBlock block = text->document()->findBlockByNumber(number.number - 1);
            const QRect line = text->cursorRect(QTextCursor(block));
            // The gutter and the text viewport are different widgets, so the line's top goes
            // through global coordinates into the gutter's own. One pixel of difference is
            // allowed.
            const int top = cell.gutter()->mapFromGlobal(text->viewport()->mapToGlobal(line.topLeft())).y();
            EXPECT_NEAR(number.top, top, 1) << "number " << number.number;
        }
    };
    expectBeside();
    const std::vector<NotebookCellView::GutterNumber> first = cell.gutterNumbers();
    ASSERT_GE(first.size(), 4u);
    EXPECT_EQ(first[0].number, 1);
    const int lineSpacing = QFontMetrics(text->font()).lineSpacing();
    // "a = 1" and "b = 2" take one row each. The third line has 206 characters and has to fill at
    // least three rows at this width, which pushes number 4 down by at least three line spacings.
    EXPECT_EQ(first[1].top - first[0].top, lineSpacing);
    EXPECT_GE(first[3].top - first[2].top, 3 * lineSpacing); // the wrapped paragraph

    // Scrolled to its end, the editor shows the last numbers beside their lines.
    text->verticalScrollBar()->setValue(text->verticalScrollBar()->maximum());
    QApplication::processEvents();
    expectBeside();
    // Three lines in front and 40 numbered ones make 43.
    EXPECT_EQ(cell.gutterNumbers().back().number, 43);
    EXPECT_GT(cell.gutterNumbers().front().number, 1);
}

TEST(NotebookCellView, RunHintDrawsBothSigns)
{
    AppModel model(false);
    NotebookCellView cell(model, model.cells()[0].id, 1);
    BasicStudioView basic(model);
    std::vector<QLabel*> hints{cell.runHint()};
    for (RunHint* hint : basic.findChildren<RunHint*>())
        hints.push_back(hint);
    // One hint comes from the cell and exactly one from the BASIC view. Without this count, a hint
    // missing there would let the loop pass unnoticed.
    ASSERT_EQ(hints.size(), 2u);
    for (QLabel* hint : hints) {
        EXPECT_EQ(hint->accessibleName(), QString::fromUtf8("⇧↩"));
        const QImage image = hint->pixmap().toImage();
        ASSERT_FALSE(image.isNull());
        // The image is measured in device pixels, so its height is divided by the pixel ratio
        // before it is compared with 11 logical pixels.
        EXPECT_GE(image.height() / image.devicePixelRatio(), 11);
        // Ink in both halves, in the muted colour: two signs, neither a blank box.
        int left = 0, right = 0;
        // A pixel counts as ink when it is more than half opaque, and is credited to the left or
        // right half by its column. The limits below ask for more than 20 in each half, so one
        // sign drawn alone at a side fails.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 128)
                    ++(x < image.width() / 2 ? left : right);
        EXPECT_GT(left, 20);
        EXPECT_GT(right, 20);
    }
}

TEST(NotebookCellView, EditRefusedByTheModelShowsTheModelsSource)
{
    AppModel model(false);
    const Uuid id = model.cells()[0].id;
    // One byte below the limit: "b" alone would still fit, while "bc" goes one byte over.
    const std::string full(AppModel::maximumCellSourceBytes - 1, 'a');
    model.setCellSource(id, full);
    NotebookCellView view(model, id, 1);
    ASSERT_EQ(view.editor()->text(), full);
    // Text is inserted at the caret, so the caret is put at the end first.
    QTextCursor cursor = view.editor()->textView()->textCursor();
    cursor.movePosition(QTextCursor::End);
    view.editor()->textView()->setTextCursor(cursor);
    // Both characters arrive as one edit, and that edit is refused whole. The editor must go back
    // to the model's text and not keep the "b" that would have fitted.
    view.editor()->textView()->insertPlainText(QStringLiteral("bc"));
    EXPECT_EQ(model.cells()[0].source, full);
    EXPECT_TRUE(model.notice().has_value());
    EXPECT_EQ(view.editor()->text(), full);
}

TEST(NotebookCellView, DurationText)
{
    EXPECT_EQ(NotebookCellView::durationText(0.004), QStringLiteral("0.00 s"));
    EXPECT_EQ(NotebookCellView::durationText(0.42), QStringLiteral("0.42 s"));
    EXPECT_EQ(NotebookCellView::durationText(12), QStringLiteral("12.00 s"));
    // Ties round as the C library's "%.2f" does.
    EXPECT_EQ(NotebookCellView::durationText(0.125), QStringLiteral("0.12 s"));
    // 0.125 is exact in binary, a true tie, and goes to the even digit: 0.12. The double nearest
    // to 2.675 lies slightly below it, so it gives 2.67 and not 2.68.
    EXPECT_EQ(NotebookCellView::durationText(2.675), QStringLiteral("2.67 s"));
}

TEST(NotebookCellView, RunSlotMenuAndResultsFollowTheModel)
{
    AppModel model(false);
    auto runs = std::make_shared<HeldRunner::State>();
    // The runner must be in place before a cell is run. The test keeps its own pointer to the
    // state because the runner itself now belongs to the model.
    model.setCellRunner(std::make_unique<HeldRunner>(runs));
    model.addExample("print(1)");
    const Uuid a = model.cells()[0].id;
    const Uuid b = model.cells()[1].id;
    NotebookCellView cellA(model, a, 1);
    NotebookCellView cellB(model, b, 2);
    EXPECT_EQ(cellA.runButton()->text(), QStringLiteral("Run"));
    EXPECT_TRUE(cellA.runButton()->isEnabled());
    EXPECT_EQ(cellA.durationShown(), QString());
    EXPECT_FALSE(cellA.showsOutput());

    // Shift-Return in B's editor runs B.
    QTest::keyClick(cellB.editor()->textView(), Qt::Key_Return, Qt::ShiftModifier);
    ASSERT_EQ(model.runningCell(), b);
    ASSERT_EQ(runs->codes.size(), 1u);
    // The runner gets the source as it was when the run began. The "#" typed further down changes
    // the cell but not this recorded code.
    EXPECT_EQ(runs->codes[0], "print(1)");
    EXPECT_EQ(shownTitle(cellB.runButton()), QStringLiteral("Stop & reset"));
    EXPECT_TRUE(cellB.runButton()->isEnabled());
    EXPECT_FALSE(cellB.menuButton()->isEnabled());
    // One run at a time: the running cell's button turns into the stop button, while the other
    // cell keeps the title "Run" but cannot be clicked. With the menu it is the other way round:
    // the running cell's is disabled.
    EXPECT_EQ(cellA.runButton()->text(), QStringLiteral("Run"));
    EXPECT_FALSE(cellA.runButton()->isEnabled());
    EXPECT_TRUE(cellA.menuButton()->isEnabled());
    // The source stays editable during the run.
    QTest::keyClicks(cellB.editor()->textView(), "#");
    // The caret is still at the start of the text, so the sign lands before "print(1)".
    EXPECT_EQ(model.cells()[1].source, "#print(1)");

    PythonResult result;
    result.output = "1\n";
    result.duration = 0.004;
    // The broken entry stands between two good images, so a card that stopped at the first failure
    // would show one plot instead of two.
    result.plots = {pngBytes(40, 20), Bytes{1, 2, 3}, pngBytes(10, 10)};
    answer(*runs, CellRunOutcome{result, {}});
    // The outcome comes from another thread and reaches the model only while events are handled,
    // so the test waits instead of checking at once.
    ASSERT_TRUE(waitFor([&] { return !model.runningCell(); }, 5000));
    EXPECT_EQ(cellB.runButton()->text(), QStringLiteral("Run"));
    EXPECT_TRUE(cellB.menuButton()->isEnabled());
    EXPECT_TRUE(cellA.runButton()->isEnabled());
    EXPECT_EQ(cellB.durationShown(), QStringLiteral("0.00 s"));
    EXPECT_TRUE(cellB.showsOutput());
    EXPECT_EQ(cellB.outputText(), QStringLiteral("1\n"));
    // Bytes that are no image are skipped.
    EXPECT_EQ(cellB.plotCount(), 2);

    // A new run keeps the old duration until it completes; a failure keeps it too.
    cellB.runButton()->click();
    ASSERT_EQ(model.runningCell(), b);
    EXPECT_EQ(cellB.durationShown(), QStringLiteral("0.00 s"));
    // Output and plots go as soon as the new run starts; the duration is the one thing carried
    // over.
    EXPECT_FALSE(cellB.showsOutput());
    EXPECT_EQ(cellB.plotCount(), 0);
    // No result, only a message: the card shows that message as its output.
    answer(*runs, CellRunOutcome{std::nullopt, "Broken"});
    ASSERT_TRUE(waitFor([&] { return !model.runningCell(); }, 5000));
    EXPECT_EQ(cellB.durationShown(), QStringLiteral("0.00 s"));
    EXPECT_EQ(cellB.outputText(), QStringLiteral("Broken"));
}

TEST(NotebookCellView, ProgramActivityDisablesRunAndShiftReturnBringsTheNotice)
{
    AppModel model(false);
    auto runs = std::make_shared<HeldRunner::State>();
    model.setCellRunner(std::make_unique<HeldRunner>(runs));
    NotebookCellView cell(model, model.cells()[0].id, 1);
    // "Input A" waits for a value, so the program stays active for as long as the test needs.
    model.createProgram(std::string("ASK"), "Input A");
    model.runProgram();
    ASSERT_TRUE(model.basicStatus().isActive());
    EXPECT_EQ(cell.runButton()->text(), QStringLiteral("Run"));
    EXPECT_FALSE(cell.runButton()->isEnabled());
    // The key does not go through the disabled button, so the model has to refuse the run itself:
    // the runner receives no code and the notice says why.
    QTest::keyClick(cell.editor()->textView(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(runs->codes.empty());
    EXPECT_EQ(model.notice(), "Stop or finish the TI-BASIC program before running Python.");
    model.stopProgram();
    // The button must come back without any change to the cell, just because the program ended.
    EXPECT_TRUE(cell.runButton()->isEnabled());
}

// Through the real kernel: the welcome cell, then a cell stopped by its button.
TEST(NotebookCellView, RunsThroughTheKernelAndStopsAnEndlessLoop)
{
    AppModel model(false);
    NotebookView view(model);
    NotebookCellView* welcome = view.cellViews()[0];
    welcome->runButton()->click();
    ASSERT_EQ(model.runningCell(), model.cells()[0].id);
    // Waits up to a minute for the first run. If it fails, the cell's output is printed with the
    // status check below.
    ASSERT_TRUE(waitFor([&] { return !model.runningCell(); }, 60000));
    EXPECT_EQ(model.kernelStatus(), "Ready") << model.cells()[0].output;
    // A new model's answer is 0, which the welcome cell reads through calc and prints.
    EXPECT_TRUE(welcome->outputText().startsWith(QStringLiteral("Last answer: 0"))) << welcome->outputText().toStdString();
    EXPECT_FALSE(welcome->durationShown().isEmpty());
    // The welcome cell sends its golden value to G, so finding G in the model shows that the way
    // back to the calculator works too.
    ASSERT_TRUE(model.variables().count("G"));
    EXPECT_NE(view.objectCount(), QStringLiteral("0 objects"));

    model.addExample("while True:\n    pass");
    NotebookCellView* loop = view.cellViews().back();
    loop->runButton()->click();
    ASSERT_EQ(shownTitle(loop->runButton()), QStringLiteral("Stop & reset"));
    // Gives the loop time to be really executing before it is stopped, while events go on being
    // handled.
    QTest::qWait(300);
    // The same button as before: during a run, a click stops it.
    loop->runButton()->click();
    ASSERT_TRUE(waitFor([&] { return !model.runningCell(); }, 10000));
    EXPECT_EQ(model.cells().back().output,
              "Python execution stopped. Run previous cells to restore kernel variables.");
    EXPECT_EQ(loop->outputText(),
              QStringLiteral("Python execution stopped. Run previous cells to restore kernel variables."));
    // The first cell had left objects in the kernel. Stopping the loop discards them with the
    // kernel's state, which is why the message asks to run previous cells again.
    EXPECT_EQ(view.objectCount(), QStringLiteral("0 objects"));
    EXPECT_EQ(loop->runButton()->text(), QStringLiteral("Run"));
}

} // namespace
} // namespace kx57
