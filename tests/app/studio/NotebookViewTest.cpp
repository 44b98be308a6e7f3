/*
 * Tests the whole notebook tab against a real AppModel: its example texts, its list of cards,
 * scrolling, and the variable inspector under the list. Changes are made in the model or through
 * the view's own buttons, and the tests then compare model, cards and geometry. The list builds
 * cards just for the cells in or near sight and reckons the places of the rest, so the order of
 * calls matters: cellViews() hands out a card for every cell, while builtCellView() and
 * builtCellCount() report what exists already. settle() has to run before geometry or card counts
 * are read after a scroll or resize.
 */
#include "app/model/AppModel.h"
#include "app/model/Keys.h"
#include "app/studio/WorkspaceView.h"
#include "app/studio/basic/BasicStudioView.h"
#include "app/studio/notebook/NotebookCellView.h"
#include "app/studio/notebook/NotebookExamples.h"
#include "app/studio/notebook/NotebookView.h"
#include "app/style/Fonts.h"
#include "app/widgets/CodeEditor.h"
#include "app/widgets/PythonTextView.h"
#include "app/widgets/RunHint.h"
#include "app/widgets/WrappedTextView.h"
#include "tests/app/studio/NotebookTestSupport.h"
#include "tests/app/studio/WheelEvents.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <thread>

namespace kx57 {
namespace {

using testing::numberedLines;
using testing::pngBytes;
using testing::waitFor;

// Returns the first example with this title. An unknown title gives an empty string, which a
// comparison with a cell's source then shows as a difference.
std::string exampleSource(const char* title)
{
    for (const NotebookExample& example : notebookExamples())
        if (example.title == QString::fromUtf8(title))
            return example.source;
    return {};
}

TEST(NotebookExamples, TextsAreTheModelsByteForByte)
{
    const auto& examples = notebookExamples();
    ASSERT_EQ(examples.size(), 4u);
    EXPECT_EQ(examples[0].title, QString::fromUtf8("Waves · NumPy + Matplotlib"));
    EXPECT_EQ(examples[1].title, QString::fromUtf8("Symbolic calculus · SymPy"));
    EXPECT_EQ(examples[2].title, QString::fromUtf8("Linear algebra · NumPy"));
    EXPECT_EQ(examples[3].title, QStringLiteral("Calculator bridge"));
    // Sizes in bytes. They give a quick hint when a text has changed; the full comparisons below
    // also catch a change that keeps the length.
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
    // The key appends a cell, so the result is read from the end of the list.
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
    // The menu keeps the order of notebookExamples(), so its second entry is the symbolic one.
    items[1]->trigger();
    ASSERT_EQ(model.cells().size(), 2u);
    EXPECT_EQ(model.cells()[1].source, exampleSource("Symbolic calculus · SymPy"));
    EXPECT_EQ(model.selectedCell(), model.cells()[1].id);
    // Choosing an example adds and selects the cell but does not run it.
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
    // The welcome text has 272 bytes and one was typed. The model must have it right after the
    // keystroke, with no separate step to commit the edit.
    EXPECT_EQ(model.cells()[0].source.size(), 273u);
    EXPECT_FALSE(view.showsIntro());

    // Deleting the last cell leaves one empty cell without the card.
    cell->deleteAction()->trigger();
    ASSERT_EQ(model.cells().size(), 1u);
    EXPECT_TRUE(model.cells()[0].source.empty());
    EXPECT_FALSE(view.showsIntro());
    ASSERT_EQ(view.cellViews().size(), 1u);
    // The model puts a fresh empty cell in place of the last one, and the view must have a card
    // for that new id. The old card pointer is not used after this deletion.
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
    // Centres are whole pixels, so two heights of which one is odd and one even can differ by one
    // even when centred.
    EXPECT_LE(std::abs(arrow->geometry().center().y() - examples->rect().center().y()), 1);
    EXPECT_TRUE(examples->rect().contains(arrow->geometry()));
    // The bridge hint's text keeps 3 pixels between its lines.
    auto* hint = view.findChild<WrappedTextView*>("bridgeHint");
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text(), "Read keypad variables with calc['Ans']. Send a scalar back with send_to_calculator('A', value).");
    EXPECT_EQ(hint->lineSpacing(), 3);
    // The distance between two line tops is the font's own line spacing plus the three extra
    // pixels.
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
    // Compares pointers: it must be the same widget, not a new one for the same cell, since a new
    // one would not have the old editor's caret, focus and undo steps.
    EXPECT_EQ(view.cellViews()[0], first);
    EXPECT_EQ(view.cellViews()[1]->number(), 2);
    EXPECT_EQ(view.cellViews()[1]->gutterText(), QStringLiteral("1"));

    // Deleting the first renumbers the second.
    first->deleteAction()->trigger();
    ASSERT_EQ(view.cellViews().size(), 1u);
    // The number is the cell's place in the list, not something it keeps from when it was added.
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
    // The added cell is the last one, so there may be too little below it to bring its top up to
    // the view's. The bar then stops at its maximum, hence the smaller of the two values. The
    // check for more than 0 keeps the untouched start position from passing, and polling allows
    // for a scroll that is not over when the click returns.
    EXPECT_TRUE(waitFor([&] { return bar->value() > 0 && bar->value() == std::min(added->y(), bar->maximum()); },
                        3000))
        << bar->value() << " " << added->y() << " " << bar->maximum();

    // Deleting another cell keeps the selection on the last cell: no scroll.
    bar->setValue(0);
    view.cellViews()[0]->deleteAction()->trigger();
    ASSERT_EQ(model.selectedCell(), model.cells().back().id);
    // An unwanted scroll could start late, so the test gives it 400 milliseconds to show up.
    // Checked at once, the bar would be at 0 in either case.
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
    // The window is first shown on another tab, so the notebook has to find its scroll position
    // when it appears, not while it is already visible.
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
    // The card's rectangle in viewport coordinates. The whole of it must lie inside; a card cut
    // off at the lower edge fails.
    const QRect shown = QRect(sent->mapTo(viewport, QPoint(0, 0)), sent->size());
    EXPECT_GT(notebook->cellList()->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(viewport->rect().contains(shown)) << shown.y() << " " << viewport->height();

    // With the first cell selected the tab opens at the top.
    model.setSelectedCell(model.cells().front().id);
    model.setStudioTab(StudioTab::history);
    model.setStudioTab(StudioTab::notebook);
    QApplication::processEvents();
    // Asked for again after the two tab switches, because the earlier pointer may belong to a view
    // that is gone.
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
    // The cards now are: the welcome cell at 0, the five short ones at 1 to 5, the 29-line one at
    // 6 and this one at 7.
    model.addExample(numberedLines(60)); // more than its editor shows
    // With the first cell selected the view opens at the top, so the list has room to scroll down.
    model.setSelectedCell(model.cells().front().id);
    NotebookView view(model);
    view.resize(700, 600);
    view.show();
    QApplication::processEvents();
    QScrollBar* list = view.cellList()->verticalScrollBar();
    ASSERT_EQ(list->value(), 0);

    NotebookCellView* shortCell = view.cellViews()[1];
    QWidget* editor = shortCell->editor()->textView()->viewport();
    // A delta of -120 is one wheel step downwards. It is sent to the editor's viewport, the widget
    // under the pointer, and must be passed on from there to the list.
    test::wheel(editor, editor->rect().center(), -120);
    EXPECT_GT(list->value(), 0);
    EXPECT_EQ(shortCell->editor()->textView()->verticalScrollBar()->value(), 0);

    NotebookCellView* fullCell = view.cellViews()[6];
    ASSERT_EQ(fullCell->editor()->height(), 430);
    // Brings the card under the pointer. The long cell below it leaves the list room to move
    // further when the wheel turns.
    list->setValue(fullCell->y());
    QApplication::processEvents();
    // Read back instead of using the value asked for, because the bar may have limited it.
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
    // Here it is the editor that moves, and the list has to stay exactly where it was.
    EXPECT_GT(longCell->editor()->textView()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(list->value(), listed);
}

TEST(NotebookView, LongOutputLinesWrapWithinTheCard)
{
    AppModel model(false);
    NotebookCell cell;
    cell.id = Uuid::random();
    cell.source = "print('x' * 400)";
    // Three kinds of line: a short one, 400 characters with no place to break, and two words of
    // which the second is far too long for a line. The output is put straight into the cell;
    // nothing is run.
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
    // Each line is given as a start and a length in the text. Joined together they must give back
    // the text without its line breaks, so a character lost or repeated at a wrap shows up.
    for (const WrappedTextView::Line& line : output->lines(output->width())) {
        const QString text = output->text().mid(line.start, line.length);
        // Trimmed, because a space at the point of the wrap may hang over the edge without being
        // seen.
        EXPECT_LE(metrics.horizontalAdvance(text.trimmed()), output->width()) << text.toStdString();
        shown += text;
        ++lines;
    }
    EXPECT_GE(lines, 10);
    EXPECT_EQ(shown, QString(output->text()).remove(u'\n')); // every character on a line
    // The widget must have the height its text needs at this width; anything less would cut off
    // lines.
    EXPECT_EQ(output->height(), output->heightForWidth(output->width()));
    // Three pixels between the lines of the output.
    EXPECT_EQ(output->lineTop(1) - output->lineTop(0), QFontMetrics(output->font()).lineSpacing() + 3);
}

// Settles the pending layout, deletions and painting.
void settle()
{
    // One round may not be enough: a layout can give up cards, and their removal can ask for
    // another layout. The deletions are sent by hand because processEvents() does not deliver them
    // here.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

// The height a card's own layout gives it at a width.
int ownHeight(QWidget* card, int width)
{
    // With wrapping text inside, the height depends on the width and the layout must be asked for
    // that width. The size hint serves for layouts where it does not.
    QLayout* layout = card->layout();
    return layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
}

TEST(NotebookView, CellsOutOfSightHoldThePlaceTheirCardsTake)
{
    // Each shape that changes a card's height, at three widths: the height
    // reckoned without a card equals the card's own, built or not.
    struct Case {
        // Printed through SCOPED_TRACE, so a failure names the shape and not just an index.
        const char* what;
        std::string source;
        std::string output;
        std::vector<Bytes> plots;
        std::optional<double> duration;
    };
    // The shapes vary the source, the output, the plots and the duration, alone and together.
    // Seven lines is the first count that lifts the editor above its smallest height, and the
    // bytes that are no image stand beside a real picture that still has to be counted.
    const std::vector<Case> cases{
        {"empty", "", "", {}, std::nullopt},
        {"seven lines", numberedLines(7), "", {}, 0.25},
        {"ends with a line break", numberedLines(9) + "\n", "", {}, std::nullopt},
        {"many lines", numberedLines(80), "", {}, std::nullopt},
        {"one long line", std::string(256'000, 'x'), "", {}, std::nullopt},
        {"short output", "print(1)", "1\n", {}, 12.0},
        {"wrapping output", "x", std::string(900, 'w') + " " + std::string(50, 'v') + "\n\nend", {}, std::nullopt},
        {"tabs and other scripts", "x", "a\tb\tc\n\xCE\xB1\xCE\xB2 \xE6\xBC\xA2\xE5\xAD\x97 e\xCC\x81\n", {}, std::nullopt},
        {"output and plots", "plot()", "done", {pngBytes(700, 300), pngBytes(300, 600)}, 0.5},
        {"plots only", "plot()", "", {pngBytes(640, 480)}, std::nullopt},
        {"bytes that are no image", "plot()", "", {Bytes{1, 2, 3}, pngBytes(200, 100)}, std::nullopt},
    };
    AppModel model(false);
    std::vector<NotebookCell> cells;
    for (const Case& c : cases) {
        NotebookCell cell;
        cell.id = Uuid::random();
        cell.source = c.source;
        cell.output = c.output;
        cell.plots = c.plots;
        cell.duration = c.duration;
        cells.push_back(cell);
    }
    model.setCells(cells);
    // Makes sure that the model has accepted all the shapes, the 256,000-byte line included.
    // Otherwise the indices below would no longer match the cases.
    ASSERT_EQ(model.cells().size(), cases.size());
    // Selecting the first cell makes the view open at the top, so the lower cards start out of
    // sight.
    model.setSelectedCell(model.cells().front().id);
    NotebookView view(model);
    view.resize(700, 600);
    view.show();
    settle();
    // First the width the view already has, then a wider and a narrower one, so heights reckoned
    // for an earlier width have to be reckoned again in both directions.
    for (int width : {700, 1000, 640}) {
        view.resize(width, 600);
        settle();
        // Measured before any card out of sight is built.
        std::vector<QRect> reckoned;
        for (std::size_t i = 0; i < cases.size(); ++i)
            reckoned.push_back(view.cellGeometry(i));
        // This call hands out a card for every cell, which is why the places were noted before it.
        const std::vector<NotebookCellView*> cards = view.cellViews();
        settle();
        for (std::size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(cases[i].what);
            SCOPED_TRACE(width);
            EXPECT_EQ(reckoned[i], view.cellGeometry(i));
            // Three things must agree: the place reckoned earlier, the place the built card has,
            // and the height its own layout asks for. If one differed, cards below would jump when
            // a card is built or given up.
            EXPECT_EQ(cards[i]->geometry(), reckoned[i]);
            EXPECT_EQ(ownHeight(cards[i], reckoned[i].width()), reckoned[i].height());
            if (i + 1 < cases.size()) {
                // QRect::bottom() is the last row inside the rectangle, hence the + 1; the gap
                // between cards is 20. A card at y 100 with height 200 has its bottom at 299, so
                // the next begins at 320.
                EXPECT_EQ(view.cellGeometry(i + 1).y(), reckoned[i].bottom() + 1 + 20);
            }
        }
    }
    // A card's height does not follow its run state.
    const int before = view.cellGeometry(1).height();
    model.setCellSource(model.cells()[1].id, numberedLines(7));
    EXPECT_EQ(ownHeight(view.cellViews()[1], view.cellGeometry(1).width()), before);
}

TEST(NotebookView, BuildsCardsOnlyInAndNearSight)
{
    AppModel model(false);
    std::vector<NotebookCell> cells;
    // As many tiny cells as a notebook holds (more are refused by the model).
    for (std::size_t i = 0; i < AppModel::maximumCells; ++i)
        cells.push_back(NotebookCell{Uuid::random(), "x = " + std::to_string(i), {}, {}, std::nullopt});
    model.setCells(cells);
    // No cell was refused, so the list is tested at the largest size the model allows.
    ASSERT_EQ(model.cells().size(), AppModel::maximumCells);
    model.setSelectedCell(model.cells().front().id);
    NotebookView view(model);
    view.resize(700, 600);
    view.show();
    settle();
    // These calls look without building, so the count is what the view chose to build by itself.
    EXPECT_GT(view.builtCellCount(), 0u);
    EXPECT_LT(view.builtCellCount(), 20u);
    EXPECT_NE(view.builtCellView(model.cells().front().id), nullptr);

    // Down to the end and back, fast: the cards follow the view.
    QScrollBar* bar = view.cellList()->verticalScrollBar();
    for (int step = 0; step <= 20; ++step) {
        // Multiplies before dividing, so step 20 lands exactly on the maximum and no step is lost
        // to rounding.
        bar->setValue(bar->maximum() * step / 20);
        settle();
        EXPECT_LT(view.builtCellCount(), 20u) << step;
    }
    // At the end the first card has been given up. builtCellView() answers null for a cell without
    // a card instead of making one.
    EXPECT_EQ(view.builtCellView(model.cells().front().id), nullptr);
    NotebookCellView* last = view.builtCellView(model.cells().back().id);
    ASSERT_NE(last, nullptr);
    // A card built late still gets its cell's place in the whole list, not its place among the
    // built cards.
    EXPECT_EQ(last->number(), static_cast<int>(AppModel::maximumCells));
    const QRect shown(last->mapTo(view.cellList()->viewport(), QPoint(0, 0)), last->size());
    EXPECT_TRUE(view.cellList()->viewport()->rect().intersects(shown));
    bar->setValue(0);
    settle();
    EXPECT_NE(view.builtCellView(model.cells().front().id), nullptr);
    EXPECT_LT(view.builtCellCount(), 20u);
}

TEST(NotebookView, AnEditedCellKeepsTextCaretAndUndoWhenScrolledAwayAndBack)
{
    AppModel model(false);
    std::vector<NotebookCell> cells;
    for (int i = 0; i < 60; ++i)
        cells.push_back(NotebookCell{Uuid::random(), numberedLines(8), {}, {}, std::nullopt});
    model.setCells(cells);
    const Uuid first = model.cells().front().id;
    model.setSelectedCell(first);
    NotebookView view(model);
    view.resize(700, 600);
    view.show();
    // Keyboard focus belongs to the active window, so without this the hasFocus() checks below
    // could not hold.
    QApplication::setActiveWindow(&view);
    settle();

    // One pass with the focus moved away before scrolling, one with it left in the editor. The
    // first pass undoes its typing, so the second starts from the same text.
    for (bool keepFocus : {false, true}) {
        SCOPED_TRACE(keepFocus);
        NotebookCellView* card = view.builtCellView(first);
        ASSERT_NE(card, nullptr);
        PythonTextView* text = card->editor()->textView();
        text->setFocus();
        QTextCursor cursor = text->textCursor();
        // Position 2 is just behind "v1". Five typed letters make "v1typed" and leave the caret at
        // 7, the position expected after the way back.
        cursor.setPosition(2);
        text->setTextCursor(cursor);
        QTest::keyClicks(text, "typed");
        const std::string edited = model.cells().front().source;
        ASSERT_EQ(edited.substr(0, 7), "v1typed");
        // With the focus on the list, nothing in the card itself gives the view a reason to keep
        // it.
        if (!keepFocus)
            view.cellList()->setFocus();

        QScrollBar* bar = view.cellList()->verticalScrollBar();
        bar->setValue(bar->maximum());
        settle();
        bar->setValue(0);
        settle();
        // Card and editor are fetched anew, because the way down and back may have replaced the
        // widgets.
        card = view.builtCellView(first);
        ASSERT_NE(card, nullptr);
        text = card->editor()->textView();
        EXPECT_EQ(card->editor()->text(), edited);
        EXPECT_EQ(text->textCursor().position(), 7);
        // The focus must survive when the editor had it, and must not be taken from the list when
        // it did not.
        EXPECT_EQ(text->hasFocus(), keepFocus);
        ASSERT_TRUE(text->document()->isUndoAvailable());
        // The typing may be stored as one undo step or several, so it is undone until none is
        // left. The check that follows looks at the model: an undo has to reach the cell as any
        // other edit does, and it must not go back past the original text.
        while (text->document()->isUndoAvailable())
            text->undo();
        EXPECT_EQ(model.cells().front().source, numberedLines(8));
    }
}

TEST(NotebookView, SelectAllAndCopyReachACellScrolledAway)
{
    AppModel model(false);
    std::vector<NotebookCell> cells;
    for (int i = 0; i < 60; ++i)
        cells.push_back(NotebookCell{Uuid::random(), numberedLines(8) + "\n# " + std::to_string(i), {}, {}, std::nullopt});
    // Each source ends with its own number, so the copied text shows which cell it came from.
    model.setCells(cells);
    model.setSelectedCell(model.cells().front().id);
    NotebookView view(model);
    view.resize(700, 600);
    view.show();
    QApplication::setActiveWindow(&view);
    settle();
    // The selected first cell is in sight when the view opens, so its card exists and can be given
    // the focus.
    view.builtCellView(model.cells().front().id)->editor()->textView()->setFocus();
    QScrollBar* bar = view.cellList()->verticalScrollBar();
    bar->setValue(bar->maximum());
    settle();
    // The menu's Select All and Copy act on the widget with the focus.
    auto* focused = qobject_cast<QPlainTextEdit*>(QApplication::focusWidget());
    // Scrolling the cell away must leave the focus in a text editor. If its widget were destroyed
    // with the card, both commands would have nothing to act on.
    ASSERT_NE(focused, nullptr);
    focused->selectAll();
    focused->copy();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), model.cells().front().source);
}

TEST(NotebookView, ACellRunOutOfSightMovesTheCellsBelowIt)
{
    AppModel model(false);
    std::vector<NotebookCell> cells;
    for (int i = 0; i < 30; ++i)
        cells.push_back(NotebookCell{Uuid::random(), "print(" + std::to_string(i) + ")", {}, {}, std::nullopt});
    model.setCells(cells);
    model.setSelectedCell(model.cells().front().id);
    NotebookView view(model);
    view.resize(700, 600);
    view.show();
    settle();
    QScrollBar* bar = view.cellList()->verticalScrollBar();
    bar->setValue(bar->maximum());
    settle();
    // At the end of the list, cell 3 is far out of sight and has no card, which the rest of the
    // test depends on.
    ASSERT_EQ(view.builtCellView(model.cells()[3].id), nullptr);
    const int below = view.cellGeometry(29).y();
    // Output arrives for a cell with no card.
    std::vector<NotebookCell> ran = model.cells();
    // The ids stay the same and only this output changes, so the list has to notice a new height
    // without a card that could report it.
    ran[3].output = "1\n2\n3\n";
    model.setCells(ran);
    settle();
    // Three lines of output make cell 3 taller, so the last cell moves down although nothing in it
    // changed.
    EXPECT_GT(view.cellGeometry(29).y(), below);
    NotebookCellView* last = view.builtCellView(model.cells()[29].id);
    ASSERT_NE(last, nullptr);
    // The card in sight must have moved along with the reckoned place.
    EXPECT_EQ(last->geometry(), view.cellGeometry(29));
    bar->setValue(view.cellGeometry(3).y());
    settle();
    NotebookCellView* card = view.builtCellView(model.cells()[3].id);
    ASSERT_NE(card, nullptr);
    // The card is built only now and has to take the output from the model, as it did not exist
    // when the output arrived.
    EXPECT_EQ(card->outputText(), QStringLiteral("1\n2\n3\n"));
    EXPECT_EQ(card->geometry(), view.cellGeometry(3));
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
    // With Python variables in the list the answer readout is empty. It comes back after the reset
    // below, with the same 42.
    EXPECT_EQ(view.answerReadout(), QString());
    model.setPythonVariables({{"x", "int", "1"}, {"y", "str", "'a'\n'b'\n'c'"}, {"z", "float", "2.5"}});
    EXPECT_EQ(view.objectCount(), QStringLiteral("3 objects"));
    EXPECT_EQ(view.variableRows(), 3);
    // A value's own line breaks count towards its two lines.
    {
        std::vector<int> lines;
        // Looks for the value widgets in the inspector's scroll area. className() names the
        // nearest class that has Q_OBJECT, so this takes plain QWidgets and subclasses without
        // that macro, and leaves out labels and the like. The height at a width of 400 divided by
        // the line spacing is the number of lines: the value with three lines of its own is
        // limited to two.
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
    // Collapsing removes the rows but not the variables, so the header goes on counting them.
    EXPECT_EQ(view.objectCount(), QStringLiteral("3 objects"));
    view.inspectorHeader()->click();
    EXPECT_EQ(view.variableRows(), 3);

    // The reset empties the list and says so in the kernel status.
    view.resetButton()->click();
    EXPECT_TRUE(model.pythonVariables().empty());
    EXPECT_EQ(model.kernelStatus(), "Kernel reset");
    EXPECT_EQ(view.objectCount(), QStringLiteral("0 objects"));
    // The reset concerns Python's objects; the calculator's answer stays.
    EXPECT_EQ(view.answerReadout(), QStringLiteral("Ans = 42"));
}

TEST(NotebookView, InspectorBodyFitsItsRowsAtOnceAndKeepsTheirSpacing)
{
    AppModel model(false);
    NotebookView view(model);
    view.resize(760, 900);
    model.setPythonVariables({{"a", "int", "1"}});
    view.show();
    // Sizes and scroll bar visibility mean something only once the window is on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // The inspector's body is the scroll area that is not the cell list.
    QScrollArea* body = nullptr;
    for (QScrollArea* area : view.findChildren<QScrollArea*>())
        if (area != view.cellList())
            body = area;
    ASSERT_NE(body, nullptr);
    QWidget* panel = view.inspectorHeader()->parentWidget();

    const auto rows = [&] {
        std::vector<QWidget*> found;
        for (QWidget* row : body->widget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            found.push_back(row);
        // findChildren() follows the order of the child list, which need not be the order on
        // screen, so the rows are sorted from top to bottom.
        std::sort(found.begin(), found.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
        return found;
    };
    const auto variables = [](int count) {
        std::vector<PythonVariable> list;
        for (int i = 1; i <= count; ++i)
            list.push_back({"a" + std::to_string(i), "int", std::to_string(i)});
        return list;
    };
    // A one-line row is as tall as a line of the demi-bold font.
    const int line = QFontMetrics(Fonts::mono(11, QFont::DemiBold)).lineSpacing();

    // Each step is checked on the next turn of the event loop, with no tab
    // switch or resize in between.
    for (int count : {1, 6, 2, 12, 1}) {
        // The counts go up and down, so the body has to shrink as well as grow. A height left over
        // from an earlier, longer list would fail at 2 or at the last 1.
        SCOPED_TRACE(count);
        model.setPythonVariables(variables(count));
        QApplication::processEvents();
        const std::vector<QWidget*> shown = rows();
        // Rows of the earlier list must be gone by now, not merely hidden or waiting to be
        // deleted, as they would be found and counted here.
        ASSERT_EQ(static_cast<int>(shown.size()), count);
        // One line each, at the top, 8 pixels apart.
        EXPECT_EQ(shown.front()->y(), 0);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i]->height(), line) << i;
            if (i > 0) {
                EXPECT_EQ(shown[i]->y() - shown[i - 1]->y(), line + 8) << i;
            }
        }
        // As tall as the rows and their 12-pixel bottom padding, at most 130.
        const int natural = count * line + (count - 1) * 8 + 12;
        // With a line of 14 pixels, one row needs 14 + 0 + 12 = 26, while twelve need 168 + 88 +
        // 12 = 268 and are held at 130. The scroll bar appears only above the limit: rows that
        // need exactly 130 still fit without one.
        EXPECT_EQ(body->height(), std::min(natural, 130));
        EXPECT_EQ(body->verticalScrollBar()->isVisible(), natural > 130);
        EXPECT_GE(view.height() - body->geometry().bottom() - 1, 0);
        // However tall the body is, the panel ends at the lower edge of the view, so it is the
        // cell list above that gives or takes the space.
        EXPECT_EQ(panel->geometry().bottom(), view.height() - 1);
    }
    // A value on two lines makes its row two lines tall, and the body with it.
    model.setPythonVariables({{"text", "str", std::string(400, 'w')}});
    QApplication::processEvents();
    // The value is set in the normal weight, so its lines are measured with that font and not with
    // the demi-bold one.
    const int valueLine = QFontMetrics(Fonts::mono(11)).lineSpacing();
    ASSERT_EQ(rows().size(), 1u);
    // 400 wide letters would fill many lines; the row stops at two.
    EXPECT_EQ(rows().front()->height(), 2 * valueLine);
    EXPECT_EQ(body->height(), 2 * valueLine + 12);
    // Narrower, the names and types wrap and the body grows with them.
    model.setPythonVariables({{"a_rather_long_variable_name", "dict_itemiterator", "1"}});
    QApplication::processEvents();
    const int wrapped = rows().front()->height();
    EXPECT_GT(wrapped, line);
    EXPECT_EQ(body->height(), wrapped + 12);
    // Inside the word, and whole.
    for (WrappedTextView* column : rows().front()->findChildren<WrappedTextView*>()) {
        // Both the name and the type must wrap, and neither may be lower than its text needs. The
        // value "1" could not pass the first check, so it is not among these columns.
        EXPECT_GT(column->lines(column->width()).size(), 1u) << column->text().toStdString();
        EXPECT_GE(column->height(), column->heightForWidth(column->width())) << column->text().toStdString();
    }

    model.setPythonVariables(variables(6));
    QApplication::processEvents();
    // Back to short names: the height left by the wrapped row must not remain in the rows or in
    // the body.
    EXPECT_EQ(body->height(), std::min(6 * line + 5 * 8 + 12, 130));

    // Rows and header stand on the same background.
    const QImage image = panel->grab().toImage();
    // The grabbed picture is in device pixels, so a point in the panel is multiplied by the ratio
    // before its colour is read.
    const qreal ratio = image.devicePixelRatio();
    const auto at = [&](QPoint point) { return image.pixelColor((QPointF(point) * ratio).toPoint()); };
    // A point just inside the body's upper left corner, compared with one in the header; the last
    // check adds one near the panel's opposite corner.
    const QPoint inRows = body->geometry().topLeft() + QPoint(5, 2);
    EXPECT_EQ(at(QPoint(5, 5)), at(inRows));
    EXPECT_EQ(at(QPoint(panel->width() - 5, panel->height() - 4)), at(QPoint(5, 5)));
}

TEST(NotebookView, InspectorStartsExpandedWhenTheTabIsShownAgain)
{
    AppModel model(false);
    WorkspaceView root(model);
    auto* notebook = qobject_cast<NotebookView*>(root.tabContent());
    ASSERT_NE(notebook, nullptr);
    // Collapses the inspector in the view that is about to be left.
    notebook->inspectorHeader()->click();
    EXPECT_FALSE(notebook->showVariables());
    model.setStudioTab(StudioTab::history);
    model.setStudioTab(StudioTab::notebook);
    // The view is asked for again after the switches instead of using the old pointer. The
    // collapsed state must not be carried over to the notebook shown now.
    notebook = qobject_cast<NotebookView*>(root.tabContent());
    ASSERT_NE(notebook, nullptr);
    EXPECT_TRUE(notebook->showVariables());
}

} // namespace
} // namespace kx57
