// The notebook with a 1 MB cell output, driven through the real widgets on the
// offscreen platform: showing the Python tab, a window resize step, a key press
// in the cell's editor and a wheel notch over the output. Every step is timed
// until its layout and painting are done.

#include "app/model/AppModel.h"
#include "app/studio/WorkspaceView.h"
#include "app/studio/notebook/NotebookCellView.h"
#include "app/studio/notebook/NotebookView.h"
#include "app/widgets/CodeEditor.h"
#include "app/widgets/PythonTextView.h"
#include "tests/app/studio/WheelEvents.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kx57;

constexpr std::size_t outputBytes = AppModel::maximumCellOutputBytes;

// The largest output a cell keeps (1 MB) as `lines` printed lines of equal
// length: rows of numbers, as a loop of print() calls makes them.
std::string printedOutput(std::size_t lines)
{
    const std::size_t width = outputBytes / lines;
    std::string text;
    text.reserve(outputBytes);
    std::size_t row = 0;
    while (text.size() < outputBytes) {
        std::string line = "row " + std::to_string(row++) + ":";
        for (unsigned k = 0; line.size() + 1 < width; ++k)
            line += " " + std::to_string((row * 7919 + k * 104729) % 1000003);
        line.resize(width - 1);
        text += line;
        text += '\n';
    }
    text.resize(outputBytes);
    return text;
}

// Counts paint events, so that a step is known to have drawn.
class PaintCounter : public QObject {
public:
    long paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

PaintCounter& paintCounter()
{
    static PaintCounter* counter = [] {
        auto* c = new PaintCounter;
        qApp->installEventFilter(c);
        return c;
    }();
    return *counter;
}

// Lets the posted work (layout, deferred deletes, painting) run to its end.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

// A window on the Python tab whose one cell holds the output.
struct Workspace {
    AppModel model{false};
    std::unique_ptr<WorkspaceView> root;

    explicit Workspace(std::size_t lines)
    {
        NotebookCell cell;
        cell.id = Uuid::random();
        cell.source = "for row in range(16384):\n    print(row)";
        cell.output = printedOutput(lines);
        cell.duration = 0.5;
        model.setCells({cell});
        if (model.cells().front().output.size() != outputBytes) {
            std::fprintf(stderr, "the model refused the output: %s\n", model.notice().value_or("").c_str());
            std::abort();
        }
        model.setSelectedCell(cell.id);
        model.setStudioTab(StudioTab::notebook);
        root = std::make_unique<WorkspaceView>(model);
        root->resize(1200, 900);
        root->show();
        settle();
    }
    NotebookView* notebook() const { return qobject_cast<NotebookView*>(root->tabContent()); }
};

// Times each step by itself: the machine is shared, so the median step is
// reported beside the mean.
class Steps {
public:
    explicit Steps(benchmark::State& state) : state_(state), paints_(paintCounter().paints) {}
    ~Steps()
    {
        std::vector<double> sorted = times_;
        std::sort(sorted.begin(), sorted.end());
        if (!sorted.empty())
            state_.counters["median_ms"] = sorted[sorted.size() / 2] * 1e3;
        state_.counters["paints"] = double(paintCounter().paints - paints_) / double(state_.iterations());
    }
    template <class Step>
    void time(Step step)
    {
        const auto start = std::chrono::steady_clock::now();
        step();
        const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
        times_.push_back(taken.count());
        state_.SetIterationTime(taken.count());
    }

private:
    benchmark::State& state_;
    long paints_;
    std::vector<double> times_;
};

// Selecting the Python tab, from the History tab (switching away is not timed).
void BM_ShowPythonTab(benchmark::State& state)
{
    Workspace workspace(static_cast<std::size_t>(state.range(0)));
    Steps steps(state);
    for (auto _ : state) {
        workspace.model.setStudioTab(StudioTab::history);
        settle();
        steps.time([&] {
            workspace.model.setStudioTab(StudioTab::notebook);
            settle();
        });
    }
}

// One step of a window resize, on the given tab.
void resizeSteps(benchmark::State& state, StudioTab tab)
{
    Workspace workspace(static_cast<std::size_t>(state.range(0)));
    workspace.model.setStudioTab(tab);
    settle();
    Steps steps(state);
    int step = 0;
    for (auto _ : state) {
        // Widths wander as a dragged window edge does.
        const int width = 1200 + 8 * (step % 16 < 8 ? step % 16 : 16 - step % 16);
        ++step;
        steps.time([&] {
            workspace.root->resize(width, 900 - (step % 2));
            settle();
        });
    }
}
void BM_ResizeStepPython(benchmark::State& state) { resizeSteps(state, StudioTab::notebook); }
void BM_ResizeStepData(benchmark::State& state) { resizeSteps(state, StudioTab::data); }

// A key press in the editor of the cell with the large output: a letter, then
// the backspace that takes it away. With face:0 the calculator column is
// hidden, which leaves the notebook's own share of the work.
void BM_KeyPressInCell(benchmark::State& state)
{
    Workspace workspace(static_cast<std::size_t>(state.range(0)));
    if (!state.range(1)) {
        workspace.root->calculatorColumn()->hide();
        settle();
    }
    QWidget* text = workspace.notebook()->cellViews().front()->editor()->textView();
    text->setFocus();
    settle();
    Steps steps(state);
    bool type = true;
    for (auto _ : state) {
        steps.time([&] {
            QTest::keyClick(text, type ? Qt::Key_A : Qt::Key_Backspace);
            settle();
        });
        type = !type;
    }
}

// One notch of the mouse wheel over the middle of the cell list, down and back up.
void BM_WheelNotch(benchmark::State& state)
{
    Workspace workspace(static_cast<std::size_t>(state.range(0)));
    QScrollArea* list = workspace.notebook()->cellList();
    QWidget* viewport = list->viewport();
    const QPoint middle = viewport->rect().center();
    Steps steps(state);
    int notch = 0;
    int deepest = 0;
    for (auto _ : state) {
        // Thirty notches down, thirty up, and again.
        const int delta = (notch++ / 30) % 2 == 0 ? -120 : 120;
        steps.time([&] {
            test::wheel(viewport, middle, delta);
            settle();
        });
        deepest = std::max(deepest, list->verticalScrollBar()->value());
    }
    // How far the notches took the list: zero would mean the wheel scrolled something else.
    state.counters["scrolled_px"] = deepest;
}

// 16,384 short lines, and 1,024 long ones.
void outputs(benchmark::internal::Benchmark* b)
{
    b->ArgName("lines")->Arg(16384)->Arg(1024)->Unit(benchmark::kMillisecond)->UseManualTime();
}

BENCHMARK(BM_ShowPythonTab)->Apply(outputs)->Iterations(5);
BENCHMARK(BM_ResizeStepPython)->Apply(outputs)->Iterations(8);
BENCHMARK(BM_ResizeStepData)->Apply(outputs)->Iterations(8);
BENCHMARK(BM_KeyPressInCell)
    ->ArgNames({"lines", "face"})
    ->ArgsProduct({{16384, 1024}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);
BENCHMARK(BM_WheelNotch)->Apply(outputs)->Iterations(60);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    paintCounter();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
