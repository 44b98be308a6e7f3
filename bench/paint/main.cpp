// Painting the real window on the offscreen platform: a full repaint against
// the 16.7 ms frame, a resize frame on the Graph tab against the plot alone,
// and a tab switch counted in paints. `bench_paint --shots DIR` instead writes
// a screenshot of the face and of every tab, to compare builds pixel by pixel.

#include "app/face/CalculatorView.h"
#include "app/face/PlotCanvas.h"
#include "app/model/AppModel.h"
#include "app/model/Keys.h"
#include "app/paint/PoolThread.h"
#include "app/studio/WorkspaceView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPixmap>
#include <QThread>
#include <QScrollArea>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace kx57;

constexpr double frameMs = 1000.0 / 60;
constexpr int windowWidth = 1200;
constexpr int windowHeight = 900;

// The window's content: the root view filling a top-level widget, which
// counts the repaint passes of the window and the paint events of its widgets.
class Host : public QWidget {
public:
    explicit Host(AppModel& model)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        view = new WorkspaceView(model, this);
        layout->addWidget(view);
        resize(windowWidth, windowHeight);
        qApp->installEventFilter(this);
        show();
        settle();
    }

    // Runs the event loop until nothing was painted for `quietMs`.
    void settle(int quietMs = 40)
    {
        QElapsedTimer quiet;
        quiet.start();
        int seen = paints;
        while (quiet.elapsed() < quietMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (paints != seen) {
                seen = paints;
                quiet.restart();
            }
        }
    }

    // The whole window marked dirty and painted, as the next frame would.
    void paintAll()
    {
        view->repaint();
    }

    WorkspaceView* view = nullptr;
    int passes = 0; // repaint passes of the whole window
    int paints = 0; // paint events of single widgets
    QElapsedTimer clock;
    qint64 lastPaintEndNs = 0;

protected:
    bool event(QEvent* event) override
    {
        const bool pass = event->type() == QEvent::UpdateRequest;
        const bool handled = QWidget::event(event);
        if (pass) {
            ++passes;
            lastPaintEndNs = clock.isValid() ? clock.nsecsElapsed() : 0;
        }
        return handled;
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType())
            ++paints;
        return false;
    }
};

// Ten functions that cross the default window often.
std::vector<GraphFunction> tenFunctions()
{
    const char* expressions[] = {"sin(X)",       "cos(X)",        "X^2/10-5",   "0.1X^3-X",    "2sin(3X)",
                                 "abs(X)-4",     "sqrt(abs(X))",  "e^(X/5)-3",  "X/3+sin(2X)", "cos(X)^2*6-3"};
    std::vector<GraphFunction> functions;
    for (std::size_t i = 0; i < std::size(expressions); ++i)
        functions.push_back(GraphFunction{Uuid::random(), expressions[i], true, std::int64_t(i)});
    return functions;
}

// The Graph tab with ten functions.
void showTenFunctions(AppModel& model)
{
    model.setFunctions(tenFunctions());
    model.setStudioTab(StudioTab::graph);
}

void reportFrames(benchmark::State& state, double totalMs, std::int64_t count)
{
    const double mean = count > 0 ? totalMs / double(count) : 0;
    state.counters["ms"] = mean;
    state.counters["frame_ms"] = frameMs;
    state.counters["x_frame"] = mean / frameMs;
}

// Times each run of `paint` as one frame.
template <typename Paint>
void timeFrames(benchmark::State& state, Paint paint)
{
    double totalMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        paint();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        totalMs += ms;
        state.SetIterationTime(ms / 1000);
    }
    reportFrames(state, totalMs, state.iterations());
}

// Every pixel of the window painted again, the default workspace shown.
void BM_FullWindowRepaint(benchmark::State& state)
{
    AppModel model(false);
    const auto tab = static_cast<StudioTab>(state.range(0));
    model.setStudioTab(tab);
    Host host(model);
    host.settle();
    const int paintsBefore = host.paints;
    timeFrames(state, [&host] { host.paintAll(); });
    state.counters["paint_events"] = double(host.paints - paintsBefore) / double(state.iterations());
    state.SetLabel(std::string(rawValue(tab)));
}
BENCHMARK(BM_FullWindowRepaint)
    ->Arg(int(StudioTab::notebook))
    ->Arg(int(StudioTab::basic))
    ->Arg(int(StudioTab::graph))
    ->Arg(int(StudioTab::data))
    ->Arg(int(StudioTab::history))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

// The face alone, all of it painted again.
void BM_FaceRepaint(benchmark::State& state)
{
    AppModel model(false);
    model.setShortcutsVisible(state.range(0) != 0);
    CalculatorView face(model);
    face.setScale(0.908);
    face.show();
    QCoreApplication::processEvents();
    timeFrames(state, [&face] { face.repaint(); });
    state.SetLabel(state.range(0) ? "shortcuts shown" : "plain");
}
BENCHMARK(BM_FaceRepaint)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

// One step of a window resize on the Graph tab with ten functions: the new
// size laid out and the whole window painted. Each step is paired with a
// paint of a lone studio plot of the same size, the floor of the frame.
// Arg 0 changes the width only (the face keeps its scale), 1 both sides.
void BM_ResizeFrameGraph(benchmark::State& state)
{
    AppModel model(false);
    showTenFunctions(model);
    Host host(model);
    host.settle();
    PlotCanvas* shown = nullptr;
    for (PlotCanvas* plot : host.view->findChildren<PlotCanvas*>())
        if (!plot->lcd())
            shown = plot;
    if (!shown) {
        state.SkipWithError("no studio plot on the Graph tab");
        return;
    }
    // With ten function rows the plot lies partly below the fold: scrolled
    // into view, the whole plot is painted in every frame, as when alone.
    for (QWidget* up = shown->parentWidget(); up; up = up->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
            scroll->ensureWidgetVisible(shown, 0, 0);
            break;
        }
    // The lone plot: white behind it, as in the studio.
    QWidget alone;
    alone.setAutoFillBackground(true);
    alone.setPalette(QPalette(Qt::white));
    auto* layout = new QVBoxLayout(&alone);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* plot = new PlotCanvas(model, false, &alone);
    layout->addWidget(plot);
    alone.resize(shown->size());
    alone.show();
    QCoreApplication::processEvents();

    const bool diagonal = state.range(0) != 0;
    double frameTotal = 0;
    double plotTotal = 0;
    double layoutTotal = 0;
    std::int64_t paintEvents = 0;
    int step = 0;
    for (auto _ : state) {
        const int offset = (step++ % 16) * 6;
        QElapsedTimer timer;
        timer.start();
        host.resize(windowWidth + offset, windowHeight + (diagonal ? offset : 0));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const double layout = double(timer.nsecsElapsed()) / 1e6;
        const int paintsBefore = host.paints;
        host.paintAll();
        const double frame = double(timer.nsecsElapsed()) / 1e6;
        paintEvents += host.paints - paintsBefore;
        layoutTotal += layout;

        alone.resize(shown->size());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        timer.restart();
        alone.repaint();
        const double floor = double(timer.nsecsElapsed()) / 1e6;
        frameTotal += frame;
        plotTotal += floor;
        state.SetIterationTime(frame / 1000);
    }
    const double n = double(state.iterations());
    state.counters["ms"] = frameTotal / n;
    state.counters["layout_ms"] = layoutTotal / n;
    state.counters["plot_ms"] = plotTotal / n;
    state.counters["x_plot"] = plotTotal > 0 ? frameTotal / plotTotal : 0;
    state.counters["paint_events"] = double(paintEvents) / n;
    state.SetLabel(diagonal ? "width and height" : "width only");
}
BENCHMARK(BM_ResizeFrameGraph)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One step of dragging the trace across the Graph tab's plot with ten
// functions: the model change handled and the window's next paint done.
void BM_TraceDragFrameGraph(benchmark::State& state)
{
    AppModel model(false);
    showTenFunctions(model);
    Host host(model);
    host.settle();
    model.setTrace(true);
    host.settle();
    int step = 0;
    double totalMs = 0;
    double changeMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        model.setTraceX(-10 + (step++ % 40) * 0.5);
        changeMs += double(timer.nsecsElapsed()) / 1e6;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents(&host, QEvent::UpdateRequest);
        host.view->repaint();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        totalMs += ms;
        state.SetIterationTime(ms / 1000);
    }
    reportFrames(state, totalMs, state.iterations());
    state.counters["model_change_ms"] = changeMs / double(state.iterations());
}
BENCHMARK(BM_TraceDragFrameGraph)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Selecting a studio tab (from the one before it in the bar), until the
// window's last paint: the time, the repaint passes of the window and the
// paint events of its widgets.
void BM_TabSwitch(benchmark::State& state)
{
    AppModel model(false);
    Host host(model);
    const auto tab = static_cast<StudioTab>(state.range(0));
    const StudioTab before = allStudioTabs[(std::size_t(state.range(0)) + allStudioTabs.size() - 1) % allStudioTabs.size()];
    double totalMs = 0;
    std::int64_t passes = 0;
    std::int64_t paints = 0;
    for (auto _ : state) {
        state.PauseTiming();
        model.setStudioTab(before);
        host.settle();
        state.ResumeTiming();
        const int passesBefore = host.passes;
        const int paintsBefore = host.paints;
        host.clock.start();
        host.lastPaintEndNs = 0;
        model.setStudioTab(tab);
        host.settle();
        const double ms = double(host.lastPaintEndNs) / 1e6;
        totalMs += ms;
        passes += host.passes - passesBefore;
        paints += host.paints - paintsBefore;
        state.SetIterationTime(ms / 1000);
    }
    const double n = double(state.iterations());
    reportFrames(state, totalMs, state.iterations());
    state.counters["passes"] = double(passes) / n;
    state.counters["paint_events"] = double(paints) / n;
    state.SetLabel(std::string(rawValue(tab)));
}
BENCHMARK(BM_TabSwitch)
    ->Arg(int(StudioTab::notebook))
    ->Arg(int(StudioTab::basic))
    ->Arg(int(StudioTab::graph))
    ->Arg(int(StudioTab::data))
    ->Arg(int(StudioTab::history))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// The face with and without its badges, and the window on every tab.
int writeShots(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    auto save = [&](QWidget& widget, const std::string& name) {
        const std::string path = (folder / (name + ".png")).string();
        if (!widget.grab().save(QString::fromStdString(path), "PNG")) {
            std::fprintf(stderr, "could not write %s\n", path.c_str());
            return false;
        }
        std::printf("%s\n", path.c_str());
        return true;
    };
    bool ok = true;
    for (const bool shortcuts : {false, true}) {
        AppModel model(false);
        model.setShortcutsVisible(shortcuts);
        Host host(model);
        for (StudioTab tab : allStudioTabs) {
            model.setStudioTab(tab);
            host.settle();
            ok = save(host, std::string(rawValue(tab)) + (shortcuts ? "-shortcuts" : "")) && ok;
        }
        model.press(Keys::key("2nd"));
        model.setPage(LCDPage::graph);
        model.setFunctions(tenFunctions());
        model.setStudioTab(StudioTab::graph);
        host.settle();
        ok = save(host, std::string("graph10") + (shortcuts ? "-shortcuts" : "")) && ok;
        model.setStudioVisible(false);
        host.resize(600, 700);
        host.settle();
        ok = save(host, std::string("face-small") + (shortcuts ? "-shortcuts" : "")) && ok;
    }
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The pool as the application sets it up.
    limitPaintingThreads();
    QApplication app(argc, argv);
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--shots")
            return writeShots(argv[i + 1]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
