/*
 * Checks that SIGTERM, SIGINT and SIGHUP end the application by its ordinary quit, save included,
 * and that processes started by a notebook cell do not outlive it. Most tests run the real program
 * as a child with its own data folder; one runs the delegate in the test process and signals
 * itself. The saved entry is then read back from the workspace file, and the cells write down
 * their process ids so that the tests can follow them. A quit signal may be sent only when its
 * handler is in place, or its default action would end the process.
 */
#include "ShellTestSupport.h"

#include "app/model/AppModel.h"
#include "app/shell/ApplicationDelegate.h"
#include "app/shell/QuitSignals.h"
#include "tests/bridge/BridgeTestSupport.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <fstream>
#include <map>
#include <optional>

namespace kx57 {
namespace {

using testing::TempFolder;

// The entry line in the saved workspace; nullopt when there is none.
std::optional<std::string> expressionSaved(const TempFolder& data)
{
    std::ifstream in(data.workspace(), std::ios::binary);
    // With exceptions turned off, a missing or broken file gives a discarded value, which is not
    // an object and ends as nullopt. An empty saved entry therefore stays distinct from no entry.
    const auto json = nlohmann::json::parse(in, nullptr, false);
    if (!json.is_object() || !json.contains("expression") || !json["expression"].is_string())
        return std::nullopt;
    return json["expression"].get<std::string>();
}

// Whether `pid` has a handler of its own for `signal` (SigCgt in /proc).
bool catches(pid_t pid, int signal)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    // The value is a hexadecimal mask in which signal n has bit n - 1. SIGTERM is 15, so its bit
    // is 14, or 0x4000. The prefix is seven characters long, and stoull skips the white space
    // after it.
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    // Also the answer when the process is gone and its status cannot be read.
    return false;
}

std::vector<pid_t> alive(const std::vector<pid_t>& pids)
{
    std::vector<pid_t> left;
    for (pid_t pid : pids)
        if (test::processAlive(pid))
            left.push_back(pid);
    return left;
}

// The application as the user runs it, with a private data folder.
struct RunningApplication {
    explicit RunningApplication(const TempFolder& data, const std::vector<std::pair<QString, QString>>& extra = {},
                                const QStringList& arguments = {}, int ignored = 0)
    {
        // The child starts with the quit signals at their defaults whatever
        // this runner ignores, then ignores `ignored` as a starter may.
        process.setChildProcessModifier([ignored] {
            // This runs in the child before the program is loaded. An ignored signal stays ignored
            // across exec, which is how the starter's choice reaches the application. The default
            // 0 is no signal number, so then none is ignored.
            for (int signal : {SIGTERM, SIGINT, SIGHUP})
                ::signal(signal, signal == ignored ? SIG_IGN : SIG_DFL);
        });
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : extra)
            environment.insert(name, value);
        // Set after the extra variables, so that these cannot replace the platform or the private
        // data folder.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(data.path().string()));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(QString::fromStdString(data.path().string()));
        process.start(QString::fromStdString(testing::applicationPath()), arguments);
    }
    // Reached as well when an assertion leaves the test early, so a failed test does not leave the
    // application running.
    ~RunningApplication()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    // Meaningful only while the process runs; QProcess gives 0 otherwise, so callers wait for the
    // start first.
    pid_t pid() const { return static_cast<pid_t>(process.processId()); }
    QProcess process;
};

TEST(QuitSignals, EachQuitsTheApplicationTheOrdinaryWay)
{
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(::strsignal(signal));
        TempFolder data;
        RunningApplication application(data);
        ASSERT_TRUE(application.process.waitForStarted(10000));
        // A started process is not enough: before the handler is installed the signal would simply
        // kill it.
        ASSERT_TRUE(test::eventually([&] { return catches(application.pid(), signal); }, 20));
        ::kill(application.pid(), signal);
        ASSERT_TRUE(application.process.waitForFinished(20000));
        // Death by a signal would count as a crash exit, so this shows that the handler led to a
        // real quit.
        EXPECT_EQ(application.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(application.process.exitCode(), 0);
        // The save on quit ran.
        EXPECT_EQ(expressionSaved(data), "");
    }
}

TEST(QuitSignals, ASignalTheStarterIgnoresStaysIgnored)
{
    TempFolder data;
    RunningApplication application(data, {}, {}, SIGHUP); // as under nohup
    ASSERT_TRUE(application.process.waitForStarted(10000));
    // Waits until start-up has come to the handlers; a missing SIGHUP handler would mean nothing
    // before that.
    ASSERT_TRUE(test::eventually([&] { return catches(application.pid(), SIGTERM); }, 20));
    EXPECT_FALSE(catches(application.pid(), SIGHUP));
    ::kill(application.pid(), SIGTERM);
    ASSERT_TRUE(application.process.waitForFinished(20000));
    EXPECT_EQ(application.process.exitCode(), 0);
}

TEST(QuitSignals, SigtermWhileACellRunsSavesTheEntryAndEndsTheKernel)
{
    TempFolder data;
    const auto pidFile = data.path() / "cell-processes";
    auto delegate = std::make_unique<ApplicationDelegate>(std::vector<std::string>{"kx57"});
    delegate->setDataFolder(data.path());
    QuitSignals::install();
    QuitSignals::quitOnSignal(*QCoreApplication::instance());
    // The delegate is made by the test here, so the test also has to connect the quit to the step
    // that stops the work and saves.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, delegate.get(),
                     &ApplicationDelegate::prepareToQuit);
    delegate->start();
    AppModel& model = *delegate->model();

    NotebookCell cell;
    cell.id = Uuid::random();
    // The cell writes its process ids to the file and then stays in a sum far too long to finish,
    // so it is still busy when the signal comes.
    cell.source = test::cellLeavingProcesses(pidFile, "sum(range(10**15))");
    model.setCells({cell});
    model.runCell(cell.id);
    // Waits with the event loop turning, which the delegate in this same process needs to make
    // progress.
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(pidFile); }, 20000));
    const std::vector<pid_t> cellProcesses = test::idsIn(pidFile);
    ASSERT_EQ(cellProcesses.size(), 5u);
    // Typed just now: the autosave has not run yet.
    model.setExpression("12+34");

    ::kill(::getpid(), SIGTERM);
    // The signal has been sent before the loop starts, so the request must last until then; were
    // it lost, exec() would not return.
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(expressionSaved(data), "12+34");
    EXPECT_TRUE(test::eventually([&] { return alive(cellProcesses).empty(); }, 3));
    delegate.reset();
    // This process is the kernel's parent here, so a kernel that had ended without being waited
    // for would still be its child.
    EXPECT_EQ(test::children(), std::vector<pid_t>{}); // the kernel is reaped
}

// Stands in for the interpreter: the real kernel, with every cell replaced
// by one that leaves processes behind and then spins in C code.
std::filesystem::path spinningInterpreter(const TempFolder& data, const std::filesystem::path& pidFile)
{
    const auto cell = data.path() / "cell.py";
    std::ofstream(cell) << test::cellLeavingProcesses(pidFile, "sum(range(10**15))");
    const auto path = data.path() / "python";
    // The script loads the real kernel from its last argument and wraps _execute so that the fixed
    // cell runs whatever code is sent. Loaded as a module, the kernel does not have the name of a
    // main script, so main() is called by hand.
    std::ofstream(path) << "#!/usr/bin/python3\n"
                           "import importlib.util, sys\n"
                           "found = importlib.util.spec_from_file_location('kernel', sys.argv[-1])\n"
                           "kernel = importlib.util.module_from_spec(found)\n"
                           "found.loader.exec_module(kernel)\n"
                           "execute = kernel.Kernel._execute\n"
                           "cell = open('"
                        << cell.string()
                        << "').read()\n"
                           "kernel.Kernel._execute = lambda self, code: execute(self, cell)\n"
                           "kernel.main()\n";
    // The file is started as a program through its first line, which needs the execute permission.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

TEST(QuitSignals, KillingTheApplicationEndsItsKernelAndEverythingItStarted)
{
    TempFolder data;
    const auto pidFile = data.path() / "cell-processes";
    const auto interpreter = spinningInterpreter(data, pidFile);
    // The switch makes the application run a cell by itself, with nobody there to type one.
    RunningApplication application(data, {{"KX57_PYTHON", QString::fromStdString(interpreter.string())}},
                                   {QStringLiteral("--science-smoke-test")});
    ASSERT_TRUE(application.process.waitForStarted(10000));
    ASSERT_TRUE(test::eventually([&] { return std::filesystem::exists(pidFile); }, 30));
    const std::vector<pid_t> cellProcesses = test::idsIn(pidFile);
    ASSERT_EQ(cellProcesses.size(), 5u);
    // Must be collected before the kill: once the application is dead its orphans get another
    // parent and can no longer be found from its id.
    const std::vector<pid_t> tree = test::descendants(application.pid());
    for (pid_t pid : cellProcesses)
        EXPECT_NE(std::find(tree.begin(), tree.end(), pid), tree.end()) << pid;

    ::kill(application.pid(), SIGKILL);
    // SIGKILL cannot be caught, so none of the application's own quit code runs, and whatever ends
    // the other processes has to work without it.
    ASSERT_TRUE(application.process.waitForFinished(5000));
    // The result is not used, because the next line checks again and prints the ids that are left.
    test::eventually([&] { return alive(tree).empty(); }, 3);
    EXPECT_EQ(alive(tree), std::vector<pid_t>{}) << "of " << tree.size() << " processes";
    // Cleans up after a failure, so that no spinning process outlives the test run; when all went
    // well both lists are empty.
    for (const auto* pids : {&tree, &cellProcesses})
        for (pid_t pid : alive(*pids))
            ::kill(pid, SIGKILL);
}

} // namespace
} // namespace kx57
