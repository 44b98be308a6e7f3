/*
 * Helpers that let model tests run against real files in a folder of their own while file panels,
 * program timing and Python runs are driven by the test. The scheduler and the runner keep their
 * data in a shared State, so a test can still read and change it once the model owns the object;
 * the panels are reached through a plain pointer instead. A runner result that is not held is
 * delivered on another thread, so tests follow a run with waitFor, which turns the event loop
 * until the model has taken the result in.
 */
#pragma once

#include "app/model/AppModel.h"
#include "app/model/Keys.h"
#include "base/Unicode.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace kx57::testing {

// A folder of its own under the system's temporary folder, removed afterwards.
class TempFolder {
public:
    TempFolder()
    {
        // The random id keeps test runs that share the temporary folder apart.
        path_ = std::filesystem::temp_directory_path() / ("kx57-model-" + Uuid::random().string());
        std::filesystem::create_directories(path_);
    }
    ~TempFolder()
    {
        // The overloads that take an error code do not throw for file system errors, which matters
        // in a destructor.
        std::error_code ec;
        // A test may have taken away rights on KX57, and its contents could then not be deleted.
        // If the folder was never created, the error only lands in ec.
        std::filesystem::permissions(path_ / "KX57", std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path workspace() const { return path_ / "KX57" / "workspace.json"; }

private:
    std::filesystem::path path_;
};

// A file that cannot be opened reads as an empty string, the same as an empty file. Binary mode
// keeps line endings as they are on disk.
inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// File panels that answer from a script; each answer may run an action first,
// as a nested event loop would.
class ScriptedPanels : public FilePanels {
public:
    // An empty path gives the same reply as an empty queue: no file chosen.
    struct Answer {
        std::optional<std::filesystem::path> path;
        std::function<void()> meanwhile;
    };
    std::deque<Answer> answers;
    std::vector<FilePanelRequest> requests;

    std::optional<std::filesystem::path> chooseFileToOpen(const FilePanelRequest& request) override
    {
        return answer(request);
    }
    std::optional<std::filesystem::path> chooseFileToSave(const FilePanelRequest& request) override
    {
        return answer(request);
    }

private:
    // Open and save panels draw on one queue, so answers must be queued in the order the panels
    // will appear. The request is recorded first and so is kept even when no answer is left.
    std::optional<std::filesystem::path> answer(const FilePanelRequest& request)
    {
        requests.push_back(request);
        if (answers.empty())
            return std::nullopt;
        // Taken off the queue before the action runs: if meanwhile opens another panel, that one
        // must get the following answer, not this one again.
        Answer next = std::move(answers.front());
        answers.pop_front();
        if (next.meanwhile)
            next.meanwhile();
        return next.path;
    }
};

// Program slices run only when the test says so.
class ManualScheduler : public BasicScheduler {
public:
    struct State {
        std::function<void()> slice;
        std::chrono::milliseconds delay{};
        int scheduled = 0;
    };
    explicit ManualScheduler(std::shared_ptr<State> state) : state_(std::move(state)) {}

    // Keeps a single slice, so a second call replaces the first, and the delay is only recorded.
    // Calling the slice does not clear it; move it out before the call, since it may schedule
    // again and overwrite the function being run.
    void schedule(std::chrono::milliseconds delay, std::function<void()> slice) override
    {
        state_->slice = std::move(slice);
        state_->delay = delay;
        ++state_->scheduled;
    }
    void cancel() override { state_->slice = nullptr; }
    bool pending() const override { return static_cast<bool>(state_->slice); }

private:
    std::shared_ptr<State> state_;
};

// A runner that answers with a prepared outcome, on another thread as the
// session does, or holds the answer until the test releases it.
class FakeRunner : public CellRunner {
public:
    // Each run adds one entry to codes, variables and timeouts, so one index describes the same
    // run in all three.
    struct State {
        std::deque<CellRunOutcome> outcomes;
        std::vector<std::string> codes;
        std::vector<VariableTable> variables;
        std::vector<double> timeouts;
        std::function<void(CellRunOutcome)> held;
        bool hold = false;
    };
    explicit FakeRunner(std::shared_ptr<State> state) : state_(std::move(state)) {}

    void run(std::string code, VariableTable variables, double timeout,
             std::function<void(CellRunOutcome)> done) override
    {
        state_->codes.push_back(std::move(code));
        state_->variables.push_back(std::move(variables));
        state_->timeouts.push_back(timeout);
        // A held run uses up no prepared outcome; the test passes its own to held.
        if (state_->hold) {
            state_->held = std::move(done);
            return;
        }
        CellRunOutcome outcome = state_->outcomes.empty() ? CellRunOutcome{} : std::move(state_->outcomes.front());
        if (!state_->outcomes.empty())
            state_->outcomes.pop_front();
        // The join means done has returned before run does, so done must not wait for the calling
        // thread or both would block.
        std::thread([done = std::move(done), outcome = std::move(outcome)]() mutable { done(std::move(outcome)); })
            .join();
    }

private:
    std::shared_ptr<State> state_;
};

// Runs the event loop until the condition holds or the time is up.
inline bool waitFor(const std::function<bool()>& condition, int milliseconds = 60000)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that already holds succeeds without any
    // event being processed.
    while (!condition()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

inline void pressAll(AppModel& model, std::initializer_list<const char*> titles)
{
    for (const char* title : titles)
        model.press(Keys::key(title));
}

inline PythonResult resultWith(std::string output, std::map<std::string, double> scalars = {})
{
    PythonResult result;
    result.output = std::move(output);
    result.scalars = std::move(scalars);
    // 0.25 has an exact binary form, so tests can compare it with plain equality.
    result.duration = 0.25;
    return result;
}

// A persisted model in a fresh folder, with scripted file panels.
struct PersistedModelTest : ::testing::Test {
    // Declared before the model, so it is created first and removed last.
    TempFolder folder;
    AppModel model{true, folder.path()};
    ScriptedPanels* panels = nullptr;

    void SetUp() override
    {
        auto owned = std::make_unique<ScriptedPanels>();
        panels = owned.get();
        model.setFilePanels(std::move(owned));
    }
};

} // namespace kx57::testing
