/*
 * Checks how much drawing work a change in the model causes in the studio's and the calculator's
 * views, and that the views still show what the model holds. The tests build a fresh AppModel,
 * show a view on it and then change the model. Work is counted by a ViewWork, whose start() must
 * run after the view is shown, so that its first layout and paint are not counted, and whose
 * settle() must run before the total is read, because Qt posts such work for later. Changes reach
 * the views through the model's changed signal with a ChangeSet of parts, which one test blocks
 * and emits by hand. The console test also steps a running program by hand, slice by slice.
 */
#include "app/face/CalculatorView.h"
#include "app/face/LCDView.h"
#include "app/model/AppModel.h"
#include "app/studio/WorkspaceView.h"
#include "app/studio/basic/BasicConsoleView.h"
#include "app/studio/basic/BasicStudioView.h"
#include "app/studio/data/StatisticsView.h"
#include "app/studio/graph/GraphStudioView.h"
#include "app/studio/graph/ValueTableView.h"
#include "app/studio/history/HistoryView.h"
#include "app/studio/notebook/NotebookView.h"
#include "tests/app/model/ModelTestSupport.h"
#include "tests/app/studio/ViewWork.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalBlocker>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace kx57 {
namespace {

using testing::ManualScheduler;
using testing::ViewWork;

// A random id for each call keeps functions with equal expressions apart.
GraphFunction function(std::string expression)
{
    return GraphFunction{Uuid::random(), std::move(expression), true, 0};
}

// Works on a copy of the model's table, so the model changes when the caller passes the result to
// setVariables, and its other variables are kept.
VariableTable withVariable(const AppModel& model, const std::string& name, double value)
{
    VariableTable table = model.variables();
    table[name] = value;
    return table;
}

// The texts of the value table's cells, row by row.
QStringList tableTexts(const ValueTableView& view)
{
    QStringList texts;
    // Takes the labels at any depth below the view, whether or not they are cells.
    for (const QLabel* label : view.findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

// A change that nothing on the tab or the face shows costs the window nothing:
// no restyle, no layout, no paint anywhere in it.
TEST(ViewRefresh, AChangeNoViewShowsCostsTheWindowNothing)
{
    // The tab is selected before the window is built; the change is made once counting has begun.
    struct Case {
        StudioTab tab;
        std::function<void(AppModel&)> change;
    };
    // Pairs an open tab with a change to data shown elsewhere, such as a statistics list while the
    // notebook is open. The cell changes rely on a new model already having a first cell.
    const std::vector<Case> cases = {
        {StudioTab::notebook, [](AppModel& m) { m.setStatX("1, 2"); }},
        {StudioTab::notebook, [](AppModel& m) { m.setTableStart(3); }},
        {StudioTab::basic, [](AppModel& m) { m.setStatX("1, 2"); }},
        {StudioTab::basic, [](AppModel& m) { m.setCellSource(m.cells()[0].id, "1"); }},
        {StudioTab::graph, [](AppModel& m) { m.setStatX("1, 2"); }},
        {StudioTab::graph, [](AppModel& m) { m.setCellSource(m.cells()[0].id, "1"); }},
        {StudioTab::data, [](AppModel& m) { m.setTableStart(3); }},
        {StudioTab::data, [](AppModel& m) { m.setCellSource(m.cells()[0].id, "1"); }},
        {StudioTab::history, [](AppModel& m) { m.setStatX("1, 2"); }},
        {StudioTab::history, [](AppModel& m) { m.setTableStep(2); }},
    };
    for (const Case& test : cases) {
        AppModel model(false);
        // Set before the root view exists, so that building the tab's content is no part of the
        // measured change.
        model.setStudioTab(test.tab);
        WorkspaceView root(model);
        root.resize(1200, 900);
        root.show();
        ViewWork work(&root);
        work.start();
        test.change(model);
        // Without this the total would be read while restyles, layouts and paints were still
        // queued, and the test would pass for nothing.
        ViewWork::settle();
        EXPECT_EQ(work.total(), 0) << rawValue(test.tab) << ": " << work.seen();
    }
}

// A view returns at once when a change names only parts it does not show: a
// field it shows, changed while the model was silenced, stays as drawn until a
// change names the field's part.
TEST(ViewRefresh, AViewSkipsChangesToPartsItDoesNotShow)
{
    using P = Part;
    // The view comes from a factory because it has to be built on the model of its own case.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QWidget>(AppModel&)> view;
        std::function<void(AppModel&)> change; // made while nobody listens
        Part part;                             // the part that change belongs to
        ChangeSet others;                      // parts the view does not show
    };
    // The list of others need not name the remaining parts in full: the value table's case leaves
    // out the calculator part and so claims nothing about it. The part follows the model's own
    // grouping, which puts the statistics lists under window.
    const std::vector<Case> cases = {
        {"history", [](AppModel& m) { return std::make_unique<HistoryView>(m); },
         [](AppModel& m) { m.setExpression("1+1"); m.evaluate(); }, P::calculator,
         {P::graph, P::notebook, P::library, P::runner, P::window}},
        {"screen", [](AppModel& m) { return std::make_unique<LCDView>(m); }, [](AppModel& m) { m.setExpression("7"); },
         P::calculator, {P::notebook, P::library, P::window}},
        {"face", [](AppModel& m) { return std::make_unique<CalculatorView>(m); },
         [](AppModel& m) { m.setShortcutsVisible(true); }, P::calculator,
         {P::graph, P::notebook, P::library, P::runner, P::window}},
        {"graph studio", [](AppModel& m) { return std::make_unique<GraphStudioView>(m); },
         [](AppModel& m) { m.setFunctionExpression(m.functions()[0].id, "cos(X)"); }, P::graph,
         {P::notebook, P::library, P::runner, P::window}},
        {"value table", [](AppModel& m) { return std::make_unique<ValueTableView>(m); },
         [](AppModel& m) { m.setTableStart(2); }, P::graph, {P::notebook, P::library, P::runner, P::window}},
        {"data lists", [](AppModel& m) { return std::make_unique<StatisticsView>(m); },
         [](AppModel& m) { m.setStatX("5, 6"); }, P::window,
         {P::calculator, P::graph, P::notebook, P::library, P::runner}},
        {"notebook", [](AppModel& m) { return std::make_unique<NotebookView>(m); },
         [](AppModel& m) { m.setCellSource(m.cells()[0].id, "x = 1"); }, P::notebook,
         {P::graph, P::library, P::window}},
        {"program library", [](AppModel& m) { return std::make_unique<BasicStudioView>(m); },
         [](AppModel& m) { m.updateProgramSource(m.programs()[0].id, "Disp 2"); }, P::library,
         {P::calculator, P::graph, P::window}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        AppModel model(false);
        // Declared after the model, so it is destroyed before the model it refers to.
        std::unique_ptr<QWidget> view = test.view(model);
        view->resize(800, 700);
        view->show();
        ViewWork work(view.get());
        work.start();
        {
            // The model takes the new value but its signal is held back, so the view still draws
            // the old one. The block must end before the signals below are emitted, or they would
            // be swallowed too.
            const QSignalBlocker silent(&model);
            test.change(model);
        }
        // A view that refreshed here would find the value it missed and repaint, which the count
        // would show.
        emit model.changed(test.others);
        ViewWork::settle();
        EXPECT_EQ(work.total(), 0) << work.seen();
        // The count is not reset in between: it stood at zero, so whatever it holds now was caused
        // by this signal.
        emit model.changed(ChangeSet{test.part});
        ViewWork::settle();
        EXPECT_GT(work.total(), 0) << "the change's own part is shown";
    }
}

// The value table follows each thing its values come from, and only those.
TEST(ViewRefresh, ValueTableFollowsItsInputsOnly)
{
    // The flag tells whether the change must alter the texts of the table.
    struct Case {
        const char* name;
        std::function<void(AppModel&)> change;
        bool shown;
    };
    const std::vector<Case> cases = {
        {"start", [](AppModel& m) { m.setTableStart(1); }, true},
        {"step", [](AppModel& m) { m.setTableStep(0.5); }, true},
        {"expression", [](AppModel& m) { m.setFunctionExpression(m.functions()[0].id, "2X"); }, true},
        {"function added", [](AppModel& m) { m.addFunction(function("X+1")); }, true},
        {"variable", [](AppModel& m) { m.setVariables(withVariable(m, "A", 2)); }, true},
        {"angle mode", [](AppModel& m) { m.setAngleMode(AngleMode::degrees); }, true},
        {"list", [](AppModel& m) { m.setStatX("1, 2"); }, false},
        {"window", [](AppModel& m) { m.setWindow({-5, 5, -5, 5}); }, false},
        {"colour", [](AppModel& m) { m.setFunctionColorIndex(m.functions()[0].id, 3); }, false},
    };
    for (const Case& test : cases) {
        AppModel model(false);
        // The expression uses both A and sin so that the variable and the angle mode matter. At X
        // = 1, raising A from 1 to 2 adds 1 to the value; with a plain X those two cases would
        // change no text.
        model.setFunctions({function("A*X+sin(X)")});
        model.setVariables(withVariable(model, "A", 1));
        ValueTableView view(model);
        view.resize(600, 500);
        view.show();
        const QStringList before = tableTexts(view);
        ViewWork work(&view);
        work.start();
        test.change(model);
        ViewWork::settle();
        EXPECT_EQ(tableTexts(view) != before, test.shown) << test.name;
        // Equal texts are not enough here: a table that rebuilt itself with the same values would
        // still have done work.
        if (!test.shown) {
            EXPECT_EQ(work.total(), 0) << test.name << ": " << work.seen();
        }
        // Whatever it skipped, it shows what the model holds.
        const QStringList shown = tableTexts(view);
        // Computes the rows straight from the model and looks for their texts among the labels,
        // wherever they stand, so a wrongly skipped refresh is caught.
        for (const auto& row : ValueTableView::table(model))
            for (const std::string& cell : row)
                EXPECT_TRUE(shown.contains(QString::fromStdString(cell))) << test.name << ": " << cell;
    }
}

// The data lists show the model's texts, however they were set; an unrelated
// change leaves them alone.
TEST(ViewRefresh, DataListsFollowTheModel)
{
    AppModel model(false);
    StatisticsView view(model);
    view.resize(800, 700);
    view.show();
    // The editors are found by object name, so these names are part of what the test relies on.
    auto* listX = view.findChild<QPlainTextEdit*>("listX");
    auto* listY = view.findChild<QPlainTextEdit*>("listY");
    model.setStatX("7, 8");
    model.setStatY("9");
    EXPECT_EQ(listX->toPlainText(), "7, 8");
    EXPECT_EQ(listY->toPlainText(), "9");
    // The other direction: text put into the editor is written back to the model.
    listX->setPlainText("1, 2, 3");
    EXPECT_EQ(model.statX(), "1, 2, 3");
    // The same text as the model gave before the edit. A view that compared it with the last text
    // it received, not with what the editor holds, would leave "1, 2, 3" standing.
    model.setStatX("7, 8");
    EXPECT_EQ(listX->toPlainText(), "7, 8");

    ViewWork work(&view);
    work.start();
    model.setTableStart(4);
    model.setExpression("12");
    ViewWork::settle();
    EXPECT_EQ(work.total(), 0) << work.seen();
}

// A running program's console follows every slice that changes what it shows,
// and a slice that changes nothing there costs it nothing.
TEST(ViewRefresh, ConsoleFollowsTheRunAndSkipsSlicesThatChangeNothingShown)
{
    AppModel model(false);
    // The state is shared, so the test can still reach the pending slice after the model has taken
    // over the scheduler.
    auto slices = std::make_shared<ManualScheduler::State>();
    model.setBasicScheduler(std::make_unique<ManualScheduler>(slices));
    BasicConsoleView console(model);
    console.resize(600, 400);
    console.show();
    model.createProgram("LOOP", "0\u2192I\nWhile 1\nI+1\u2192I\nIf I=250\nDisp I\nEnd");
    model.runProgram();
    const auto slice = [&] {
        auto next = slices->slice;
        // Cleared before the call, because running a slice may store the next one here and
        // clearing afterwards would lose it.
        slices->slice = nullptr;
        ASSERT_TRUE(next);
        next();
    };
    ViewWork work(&console);
    work.start();
    slice();
    ViewWork::settle();
    EXPECT_EQ(console.lineCaption(), QString("LOOP : %1").arg(model.basicLine()));
    EXPECT_FALSE(console.outputShown());

    // The same line again at the end of a slice: nothing shown changed.
    std::int64_t line = model.basicLine();
    bool skipped = false;
    // Which line a slice ends on varies, so up to 20 slices are tried until one ends on the line
    // of the slice before it, still without output.
    for (int i = 0; i < 20 && !skipped; ++i) {
        work.start();
        slice();
        ViewWork::settle();
        if (model.basicLine() == line && model.basicOutput().empty()) {
            EXPECT_EQ(work.total(), 0) << work.seen();
            skipped = true;
        }
        line = model.basicLine();
        EXPECT_EQ(console.lineCaption(), QString("LOOP : %1").arg(line));
    }
    // Guards against a loop that never met the case and so checked nothing.
    EXPECT_TRUE(skipped);

    while (model.basicOutput().empty())
        slice();
    EXPECT_TRUE(console.outputShown());
    EXPECT_EQ(console.outputText(), QString::fromStdString(model.basicOutput()));
    // The loop has no end of its own, so the run has to be stopped from outside.
    model.stopProgram();
    EXPECT_EQ(console.statusCaption(), "STOPPED");
    EXPECT_FALSE(console.stopHintShown());
}

} // namespace
} // namespace kx57
