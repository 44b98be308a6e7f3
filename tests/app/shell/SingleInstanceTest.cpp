/*
 * Checks that one process at a time owns a data folder, by starting real headless copies of the
 * application and looking at their exit codes, their output and the files they leave. The owner is
 * either a child process or an ApplicationDelegate living in the test process, and the launch that
 * meets it is a child on the same folder. Child and test share only the file system and the
 * environment, so the tests poll the lock file to learn that an owner is up before they go on.
 * Each test declares its TempFolder before the processes that use it, so the processes are gone
 * before the folder is removed.
 */
#include "ShellTestSupport.h"

#include "app/model/AppModel.h"
#include "app/shell/ApplicationDelegate.h"
#include "app/shell/AsyncWait.h"
#include "app/shell/SingleInstance.h"
#include "core/workspace/WorkspaceStore.h"

#include <QElapsedTimer>
#include <QLockFile>
#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <fstream>

namespace kx57 {
namespace {

using namespace std::chrono_literals;
using testing::TempFolder;

// A real instance, headless, on a data folder; killed and reaped whatever
// the test does.
class Instance {
public:
    // Returns once the process has started, not when it has ended, unlike runApplication. The
    // environment is copied here, so a variable that a test sets must be set before the Instance
    // is built.
    Instance(const std::filesystem::path& data, const QStringList& arguments = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(data.string()));
        process_.setProcessEnvironment(environment);
        process_.start(QString::fromStdString(testing::applicationPath()), arguments);
        process_.waitForStarted(10000);
    }
    ~Instance()
    {
        // A test that fails an ASSERT returns early with the child still running; the kill keeps
        // it from outliving the test.
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    QProcess& process() { return process_; }
    // QProcess gives 0 once the process has ended, so read the id while the instance runs.
    qint64 pid() const { return process_.processId(); }
    // The state is asked first because waitForFinished returns false for a process that has
    // already ended.
    bool finishes(int ms = 20000) { return process_.state() == QProcess::NotRunning || process_.waitForFinished(ms); }
    void signal(int number) { ::kill(pid_t(process_.processId()), number); }

private:
    QProcess process_;
};

std::string fileText(const std::filesystem::path& path)
{
    // One test puts a folder where the lock belongs; it reads as empty text, as does a file that
    // can't be opened, so pollers simply try again.
    if (std::filesystem::is_directory(path))
        return {};
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The lock names its owner's process once the owner is up.
bool ownedBy(const std::filesystem::path& lock, qint64 pid)
{
    // The newline makes the match exact: with pid 123, a lock that starts with "1234" does not
    // pass.
    return AsyncWait::until([&] { return fileText(lock).starts_with(std::to_string(pid) + "\n"); }, 20000ms, 20ms);
}

WorkspaceSnapshot workspaceWith(std::string expression)
{
    // Only the expression is replaced; the other fields are what a new model itself produces.
    AppModel model(false);
    WorkspaceSnapshot snapshot = model.snapshot();
    snapshot.expression = std::move(expression);
    return snapshot;
}

TEST(SingleInstance, ASecondLaunchHandsOverAndTouchesNothing)
{
    TempFolder data;
    const auto lock = data.path() / "KX57" / "workspace.lock";
    WorkspaceStore::save(workspaceWith("11"), data.workspace());
    // What an owner's save killed midway leaves: the second launch must not clean it up.
    const auto temporary = data.path() / "KX57" / (".workspace.json." + Uuid::random().string() + ".tmp");
    Instance first(data.path());
    ASSERT_TRUE(ownedBy(lock, first.pid()));
    AsyncWait::sleep(1500ms); // its own start-up clean-up is long done
    // Written only after the owner's start-up, so that if the file disappears the second launch is
    // to blame. The unnamed stream closes at the end of the statement, which puts the text on disk
    // before that launch.
    std::ofstream(temporary) << "in flight";
    const std::string before = fileText(data.workspace());

    QElapsedTimer clock;
    clock.start();
    Instance second(data.path(), {QStringLiteral("--graph")});
    ASSERT_TRUE(second.finishes());
    EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process().exitCode(), 0);
    // Tighter than the 20 seconds finishes() allows: a handover that works but drags still fails.
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(first.process().state(), QProcess::Running);
    EXPECT_EQ(fileText(data.workspace()), before);
    EXPECT_TRUE(std::filesystem::exists(temporary));
    EXPECT_TRUE(ownedBy(lock, first.pid()));

    first.signal(SIGTERM);
    ASSERT_TRUE(first.finishes());
    EXPECT_EQ(first.process().exitCode(), 0);
    EXPECT_EQ(WorkspaceStore::load(data.workspace()).expression, "11");
    EXPECT_FALSE(std::filesystem::exists(lock)) << "a clean quit leaves no lock";
}

TEST(SingleInstance, NoLeftoverLockBlocksTheNextStart)
{
    // The cases share one folder and run in order. Each round ends with a clean quit that frees
    // the lock's path, which the last case needs to create its folder there.
    TempFolder data;
    const auto lock = data.path() / "KX57" / "workspace.lock";
    std::filesystem::create_directories(lock.parent_path());
    struct Case {
        const char* name;
        // Returns void because ASSERT macros need that; a failed one leaves only the lambda, and
        // the loop carries on.
        std::function<void()> leave;
    };
    const Case cases[] = {
        {"killed owner",
         [&] {
             Instance killed(data.path());
             ASSERT_TRUE(ownedBy(lock, killed.pid()));
             // SIGKILL can't be caught, so the owner has no chance to remove its lock.
             killed.signal(SIGKILL);
             ASSERT_TRUE(killed.finishes());
         }},
        {"corrupt lock file", [&] { std::ofstream(lock) << "\x01garbage\n"; }},
        {"empty lock file", [&] { std::ofstream(lock).close(); }},
        {"a folder in its place", [&] { std::filesystem::create_directory(lock); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.leave();
        Instance next(data.path());
        EXPECT_TRUE(ownedBy(lock, next.pid()));
        next.signal(SIGTERM);
        EXPECT_TRUE(next.finishes());
        EXPECT_EQ(next.process().exitCode(), 0);
    }
}

TEST(SingleInstance, AnOwnerThatDoesNotAnswerIsReportedAndNothingIsWritten)
{
    TempFolder data;
    WorkspaceStore::save(workspaceWith("7"), data.workspace());
    const std::string before = fileText(data.workspace());
    // This test process holds the lock and listens to nobody.
    QLockFile held(QString::fromStdString((data.path() / "KX57" / "workspace.lock").string()));
    // The process named in this lock is alive, so the lock can't be taken for a leftover.
    ASSERT_TRUE(held.tryLock(0));

    Instance second(data.path());
    // The alert waits for the user; the message is on the terminal too.
    std::string err;
    ASSERT_TRUE(AsyncWait::until(
        [&] {
            // Each read empties the buffer and the message may come in pieces, so the text is
            // gathered before it is searched.
            err += second.process().readAllStandardError().toStdString();
            return err.find("does not answer") != std::string::npos;
        },
        20000ms, 20ms))
        << err;
    second.signal(SIGTERM);
    ASSERT_TRUE(second.finishes());
    EXPECT_NE(second.process().exitCode(), 0);
    EXPECT_EQ(fileText(data.workspace()), before);
}

TEST(SingleInstance, TheOwnerFollowsTheSecondCommandLine)
{
    TempFolder data;
    ApplicationDelegate owner({"kx57"});
    owner.setDataFolder(data.path());
    owner.start();
    ASSERT_NE(owner.model(), nullptr);
    ASSERT_EQ(owner.exitStatus(), std::nullopt);
    // Minimized on purpose, so that the last check shows the handover brought the window back.
    owner.window()->showMinimized();

    // The second launch is a real process; the owner answers from its event loop.
    Instance second(data.path(), {QStringLiteral("--graph"), QStringLiteral("--basic")});
    // Not finishes(): that would block this thread, and the owner living in it could never answer.
    ASSERT_TRUE(AsyncWait::until([&] { return second.process().state() == QProcess::NotRunning; }, 20000ms, 10ms));
    EXPECT_EQ(second.process().exitCode(), 0);
    EXPECT_EQ(owner.model()->studioTab(), StudioTab::basic);
    EXPECT_EQ(owner.model()->page(), LCDPage::programs);
    EXPECT_FALSE(owner.window()->isMinimized());
}

// The owner's socket lies in the user's runtime folder, where no other user
// can take its name first; a later launch finds it there, and finds an owner
// started without a runtime folder in the shared temporary one.
TEST(SingleInstance, TheOwnerListensInTheUsersRuntimeFolder)
{
    const char* previous = std::getenv("XDG_RUNTIME_DIR");
    // Copied because a later setenv may invalidate the pointer from getenv; an unset variable
    // stays distinct from an empty one.
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    struct Restore {
        const std::optional<std::string>& value;
        // Runs on an early ASSERT return too, so later tests see the variable as it was.
        ~Restore() { value ? ::setenv("XDG_RUNTIME_DIR", value->c_str(), 1) : ::unsetenv("XDG_RUNTIME_DIR"); }
    } restore{saved};

    for (const bool ownerHasRuntime : {true, false}) {
        SCOPED_TRACE(ownerHasRuntime ? "owner with a runtime folder" : "owner without one");
        TempFolder data;
        TempFolder runtime;
        if (ownerHasRuntime)
            ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        ApplicationDelegate owner({"kx57"});
        owner.setDataFolder(data.path());
        owner.start();
        ASSERT_NE(owner.model(), nullptr);
        std::vector<std::string> sockets;
        for (const auto& entry : std::filesystem::directory_iterator(runtime.path()))
            if (entry.is_socket())
                sockets.push_back(entry.path().filename().string());
        // An ASSERT, since front() below needs an entry. In the round without a runtime folder the
        // count must be 0.
        ASSERT_EQ(sockets.size(), ownerHasRuntime ? 1u : 0u);
        if (ownerHasRuntime)
            EXPECT_TRUE(sockets.front().starts_with("kx57-" + std::to_string(::getuid()) + "-"));

        ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        // Here the second launch has the runtime folder in both rounds, so in the second round it
        // must look beyond it to find the owner.
        Instance second(data.path(), {QStringLiteral("--graph")});
        ASSERT_TRUE(AsyncWait::until([&] { return second.process().state() == QProcess::NotRunning; }, 20000ms, 10ms));
        EXPECT_EQ(second.process().exitCode(), 0);
        EXPECT_EQ(owner.model()->studioTab(), StudioTab::graph);
    }
}

TEST(SingleInstance, AFolderWithNoPlaceForALockOpensWithoutSaving)
{
    TempFolder data;
    // Nothing can be created beneath a regular file, whatever the user's permissions, so this
    // works for root as well.
    const auto blocker = data.path() / "file";
    std::ofstream(blocker) << "not a folder";
    ApplicationDelegate delegate({"kx57"});
    delegate.setDataFolder(blocker);
    delegate.start();
    ASSERT_NE(delegate.model(), nullptr);
    EXPECT_TRUE(delegate.model()->persistenceBlocked());
    ASSERT_TRUE(delegate.model()->notice().has_value());
    EXPECT_NE(delegate.model()->notice()->find("nothing you change is saved"), std::string::npos);
    // Gives saveIfChanged a real change to write, otherwise the untouched file would prove
    // nothing.
    delegate.model()->setExpression("1");
    delegate.saveIfChanged();
    EXPECT_EQ(fileText(blocker), "not a folder");
}

TEST(SingleInstance, RunsThatDoNotPersistTakeNoLock)
{
    TempFolder data;
    Instance owner(data.path());
    ASSERT_TRUE(ownedBy(data.path() / "KX57" / "workspace.lock", owner.pid()));
    const auto shot = data.path() / "shot.png";
    const testing::ProcessRun run = testing::runApplication({"--screenshot", shot.string()}, data.path());
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    // The picture shows that the run did its own work while another process held the lock.
    EXPECT_TRUE(std::filesystem::exists(shot));
}

} // namespace
} // namespace kx57
