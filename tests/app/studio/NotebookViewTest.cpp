#include "app/model/AppModel.h"
#include "app/model/Keys.h"
#include "app/studio/CodeEditor.h"
#include "app/studio/NotebookCellView.h"
#include "app/studio/NotebookView.h"
#include "app/studio/PythonTextView.h"
#include "app/studio/RunHint.h"
#include "app/studio/BasicStudioView.h"
#include "app/studio/WorkspaceView.h"
#include "app/studio/WrappedTextView.h"
#include "tests/app/studio/WheelEvents.h"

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

// The title as the button draws it: "&&" is one "&", a single "&" only marks
// the next letter as a mnemonic.
QString shownTitle(const QAbstractButton* button)
{
    QString shown;
    const QString text = button->text();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

// Runs the event loop until the condition holds or the time is up.
bool waitFor(const std::function<bool()>& condition, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Holds every run until the test answers it, then answers on another thread
// as the Python session does.
class HeldRunner : public CellRunner {
public:
    struct State {
        std::vector<std::string> codes;
        std::function<void(CellRunOutcome)> done;
    };
    explicit HeldRunner(std::shared_ptr<State> state) : state_(std::move(state)) {}
    void run(std::string code, VariableTable, double, std::function<void(CellRunOutcome)> done) override
    {
        state_->codes.push_back(std::move(code));
        state_->done = std::move(done);
    }

private:
    std::shared_ptr<State> state_;
};

void answer(HeldRunner::State& state, CellRunOutcome outcome)
{
    auto done = std::move(state.done);
    std::thread([&] { done(std::move(outcome)); }).join();
}

Bytes pngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return Bytes(data.begin(), data.end());
}

std::string numberedLines(int count)
{
    std::string source;
    for (int i = 1; i <= count; ++i)
        source += (i > 1 ? "\n" : "") + std::string("v") + std::to_string(i) + " = " + std::to_string(i);
    return source;
}

std::string exampleSource(const char* title)
{
    for (const NotebookView::Example& example : NotebookView::examples())
        if (example.title == QString::fromUtf8(title))
            return example.source;
    return {};
}

TEST(NotebookExamples, TextsAreTheModelsByteForByte)
{
    const auto& examples = NotebookView::examples();
    ASSERT_EQ(examples.size(), 4u);
    EXPECT_EQ(examples[0].title, QString::fromUtf8("Waves · NumPy + Matplotlib"));
    EXPECT_EQ(examples[1].title, QString::fromUtf8("Symbolic calculus · SymPy"));
    EXPECT_EQ(examples[2].title, QString::fromUtf8("Linear algebra · NumPy"));
    EXPECT_EQ(examples[3].title, QStringLiteral("Calculator bridge"));
    EXPECT_EQ(examples[0].source.size(), 404u);
    EXPECT_EQ(examples[1].source.size(), 226u);
    EXPECT_EQ(examples[2].source.size(), 291u);
    EXPECT_EQ(examples[3].source.size(), 272u);

    const std::string welcome =
        "# Your calculator, with a scientific imagination.\nimport math\n\n# Every calculator variable is available "
        "here.\nprint(f\"Last answer: {calc.get('Ans', 0):g}\")\n\n# Send a result straight back to the keypad.\n"
        "golden = (1 + math.sqrt(5)) / 2\nsend_to_calculator('G', golden)\ngolden";
    const std::string linear =
        "import numpy as np\n\nA = np.array([[3, 1], [1, 2]], dtype=float)\nb = np.array([9, 8], dtype=float)\n"
        "solution = np.linalg.solve(A, b)\nprint('Solution:', solution)\nprint('Eigenvalues:', "
        "np.linalg.eigvals(A))\nsend_to_calculator('A', float(solution[0]))\nsend_to_calculator('B', "
        "float(solution[1]))";
    EXPECT_EQ(examples[3].source, welcome);
    EXPECT_EQ(examples[2].source, linear);
    EXPECT_EQ(examples[0].source,
              "import numpy as np\nimport matplotlib.pyplot as plt\n\nx = np.linspace(-2 * np.pi, 2 * np.pi, 500)\n"
              "fig, ax = plt.subplots(figsize=(7, 3))\nax.plot(x, np.sin(x), color='#c95e36', label='sin(x)')\n"
              "ax.plot(x, np.cos(x), color='#377e78', label='cos(x)')\nax.set(title='Two ways to make a wave', "
              "xlabel='Radians')\nax.spines[['top', 'right']].set_visible(False)\nax.legend(frameon=False)\n"
              "fig.tight_layout()\nplt.show()");
    EXPECT_EQ(examples[1].source,
              "import sympy as sp\n\nx = sp.symbols('x')\nf = sp.sin(x) * sp.exp(-x / 4)\nprint('f(x) =', f)\n"
              "print('Derivative:', sp.diff(f, x).simplify())\nprint('Integral from 0 to pi:', sp.integrate(f, (x, 0, "
              "sp.pi)))\nsp.solve(x**2 - x - 1, x)");

    // A new notebook starts with the welcome text; MATRX adds the linear algebra.
    AppModel model(false);
    ASSERT_EQ(model.cells().size(), 1u);
    EXPECT_EQ(model.cells()[0].source, welcome);
    model.press(Keys::key("MATRX"));
    EXPECT_EQ(model.cells().back().source, linear);
}

TEST(NotebookView, ExamplesMenuAddsTheCellAndTheIntroFollowsTheWelcomeCell)
{
    AppModel model(false);
    NotebookView view(model);
    EXPECT_TRUE(view.showsIntro());
    ASSERT_EQ(view.cellViews().size(), 1u);

    const QList<QAction*> items = view.examplesButton()->menu()->actions();
    ASSERT_EQ(items.size(), 4);
    items[1]->trigger();
    ASSERT_EQ(model.cells().size(), 2u);
    EXPECT_EQ(model.cells()[1].source, exampleSource("Symbolic calculus · SymPy"));
    EXPECT_EQ(model.selectedCell(), model.cells()[1].id);
    EXPECT_TRUE(model.cells()[1].output.empty());
    EXPECT_EQ(model.runningCell(), std::nullopt);
    EXPECT_FALSE(view.showsIntro());
    ASSERT_EQ(view.cellViews().size(), 2u);
    EXPECT_EQ(view.cellViews()[1]->number(), 2);

    // Deleting back to the single welcome cell shows the card again.
    view.cellViews()[1]->deleteAction()->trigger();
    ASSERT_EQ(model.cells().size(), 1u);
    EXPECT_TRUE(view.showsIntro());

    // One typed character hides it.
    NotebookCellView* cell = view.cellViews()[0];
    QTest::keyClicks(cell->editor()->textView(), "x");
    EXPECT_EQ(model.cells()[0].source.size(), 273u);
    EXPECT_FALSE(view.showsIntro());

    // Deleting the last cell leaves one empty cell without the card.
    cell->deleteAction()->trigger();
    ASSERT_EQ(model.cells().size(), 1u);
    EXPECT_TRUE(model.cells()[0].source.empty());
    EXPECT_FALSE(view.showsIntro());
    ASSERT_EQ(view.cellViews().size(), 1u);
    EXPECT_EQ(view.cellViews()[0]->id(), model.cells()[0].id);
}

TEST(NotebookView, ExamplesArrowAndBridgeHintSpacing)
{
    AppModel model(false);
    NotebookView view(model);
    view.resize(760, 800);
    view.show();
    QApplication::processEvents();
    // The drop-down arrow follows the label, centred on it.
    QToolButton* examples = view.examplesButton();
    auto* arrow = examples->findChild<QLabel*>();
    ASSERT_NE(arrow, nullptr);
    EXPECT_LE(std::abs(arrow->geometry().center().y() - examples->rect().center().y()), 1);
    EXPECT_TRUE(examples->rect().contains(arrow->geometry()));
    // The bridge hint's text keeps 3 pixels between its lines.
    auto* hint = view.findChild<WrappedTextView*>("bridgeHint");
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text(), "Read keypad variables with calc['Ans']. Send a scalar back with send_to_calculator('A', value).");
    EXPECT_EQ(hint->lineSpacing(), 3);
    EXPECT_EQ(hint->lineTop(1) - hint->lineTop(0), QFontMetrics(hint->font()).lineSpacing() + 3);
}

TEST(NotebookView, AddCellKeepsTheViewsOfCellsThatStay)
{
    AppModel model(false);
    NotebookView view(model);
    NotebookCellView* first = view.cellViews()[0];
    view.addCellButton()->click();
    ASSERT_EQ(model.cells().size(), 2u);
    EXPECT_TRUE(model.cells()[1].source.empty());
    EXPECT_EQ(model.selectedCell(), model.cells()[1].id);
    ASSERT_EQ(view.cellViews().size(), 2u);
    EXPECT_EQ(view.cellViews()[0], first);
    EXPECT_EQ(view.cellViews()[1]->number(), 2);
    EXPECT_EQ(view.cellViews()[1]->gutterText(), QStringLiteral("1"));

    // Deleting the first renumbers the second.
    first->deleteAction()->trigger();
    ASSERT_EQ(view.cellViews().size(), 1u);
    EXPECT_EQ(view.cellViews()[0]->number(), 1);
}

TEST(NotebookView, AddedCellScrollsToTheTop)
{
    AppModel model(false);
    for (int i = 0; i < 6; ++i)
        model.addCell();
    // Nothing scrolls when the view is first shown with its selected cell in view.
    model.setSelectedCell(model.cells().front().id);
    NotebookView view(model);
    view.resize(700, 600);
    view.show();
    QApplication::processEvents();
    QScrollBar* bar = view.cellList()->verticalScrollBar();
    EXPECT_EQ(bar->value(), 0);
    view.addCellButton()->click();
    NotebookCellView* added = view.cellViews().back();
    EXPECT_TRUE(waitFor([&] { return bar->value() > 0 && bar->value() == std::min(added->y(), bar->maximum()); },
                        3000))
        << bar->value() << " " << added->y() << " " << bar->maximum();

    // Deleting another cell keeps the selection on the last cell: no scroll.
    bar->setValue(0);
    view.cellViews()[0]->deleteAction()->trigger();
    ASSERT_EQ(model.selectedCell(), model.cells().back().id);
    QTest::qWait(400);
    EXPECT_EQ(bar->value(), 0);
}

TEST(NotebookView, OpensWithTheSelectedCellInView)
{
    AppModel model(false);
    for (int i = 0; i < 7; ++i)
        model.addExample(numberedLines(12));
    WorkspaceView root(model);
    root.resize(1200, 900);
    model.setStudioTab(StudioTab::history);
    root.show();
    QApplication::processEvents();

    // A cell sent from another tab lands at the end and the tab switches.
    model.addExample("print('sent')");
    model.setStudioTab(StudioTab::notebook);
    QApplication::processEvents();
    auto* notebook = qobject_cast<NotebookView*>(root.tabContent());
    ASSERT_NE(notebook, nullptr);
    NotebookCellView* sent = notebook->cellViews().back();
    ASSERT_EQ(sent->id(), model.selectedCell());
    QWidget* viewport = notebook->cellList()->viewport();
    const QRect shown = QRect(sent->mapTo(viewport, QPoint(0, 0)), sent->size());
    EXPECT_GT(notebook->cellList()->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(viewport->rect().contains(shown)) << shown.y() << " " << viewport->height();

    // With the first cell selected the tab opens at the top.
    model.setSelectedCell(model.cells().front().id);
    model.setStudioTab(StudioTab::history);
    model.setStudioTab(StudioTab::notebook);
    QApplication::processEvents();
    notebook = qobject_cast<NotebookView*>(root.tabContent());
    EXPECT_EQ(notebook->cellList()->verticalScrollBar()->value(), 0);
}

TEST(NotebookView, WheelOverAnEditorShowingAllItsTextScrollsTheNotebook)
{
    AppModel model(false);
    for (int i = 0; i < 5; ++i)
        model.addExample(numberedLines(5));
    // 29 lines just fill the tallest editor: all shown, though its scroll range
    // (in lines) leaves one.
    model.addExample(numberedLines(29));
    model.addExample(numberedLines(60)); // more than its editor shows
    model.setSelectedCell(model.cells().front().id);
    NotebookView view(model);
    view.resize(700, 600);
    view.show();
    QApplication::processEvents();
    QScrollBar* list = view.cellList()->verticalScrollBar();
    ASSERT_EQ(list->value(), 0);

    NotebookCellView* shortCell = view.cellViews()[1];
    QWidget* editor = shortCell->editor()->textView()->viewport();
    test::wheel(editor, editor->rect().center(), -120);
    EXPECT_GT(list->value(), 0);
    EXPECT_EQ(shortCell->editor()->textView()->verticalScrollBar()->value(), 0);

    NotebookCellView* fullCell = view.cellViews()[6];
    ASSERT_EQ(fullCell->editor()->height(), 430);
    list->setValue(fullCell->y());
    QApplication::processEvents();
    int listed = list->value();
    editor = fullCell->editor()->textView()->viewport();
    test::wheel(editor, editor->rect().center(), -120);
    EXPECT_GT(list->value(), listed);
    EXPECT_EQ(fullCell->editor()->textView()->verticalScrollBar()->value(), 0);

    // An editor with more text than it shows scrolls it first.
    NotebookCellView* longCell = view.cellViews().back();
    list->setValue(longCell->y());
    QApplication::processEvents();
    listed = list->value();
    editor = longCell->editor()->textView()->viewport();
    test::wheel(editor, editor->rect().center(), -120);
    EXPECT_GT(longCell->editor()->textView()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(list->value(), listed);
}

TEST(NotebookView, LongOutputLinesWrapWithinTheCard)
{
    AppModel model(false);
    NotebookCell cell;
    cell.id = Uuid::random();
    cell.source = "print('x' * 400)";
    cell.output = "short\n" + std::string(400, 'x') + "\n" + std::string(30, 'y') + " " + std::string(300, 'z') + "\n";
    model.setCells({cell});
    NotebookView view(model);
    view.resize(700, 600);
    view.show();
    QApplication::processEvents();
    WrappedTextView* output = view.cellViews()[0]->outputView();
    QWidget* viewport = view.cellList()->viewport();
    // No sideways scrolling: the list's content and the output stay within the view.
    EXPECT_LE(view.cellList()->widget()->width(), viewport->width());
    EXPECT_LE(output->mapTo(viewport, QPoint(output->width(), 0)).x(), viewport->width());
    const QFontMetricsF metrics(output->font());
    int lines = 0;
    QString shown;
    for (const WrappedTextView::Line& line : output->lines(output->width())) {
        const QString text = output->text().mid(line.start, line.length);
        EXPECT_LE(metrics.horizontalAdvance(text.trimmed()), output->width()) << text.toStdString();
        shown += text;
        ++lines;
    }
    EXPECT_GE(lines, 10);
    EXPECT_EQ(shown, QString(output->text()).remove(u'\n')); // every character on a line
    EXPECT_EQ(output->height(), output->heightForWidth(output->width()));
    // Three pixels between the lines of the output.
    EXPECT_EQ(output->lineTop(1) - output->lineTop(0), QFontMetrics(output->font()).lineSpacing() + 3);
}

TEST(NotebookView, InspectorCountAnswerAndCollapse)
{
    AppModel model(false);
    NotebookView view(model);
    EXPECT_EQ(view.objectCount(), QStringLiteral("0 objects"));
    EXPECT_EQ(view.answerReadout(), QStringLiteral("Ans = 0"));
    model.setExpression("6*7");
    model.evaluate();
    EXPECT_EQ(view.answerReadout(), QStringLiteral("Ans = 42"));

    model.setPythonVariables({{"x", "int", "1"}});
    EXPECT_EQ(view.objectCount(), QStringLiteral("1 objects"));
    EXPECT_EQ(view.variableRows(), 1);
    EXPECT_EQ(view.answerReadout(), QString());
    model.setPythonVariables({{"x", "int", "1"}, {"y", "str", "'a'\n'b'\n'c'"}, {"z", "float", "2.5"}});
    EXPECT_EQ(view.objectCount(), QStringLiteral("3 objects"));
    EXPECT_EQ(view.variableRows(), 3);
    // A value's own line breaks count towards its two lines.
    {
        std::vector<int> lines;
        for (QScrollArea* area : view.findChildren<QScrollArea*>())
            if (area != view.cellList())
                for (QWidget* widget : area->widget()->findChildren<QWidget*>())
                    if (!widget->layout() && widget->hasHeightForWidth() &&
                        QByteArray(widget->metaObject()->className()) == "QWidget")
                        lines.push_back(widget->heightForWidth(400) / QFontMetrics(widget->font()).lineSpacing());
        EXPECT_EQ(lines, (std::vector<int>{1, 2, 1}));
    }

    view.inspectorHeader()->click();
    EXPECT_FALSE(view.showVariables());
    EXPECT_EQ(view.variableRows(), 0);
    EXPECT_EQ(view.objectCount(), QStringLiteral("3 objects"));
    view.inspectorHeader()->click();
    EXPECT_EQ(view.variableRows(), 3);

    // The reset empties the list and says so in the kernel status.
    view.resetButton()->click();
    EXPECT_TRUE(model.pythonVariables().empty());
    EXPECT_EQ(model.kernelStatus(), "Kernel reset");
    EXPECT_EQ(view.objectCount(), QStringLiteral("0 objects"));
    EXPECT_EQ(view.answerReadout(), QStringLiteral("Ans = 42"));
}

TEST(NotebookView, InspectorStartsExpandedWhenTheTabIsShownAgain)
{
    AppModel model(false);
    WorkspaceView root(model);
    auto* notebook = qobject_cast<NotebookView*>(root.tabContent());
    ASSERT_NE(notebook, nullptr);
    notebook->inspectorHeader()->click();
    EXPECT_FALSE(notebook->showVariables());
    model.setStudioTab(StudioTab::history);
    model.setStudioTab(StudioTab::notebook);
    notebook = qobject_cast<NotebookView*>(root.tabContent());
    ASSERT_NE(notebook, nullptr);
    EXPECT_TRUE(notebook->showVariables());
}

TEST(NotebookCellView, GutterAndEditorHeight)
{
    struct Case {
        std::size_t lines;
        int height;
    };
    for (Case c : {Case{1, 135}, Case{6, 135}, Case{7, 142}, Case{10, 190}, Case{24, 414}, Case{25, 430},
                   Case{80, 430}})
        EXPECT_EQ(NotebookCellView::editorHeight(c.lines), c.height) << c.lines;
    EXPECT_EQ(NotebookCellView::lineCount(""), 1u);
    EXPECT_EQ(NotebookCellView::lineCount("a\nb"), 2u);
    EXPECT_EQ(NotebookCellView::lineCount("a\nb\n"), 3u);
    EXPECT_EQ(NotebookCellView::lineNumbers(3), QStringLiteral("1\n2\n3"));

    AppModel model(false);
    model.addExample("1\n2\n3\n4\n5\n6\n7");
    const Uuid id = model.cells().back().id;
    NotebookCellView view(model, id, 2);
    EXPECT_EQ(view.gutterText(), QStringLiteral("1\n2\n3\n4\n5\n6\n7"));
    EXPECT_EQ(view.editor()->height(), 142);
    model.setCellSource(id, "x");
    EXPECT_EQ(view.gutterText(), QStringLiteral("1"));
    EXPECT_EQ(view.editor()->height(), 135);
    EXPECT_EQ(view.editor()->text(), "x");

    // A cell that is gone: empty editor, one line, typing dropped.
    model.deleteCell(id);
    EXPECT_EQ(view.editor()->text(), "");
    EXPECT_EQ(view.gutterText(), QStringLiteral("1"));
    EXPECT_EQ(view.editor()->height(), 135);
    QTest::keyClicks(view.editor()->textView(), "y");
    for (const NotebookCell& cell : model.cells())
        EXPECT_NE(cell.source, "y");
}

TEST(NotebookCellView, GutterNumbersStandBesideTheirLines)
{
    AppModel model(false);
    // A paragraph that wraps, and more lines than the editor shows.
    std::string source = "a = 1\nb = 2\ns = '" + std::string(200, 'w') + "'\n" + numberedLines(40);
    model.addExample(source);
    const Uuid id = model.cells().back().id;
    NotebookCellView cell(model, id, 2);
    cell.resize(520, cell.sizeHint().height());
    cell.show();
    QApplication::processEvents();
    PythonTextView* text = cell.editor()->textView();
    EXPECT_EQ(cell.gutter()->height(), cell.editor()->height());

    auto expectBeside = [&] {
        const std::vector<NotebookCellView::GutterNumber> numbers = cell.gutterNumbers();
        ASSERT_FALSE(numbers.empty());
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            const NotebookCellView::GutterNumber& number = numbers[i];
            if (i > 0) {
                EXPECT_EQ(number.number, numbers[i - 1].number + 1);
            }
            const QTextBlock block = text->document()->findBlockByNumber(number.number - 1);
            const QRect line = text->cursorRect(QTextCursor(block));
            const int top = cell.gutter()->mapFromGlobal(text->viewport()->mapToGlobal(line.topLeft())).y();
            EXPECT_NEAR(number.top, top, 1) << "number " << number.number;
        }
    };
    expectBeside();
    const std::vector<NotebookCellView::GutterNumber> first = cell.gutterNumbers();
    ASSERT_GE(first.size(), 4u);
    EXPECT_EQ(first[0].number, 1);
    const int lineSpacing = QFontMetrics(text->font()).lineSpacing();
    EXPECT_EQ(first[1].top - first[0].top, lineSpacing);
    EXPECT_GE(first[3].top - first[2].top, 3 * lineSpacing); // the wrapped paragraph

    // Scrolled to its end, the editor shows the last numbers beside their lines.
    text->verticalScrollBar()->setValue(text->verticalScrollBar()->maximum());
    QApplication::processEvents();
    expectBeside();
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
    ASSERT_EQ(hints.size(), 2u);
    for (QLabel* hint : hints) {
        EXPECT_EQ(hint->accessibleName(), QString::fromUtf8("⇧↩"));
        const QImage image = hint->pixmap().toImage();
        ASSERT_FALSE(image.isNull());
        EXPECT_GE(image.height() / image.devicePixelRatio(), 11);
        // Ink in both halves, in the muted colour: two signs, neither a blank box.
        int left = 0, right = 0;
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
    const std::string full(AppModel::maximumCellSourceBytes - 1, 'a');
    model.setCellSource(id, full);
    NotebookCellView view(model, id, 1);
    ASSERT_EQ(view.editor()->text(), full);
    QTextCursor cursor = view.editor()->textView()->textCursor();
    cursor.movePosition(QTextCursor::End);
    view.editor()->textView()->setTextCursor(cursor);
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
    EXPECT_EQ(NotebookCellView::durationText(2.675), QStringLiteral("2.67 s"));
}

TEST(NotebookCellView, RunSlotMenuAndResultsFollowTheModel)
{
    AppModel model(false);
    auto runs = std::make_shared<HeldRunner::State>();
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
    EXPECT_EQ(runs->codes[0], "print(1)");
    EXPECT_EQ(shownTitle(cellB.runButton()), QStringLiteral("Stop & reset"));
    EXPECT_TRUE(cellB.runButton()->isEnabled());
    EXPECT_FALSE(cellB.menuButton()->isEnabled());
    EXPECT_EQ(cellA.runButton()->text(), QStringLiteral("Run"));
    EXPECT_FALSE(cellA.runButton()->isEnabled());
    EXPECT_TRUE(cellA.menuButton()->isEnabled());
    // The source stays editable during the run.
    QTest::keyClicks(cellB.editor()->textView(), "#");
    EXPECT_EQ(model.cells()[1].source, "#print(1)");

    PythonResult result;
    result.output = "1\n";
    result.duration = 0.004;
    result.plots = {pngBytes(40, 20), Bytes{1, 2, 3}, pngBytes(10, 10)};
    answer(*runs, CellRunOutcome{result, {}});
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
    EXPECT_FALSE(cellB.showsOutput());
    EXPECT_EQ(cellB.plotCount(), 0);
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
    model.createProgram(std::string("ASK"), "Input A");
    model.runProgram();
    ASSERT_TRUE(model.basicStatus().isActive());
    EXPECT_EQ(cell.runButton()->text(), QStringLiteral("Run"));
    EXPECT_FALSE(cell.runButton()->isEnabled());
    QTest::keyClick(cell.editor()->textView(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(runs->codes.empty());
    EXPECT_EQ(model.notice(), "Stop or finish the TI-BASIC program before running Python.");
    model.stopProgram();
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
    ASSERT_TRUE(waitFor([&] { return !model.runningCell(); }, 60000));
    EXPECT_EQ(model.kernelStatus(), "Ready") << model.cells()[0].output;
    EXPECT_TRUE(welcome->outputText().startsWith(QStringLiteral("Last answer: 0"))) << welcome->outputText().toStdString();
    EXPECT_FALSE(welcome->durationShown().isEmpty());
    ASSERT_TRUE(model.variables().count("G"));
    EXPECT_NE(view.objectCount(), QStringLiteral("0 objects"));

    model.addExample("while True:\n    pass");
    NotebookCellView* loop = view.cellViews().back();
    loop->runButton()->click();
    ASSERT_EQ(shownTitle(loop->runButton()), QStringLiteral("Stop & reset"));
    QTest::qWait(300);
    loop->runButton()->click();
    ASSERT_TRUE(waitFor([&] { return !model.runningCell(); }, 10000));
    EXPECT_EQ(model.cells().back().output,
              "Python execution stopped. Run previous cells to restore kernel variables.");
    EXPECT_EQ(loop->outputText(),
              QStringLiteral("Python execution stopped. Run previous cells to restore kernel variables."));
    EXPECT_EQ(view.objectCount(), QStringLiteral("0 objects"));
    EXPECT_EQ(loop->runButton()->text(), QStringLiteral("Run"));
}

} // namespace
} // namespace kx57
