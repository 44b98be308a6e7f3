// What one change of the model costs the real window, on the offscreen
// platform: (a) typing "1+1" and one ENTER, (b) one slice of a running TI-BASIC
// program that loops over Disp and Output. For each studio tab it counts the
// model's changed() emissions, the views' slots they run, the events the views
// then cause (style changes, layout requests, update requests, paints), and
// times the work: inside the views' slots, and until the window has settled.
// (c) is a keystroke in the Data tab's list, which no other view shows; (a)
// is also run on a notebook of 1000 cells.
//
//   bench_refresh [-n REPEATS] [-v]
//     -n   repeats of each step, after one warm-up (default 40); medians shown
//     -v   after each row, the objects that got the events of one more step

#include "app/model/AppModel.h"
#include "app/model/BasicScheduler.h"
#include "app/model/Keys.h"
#include "app/paint/PoolThread.h"
#include "app/studio/WorkspaceView.h"
#include "tests/app/face/FaceTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kx57;
using Clock = std::chrono::steady_clock;

// The model, with the one count a bench needs: how many slots changed() runs.
class BenchModel : public AppModel {
public:
    using AppModel::AppModel;
    int changedReceivers() const { return receivers(SIGNAL(changed(kx57::ChangeSet))); }
};

const char* eventName(QEvent::Type type)
{
    switch (type) {
    case QEvent::StyleChange: return "style";
    case QEvent::LayoutRequest: return "layout";
    case QEvent::UpdateRequest: return "update";
    case QEvent::Paint: return "paint";
    default: return "?";
    }
}

// Counts the events that show a view doing work, application-wide.
class EventCounter : public QObject {
public:
    static constexpr QEvent::Type watched[] = {QEvent::StyleChange, QEvent::LayoutRequest, QEvent::UpdateRequest,
                                               QEvent::Paint};
    std::map<QEvent::Type, long> counts;
    // With -v: which objects got them, by class and object name.
    std::map<std::string, long>* receivers = nullptr;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        for (QEvent::Type type : watched)
            if (event->type() == type) {
                ++counts[type];
                if (receivers)
                    ++(*receivers)[std::string(eventName(type)) + " " + object->metaObject()->className() + " " +
                                   object->objectName().toStdString()];
            }
        return false;
    }
};

// Lets posted work (layout, painting, deferred deletes) run until nothing was
// painted for a few milliseconds.
void settle(const EventCounter& counter)
{
    auto paints = [&] {
        auto found = counter.counts.find(QEvent::Paint);
        return found == counter.counts.end() ? 0L : found->second;
    };
    QElapsedTimer quiet;
    quiet.start();
    long seen = paints();
    while (quiet.elapsed() < 8) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        if (paints() != seen) {
            seen = paints();
            quiet.restart();
        }
    }
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One window on one studio tab, with counters around the views' slots.
struct Window {
    QTemporaryDir data;
    std::unique_ptr<BenchModel> model;
    testing::HeldScheduler* scheduler = nullptr;
    std::unique_ptr<WorkspaceView> root;
    long emissions = 0;
    Clock::time_point slotsStart;
    double slotsSeconds = 0; // inside the views' slots, summed over emissions

    explicit Window(StudioTab tab, bool program, std::size_t cells = 0)
    {
        model = std::make_unique<BenchModel>(false, std::filesystem::path(data.path().toStdString()));
        auto held = std::make_unique<testing::HeldScheduler>();
        scheduler = held.get();
        model->setBasicScheduler(std::move(held));
        if (program) {
            model->createProgram("LOOP", "0\u2192I\nWhile 1\nI+1\u2192I\nDisp I\nOutput(8,1,I)\nEnd");
            model->runProgram();
        }
        if (cells > 0) {
            std::vector<NotebookCell> notebook(cells);
            for (std::size_t i = 0; i < cells; ++i) {
                notebook[i].id = Uuid::random();
                notebook[i].source = "x = " + std::to_string(i);
            }
            model->setCells(std::move(notebook));
        }
        model->setStudioTab(tab);
        // Slots run in the order they were connected: the first and the last
        // slot of changed() bracket the window's own.
        QObject::connect(model.get(), &AppModel::changed, model.get(), [this] {
            ++emissions;
            slotsStart = Clock::now();
        });
        root = std::make_unique<WorkspaceView>(*model);
        QObject::connect(model.get(), &AppModel::changed, model.get(), [this] {
            slotsSeconds += std::chrono::duration<double>(Clock::now() - slotsStart).count();
        });
        root->resize(1200, 900);
        root->show();
    }
};

struct Sample {
    double emissions = 0;
    double slotRuns = 0;
    std::map<QEvent::Type, double> events;
    double slotsMs = 0;
    double stepMs = 0;
    double settledMs = 0;
    std::string receivers;
};

// Runs `step` `repeats` times after one warm-up, each time from a settled
// window, and gives the medians.
Sample measure(Window& window, EventCounter& counter, int repeats, const std::function<void()>& step)
{
    std::vector<double> emissions, slotRuns, slotsMs, stepMs, settledMs;
    std::map<QEvent::Type, std::vector<double>> events;
    settle(counter);
    step();
    settle(counter);
    for (int i = 0; i < repeats; ++i) {
        const long emitted = window.emissions;
        const double inSlots = window.slotsSeconds;
        const int viewSlots = window.model->changedReceivers() - 2;
        counter.counts.clear();
        const auto start = Clock::now();
        step();
        const auto stepped = Clock::now();
        settle(counter);
        // The quiet wait at the end is not work.
        const auto settled = Clock::now() - std::chrono::milliseconds(8);
        emissions.push_back(double(window.emissions - emitted));
        slotRuns.push_back(double((window.emissions - emitted) * viewSlots));
        slotsMs.push_back((window.slotsSeconds - inSlots) * 1e3);
        stepMs.push_back(std::chrono::duration<double, std::milli>(stepped - start).count());
        settledMs.push_back(std::max(0.0, std::chrono::duration<double, std::milli>(settled - start).count()));
        for (QEvent::Type type : EventCounter::watched)
            events[type].push_back(double(counter.counts[type]));
    }
    Sample sample;
    if (counter.receivers) {
        // One more step, listed by receiver.
        counter.receivers->clear();
        step();
        settle(counter);
        for (const auto& [who, count] : *counter.receivers)
            sample.receivers += "    " + std::to_string(count) + " " + who + "\n";
        counter.receivers->clear();
    }
    sample.emissions = median(emissions);
    sample.slotRuns = median(slotRuns);
    sample.slotsMs = median(slotsMs);
    sample.stepMs = median(stepMs);
    sample.settledMs = median(settledMs);
    for (auto& [type, values] : events)
        sample.events[type] = median(values);
    return sample;
}

void print(const char* scenario, StudioTab tab, const Sample& sample)
{
    std::printf("%-10s %-9s %8.0f %9.0f", scenario, std::string(rawValue(tab)).c_str(), sample.emissions,
                sample.slotRuns);
    for (QEvent::Type type : EventCounter::watched)
        std::printf(" %7.0f", sample.events.at(type));
    std::printf(" %9.3f %9.3f %10.3f\n%s", sample.slotsMs, sample.stepMs, sample.settledMs, sample.receivers.c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    int repeats = 40;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-n") == 0 && i + 1 < argc) {
            repeats = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "-v") == 0) {
            verbose = true;
        } else {
            std::fprintf(stderr, "usage: bench_refresh [-n REPEATS] [-v]\n");
            return 2;
        }
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    // The pool as the application sets it up.
    limitPaintingThreads();
    QApplication app(argc, argv);
    EventCounter counter;
    app.installEventFilter(&counter);
    std::map<std::string, long> receivers;
    if (verbose)
        counter.receivers = &receivers;

    std::printf("medians of %d repeats; events and times per step\n", repeats);
    std::printf("%-10s %-9s %8s %9s", "step", "tab", "changed", "slot-runs");
    for (QEvent::Type type : EventCounter::watched)
        std::printf(" %7s", eventName(type));
    std::printf(" %9s %9s %10s\n", "slots-ms", "step-ms", "settled-ms");

    const StudioTab tabs[] = {StudioTab::notebook, StudioTab::basic, StudioTab::graph, StudioTab::data,
                              StudioTab::history};
    for (StudioTab tab : tabs) {
        Window window(tab, false);
        const Sample sample = measure(window, counter, repeats, [&] {
            for (const char* title : {"1", "+", "1", "ENTER"})
                window.model->press(Keys::key(title));
        });
        print("1+1 ENTER", tab, sample);
    }
    // The same on a notebook of the most cells it keeps.
    {
        Window window(StudioTab::notebook, false, AppModel::maximumCells);
        const Sample sample = measure(window, counter, repeats, [&] {
            for (const char* title : {"1", "+", "1", "ENTER"})
                window.model->press(Keys::key(title));
        });
        print("ENTER,1000", StudioTab::notebook, sample);
    }
    // A change no view but the Data tab's list shows: one keystroke there.
    for (StudioTab tab : tabs) {
        Window window(tab, false);
        bool longer = false;
        const Sample sample = measure(window, counter, repeats, [&] {
            longer = !longer;
            window.model->setStatX(longer ? "1, 2, 3, 4, 5, 6" : "1, 2, 3, 4, 5");
        });
        print("list key", tab, sample);
    }
    for (StudioTab tab : tabs) {
        Window window(tab, true);
        const Sample sample = measure(window, counter, repeats, [&] {
            if (!window.scheduler->pending()) {
                std::fprintf(stderr, "the program stopped: %s\n", window.model->basicError().value_or("").c_str());
                std::exit(1);
            }
            window.scheduler->runNext();
        });
        print("slice", tab, sample);
    }
    return 0;
}
