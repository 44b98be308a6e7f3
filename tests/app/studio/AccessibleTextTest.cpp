/*
 * Builds five painted texts of the studio and checks that a screen reader receives each of them
 * exactly as shown. A table pairs a builder with the text expected from it. The builders share one
 * model and one hand-driven scheduler, so whatever an earlier case leaves in the model is still
 * there for the later ones. Each builder returns the widget it made together with the text view to
 * be read, and the loop queries that view while the widget is still held.
 */
#include "app/model/AppModel.h"
#include "app/studio/basic/BasicConsoleView.h"
#include "app/studio/basic/BasicStudioView.h"
#include "app/studio/data/StatisticsView.h"
#include "app/studio/notebook/NotebookCellView.h"
#include "app/studio/notebook/NotebookView.h"
#include "app/widgets/WrappedTextView.h"
#include "tests/app/model/ModelTestSupport.h"

#include <QAccessible>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kx57 {
namespace {

using testing::ManualScheduler;

// What a screen reader gets from a painted text: its name, its value and,
// through the text interface, every character.
struct Heard {
    QString name, value, text;
};

// A null view, or one without an accessible interface, yields three empty strings; a missing text
// interface leaves only the last one empty. Either way the comparisons fail instead of the test
// crashing.
Heard hear(WrappedTextView* view)
{
    Heard heard;
    // Qt's accessibility cache owns the returned interface, so it is not deleted here.
    QAccessibleInterface* face = view ? QAccessible::queryAccessibleInterface(view) : nullptr;
    if (!face)
        return heard;
    heard.name = face->text(QAccessible::Name);
    heard.value = face->text(QAccessible::Value);
    if (QAccessibleTextInterface* reader = face->textInterface())
        heard.text = reader->text(0, reader->characterCount());
    return heard;
}

TEST(AccessibleText, EveryPaintedTextOfTheStudioIsReadAsShown)
{
    AppModel model(false);
    // The test keeps its own handle on the scheduler's state, through which it runs the queued
    // slices itself.
    auto slices = std::make_shared<ManualScheduler::State>();
    model.setBasicScheduler(std::make_unique<ManualScheduler>(slices));

    struct Case {
        const char* what;
        // The second pointer does not own its view, so the widget in the first has to stay alive
        // for as long as the view is used.
        std::function<std::pair<std::unique_ptr<QWidget>, WrappedTextView*>()> build;
        QString expected;
    };
    const Case cases[] = {
        {"cell output",
         [&] {
             NotebookCell cell;
             cell.id = Uuid::random();
             // The source and its output are both stored ready-made, so no cell is run here.
             cell.source = "print('Last answer: 0')\ngolden";
             cell.output = "Last answer: 0\n1.618033988749895";
             model.setCells({cell});
             auto view = std::make_unique<NotebookCellView>(model, cell.id, 1);
             WrappedTextView* text = view->outputView();
             return std::pair<std::unique_ptr<QWidget>, WrappedTextView*>(std::move(view), text);
         },
         QStringLiteral("Last answer: 0\n1.618033988749895")},
        {"run console",
         [&] {
             auto view = std::make_unique<BasicStudioView>(model);
             model.createProgram("HELLO", "Disp \"HELLO\"\nDisp \"WORLD\"");
             model.runProgram(model.programs().back().id);
             // The slot is emptied before the call because the slice may queue its successor
             // there; clearing it afterwards would drop that one. The bound ends the loop even if
             // the program never does.
             for (int i = 0; i < 10000 && slices->slice; ++i) {
                 auto slice = std::move(slices->slice);
                 slices->slice = nullptr;
                 slice();
             }
             WrappedTextView* text = view->console()->output();
             return std::pair<std::unique_ptr<QWidget>, WrappedTextView*>(std::move(view), text);
         },
         QStringLiteral("HELLO\nWORLD\n")}, // each Disp ends its line
        {"data report card",
         [&] {
             auto view = std::make_unique<StatisticsView>(model);
             // No data is entered, so the report describes what the model already holds: five
             // values with sum 15 and mean 3. Squared deviations of 10 give σx = √(10/5) =
             // 1.414213562 and Sx = √(10/4) = 1.58113883.
             view->findChild<QPushButton*>("summarize")->click();
             WrappedTextView* text = view->findChild<WrappedTextView*>("report");
             return std::pair<std::unique_ptr<QWidget>, WrappedTextView*>(std::move(view), text);
         },
         QString::fromUtf8("n     5\nΣx    15\nx\u0304     3\nσx    1.414213562\nSx    1.58113883\nmin   1\nmax   5")},
        {"syntax reference",
         [&] {
             auto view = std::make_unique<BasicStudioView>(model);
             view->findChild<QToolButton*>("syntax")->click();
             WrappedTextView* text = view->reference();
             return std::pair<std::unique_ptr<QWidget>, WrappedTextView*>(std::move(view), text);
         },
         QString::fromUtf8("Store: 42→A or 42->A   ·   Display: Disp \"HELLO\",A\n"
                           "Input: Prompt A,B   ·   Loops: For(I,1,10) … End\n"
                           "If A>0 / Then / … / Else / … / End   ·   Calls: prgmNAME\n"
                           "A–Z, θ and Ans are shared with the calculator and Python.")},
        {"bridge hint",
         [&] {
             auto view = std::make_unique<NotebookView>(model);
             WrappedTextView* text = view->findChild<WrappedTextView*>("bridgeHint");
             return std::pair<std::unique_ptr<QWidget>, WrappedTextView*>(std::move(view), text);
         },
         QStringLiteral("Read keypad variables with calc['Ans']. Send a scalar back with "
                        "send_to_calculator('A', value).")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The holder lives until the end of this pass, which keeps the view valid for the checks
        // below.
        auto [holder, view] = c.build();
        ASSERT_NE(view, nullptr);
        const Heard heard = hear(view);
        EXPECT_EQ(view->text(), c.expected); // the text the view paints
        EXPECT_EQ(heard.name.toStdString(), c.expected.toStdString());
        EXPECT_EQ(heard.value.toStdString(), c.expected.toStdString());
        EXPECT_EQ(heard.text.toStdString(), c.expected.toStdString());
    }
}

} // namespace
} // namespace kx57
