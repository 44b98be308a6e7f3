#include "app/model/AppModel.h"
#include "app/model/Keys.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

using namespace kx57;

// Slices run only when the benchmark says so.
class HeldScheduler : public BasicScheduler {
public:
    std::function<void()> slice;
    void schedule(std::chrono::milliseconds, std::function<void()> next) override { slice = std::move(next); }
    void cancel() override { slice = nullptr; }
    bool pending() const override { return static_cast<bool>(slice); }
};

// Starts a program that loops forever, its slices run only when asked.
HeldScheduler* startSpinning(AppModel& model)
{
    auto owned = std::make_unique<HeldScheduler>();
    HeldScheduler* scheduler = owned.get();
    model.setBasicScheduler(std::move(owned));
    model.createProgram("SPIN", "0\xE2\x86\x92I\nWhile 1\nI+1\xE2\x86\x92I\nEnd");
    model.runProgram(std::nullopt);
    return scheduler;
}

// "2", "+", "3", "ENTER" on a model that does not save to disk.
void BM_KeyPressesThatEvaluate(benchmark::State& state)
{
    AppModel model(false);
    const CalculatorKey& two = Keys::key("2");
    const CalculatorKey& plus = Keys::key("+");
    const CalculatorKey& three = Keys::key("3");
    const CalculatorKey& enter = Keys::key("ENTER");
    for (auto _ : state) {
        model.press(two);
        model.press(plus);
        model.press(three);
        model.press(enter);
    }
    benchmark::DoNotOptimize(model.answer());
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_KeyPressesThatEvaluate)->Unit(benchmark::kMicrosecond);

// One slice of 100 instructions of a program that loops forever, mirrored into the model.
void BM_ProgramSlice(benchmark::State& state)
{
    AppModel model(false);
    HeldScheduler* scheduler = startSpinning(model);
    std::int64_t steps = 0;
    for (auto _ : state) {
        // The run ends at the instruction limit after 1000 slices: start it again, untimed.
        if (!scheduler->slice) {
            state.PauseTiming();
            model.runProgram(std::nullopt);
            state.ResumeTiming();
        }
        std::int64_t before = model.basicSteps();
        auto slice = std::move(scheduler->slice);
        scheduler->slice = nullptr;
        slice();
        steps += model.basicSteps() - before;
    }
    state.counters["steps/slice"] = benchmark::Counter(double(steps) / double(state.iterations()));
    model.stopProgram();
}
BENCHMARK(BM_ProgramSlice)->Unit(benchmark::kMicrosecond);

// How often the views hear of one ENTER ("1", "+", "1" typed first, untimed) and
// of one program slice: the counters are the figures, the time is incidental.
void BM_AnnouncementsPerEnter(benchmark::State& state)
{
    AppModel model(false);
    int announcements = 0;
    QObject::connect(&model, &AppModel::changed, [&] { ++announcements; });
    const CalculatorKey& one = Keys::key("1");
    const CalculatorKey& plus = Keys::key("+");
    const CalculatorKey& enter = Keys::key("ENTER");
    int heard = 0;
    for (auto _ : state) {
        state.PauseTiming();
        model.press(one);
        model.press(plus);
        model.press(one);
        announcements = 0;
        state.ResumeTiming();
        model.press(enter);
        heard += announcements;
    }
    state.counters["changed/ENTER"] = double(heard) / double(state.iterations());
}
BENCHMARK(BM_AnnouncementsPerEnter)->Iterations(100)->Unit(benchmark::kMicrosecond);

void BM_AnnouncementsPerSlice(benchmark::State& state)
{
    AppModel model(false);
    HeldScheduler* scheduler = startSpinning(model);
    int announcements = 0;
    QObject::connect(&model, &AppModel::changed, [&] { ++announcements; });
    int heard = 0;
    for (auto _ : state) {
        announcements = 0;
        auto slice = std::move(scheduler->slice);
        scheduler->slice = nullptr;
        slice();
        heard += announcements;
    }
    state.counters["changed/slice"] = double(heard) / double(state.iterations());
    model.stopProgram();
}
BENCHMARK(BM_AnnouncementsPerSlice)->Iterations(100)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
