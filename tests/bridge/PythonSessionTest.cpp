/*
 * Runs cells in a real Python process through PythonSession and checks the outcomes that come
 * back. Most tests send code with runAndWait() and unpack the outcome with result() or failure();
 * those that must act during a run call run() themselves and let the callback fill a promise. A
 * session keeps its kernel from cell to cell, so later cells in a test rely on names set by
 * earlier ones. After a timeout, an interrupt, a reset or a dead kernel, a later run starts with
 * an empty namespace.
 */
#include "bridge/PythonSession.h"

#include "BridgeTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <sys/stat.h>

namespace kx57 {
namespace {

using namespace test;
using Kind = PythonSessionError::Kind;
using namespace std::chrono_literals;

using PythonSessionTest = NoLeftoverProcesses;

// The eight bytes that open a PNG file, enough to tell that a plot arrived as PNG data and not as
// text or another format.
const Bytes pngMagic = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

TEST_F(PythonSessionTest, RunWithVariablesScalarsAndNamesKept)
{
    PythonSession session(python);
    EXPECT_EQ(session.executablePath(), python);
    // The cell reads its inputs from calc and hands numbers back with send_to_calculator(). The
    // name θ goes both ways to show that non-ASCII names survive: 0.25 goes in, 0.5 comes out.
    const PythonResult first = result(runAndWait(session,
                                                 "import math\n"
                                                 "print(f\"Last answer: {calc.get('Ans', 0):g}\")\n"
                                                 "golden = (1 + math.sqrt(5)) / 2\n"
                                                 "send_to_calculator('G', golden)\n"
                                                 "send_to_calculator('θ', calc['θ'] * 2)\n"
                                                 "golden",
                                                 {{"Ans", 42}, {"θ", 0.25}}));
    // The value of a last bare expression is shown after what was printed.
    EXPECT_EQ(first.output, "Last answer: 42\n1.618033988749895\n");
    EXPECT_EQ(first.error, std::nullopt);
    // Compared without a tolerance: both sides compute the same double, and it must come back from
    // the kernel unchanged.
    EXPECT_EQ(first.scalars, (std::map<std::string, double>{{"G", (1 + std::sqrt(5.0)) / 2}, {"θ", 0.5}}));
    // The imported module math and the supplied calc are not reported as variables, only what the
    // cell assigned.
    EXPECT_EQ(first.variables, (std::vector<PythonVariable>{{"golden", "float", "1.618033988749895"}}));
    EXPECT_GE(first.duration, 0);
    EXPECT_TRUE(first.plots.empty());

    // This cell passes no variables. golden survives from the first cell, while calc is there but
    // empty: inputs belong to one run and are not carried over.
    const PythonResult second = result(runAndWait(session, "print(golden > 1, 'calc' in dir(), sorted(calc))"));
    EXPECT_EQ(second.output, "True True []\n");
    EXPECT_TRUE(second.scalars.empty());
}

TEST_F(PythonSessionTest, ErrorsStayInTheCell)
{
    PythonSession session(python);
    const PythonResult failed =
        result(runAndWait(session, "x = 1\nsend_to_calculator('A', 3)\nprint('before')\n1/0\nprint('after')"));
    EXPECT_EQ(failed.output, "before\n");
    // The traceback starts at the cell's own frame, with no kernel frames above it, and its line
    // number counts from the start of the cell.
    EXPECT_EQ(failed.error, std::optional<std::string>("Traceback (most recent call last):\n"
                                                       "  File \"<cell 1>\", line 4, in <module>\n"
                                                       "    1/0\n"
                                                       "    ~^~\n"
                                                       "ZeroDivisionError: division by zero"));
    EXPECT_EQ(failed.scalars, (std::map<std::string, double>{{"A", 3}})); // kept though the cell failed

    // A non-finite value never reaches the reply: the cell fails instead and
    // the variables survive.
    const PythonResult infinite = result(runAndWait(session, "send_to_calculator('B', float('inf'))"));
    ASSERT_TRUE(infinite.error);
    EXPECT_NE(infinite.error->find("ValueError: send_to_calculator() needs a finite number"), std::string::npos);
    EXPECT_TRUE(infinite.scalars.empty());

    for (const std::string code : {"raise SystemExit(3)", "exit()", "import sys; sys.exit('bye')", "raise KeyboardInterrupt",
                                   "if x\n  pass", "send_to_calculator(5, 1)", "send_to_calculator('A', 'x')",
                                   "send_to_calculator('\\ud800', 1)", "send_to_calculator('A', 10**400)"}) {
        const PythonResult outcome = result(runAndWait(session, code));
        EXPECT_TRUE(outcome.error) << code;
    }
    EXPECT_EQ(result(runAndWait(session, "print(x)")).output, "1\n"); // still the same kernel
}

TEST_F(PythonSessionTest, PrintedTextStderrAndStrayWritesKeepTheFraming)
{
    PythonSession session(python);
    // The cell writes by four routes: Python's streams, the raw descriptors 1 and 2, a child
    // process that inherits them, and text that can't be encoded. It finally removes sys.stdout,
    // which matters for the cell after it.
    const PythonResult outcome = result(runAndWait(session,
                                                   "import os, sys, subprocess\n"
                                                   "print('out')\n"
                                                   "print('err', file=sys.stderr)\n"
                                                   "os.write(1, b'raw fd write\\n')\n"
                                                   "os.write(2, b'raw fd 2\\n')\n"
                                                   "subprocess.run(['echo', 'from a child'])\n"
                                                   "print('\\ud800 lone surrogate')\n"
                                                   "sys.stdout = None\n"));
    // Text printed through sys.stdout and sys.stderr is kept in the order written. The raw writes
    // and the child's line are absent from the output and must not garble the reply either. The
    // lone surrogate turns into a question mark.
    EXPECT_EQ(outcome.output, "out\nerr\n? lone surrogate\n");
    // The previous cell left sys.stdout as None; that must not silence this one.
    EXPECT_EQ(result(runAndWait(session, "print('next')")).output, "next\n");
}

TEST_F(PythonSessionTest, MatplotlibFiguresBecomePlots)
{
    PythonSession session(python);
    // Besides drawing, the cell reports the backend and examines matplotlib's configuration
    // directory. It uses lstat so that a symbolic link would be judged as a link and not by what
    // it points to.
    const PythonResult outcome = result(runAndWait(session,
                                                   "import numpy as np\n"
                                                   "import matplotlib.pyplot as plt\n"
                                                   "import os, stat\n"
                                                   "x = np.linspace(-6, 6, 300)\n"
                                                   "plt.figure(figsize=(7, 2.8))\n"
                                                   "plt.plot(x, np.sin(x), color='#c95e36')\n"
                                                   "plt.show()\n"
                                                   "import matplotlib\n"
                                                   "print(matplotlib.get_backend())\n"
                                                   "d = os.environ['MPLCONFIGDIR']\n"
                                                   "print(oct(stat.S_IMODE(os.lstat(d).st_mode)), os.lstat(d).st_uid == os.getuid())\n"));
    EXPECT_EQ(outcome.error, std::nullopt);
    // The agg backend draws into memory, so no display is needed. The directory has mode 0700 and
    // belongs to the user who runs the kernel.
    EXPECT_EQ(outcome.output, "agg\n0o700 True\n");
    ASSERT_EQ(outcome.plots.size(), 1u);
    EXPECT_TRUE(std::equal(pngMagic.begin(), pngMagic.end(), outcome.plots[0].begin()));

    // Figures are closed once returned.
    EXPECT_TRUE(result(runAndWait(session, "print(plt.get_fignums())")).plots.empty());

    // At most four plots per cell, with a note about the rest.
    const PythonResult many = result(runAndWait(session, "for i in range(6):\n    plt.figure(); plt.plot([0, i])\n"));
    // Six figures are made: four come back and the note counts the other two.
    EXPECT_EQ(many.plots.size(), 4u);
    EXPECT_NE(many.output.find("2 more plot(s) omitted"), std::string::npos);
    // Leaving plots out is reported in the output and does not make the cell fail.
    EXPECT_EQ(many.error, std::nullopt);
}

TEST_F(PythonSessionTest, ResultsAlwaysFitANotebookCell)
{
    PythonSession session(python);
    // Each line is 11 bytes with its newline, so the loop prints 3,300,000 bytes, more than three
    // times what a cell may hold.
    const PythonResult big = result(runAndWait(session, "for i in range(300000): print('0123456789')"));
    // The note about the cut counts toward the limit too, so the text has to be cut early enough
    // to leave room for it.
    EXPECT_LE(big.output.size(), 1'000'000u);
    EXPECT_NE(big.output.find("[output truncated"), std::string::npos);

    // Output and error text together, as a cell stores them.
    const PythonResult both =
        result(runAndWait(session, "print('é' * 900000)\nraise ValueError('x' * 500000)"));
    ASSERT_TRUE(both.error);
    // One byte between the two texts is counted as well.
    EXPECT_LE(both.output.size() + 1 + both.error->size(), 1'000'000u);
    EXPECT_NE(both.error->find("[error text truncated]"), std::string::npos);

    // A large plot is drawn smaller instead of being lost.
    const PythonResult large = result(runAndWait(session,
                                                 "import numpy as np, matplotlib.pyplot as plt\n"
                                                 "plt.figure(figsize=(16, 16), dpi=100)\n"
                                                 "plt.imshow(np.random.default_rng(1).random((800, 800)))\n"));
    EXPECT_EQ(large.error, std::nullopt);
    ASSERT_EQ(large.plots.size(), 1u);
    EXPECT_LE(large.plots[0].size(), 2'000'000u);
}

// A __repr__ that blocks in C code runs to its end whatever the timer says:
// only the first listing after the value appears may pay for it.
TEST_F(PythonSessionTest, AReprThatRanOverItsTimeIsNotAskedAgain)
{
    PythonSession session(python);
    // blocking() notes the type name before it enters the long C call, so calls counts the
    // attempts even if their result is thrown away. Slotted has no instance dictionary and no weak
    // reference slot: the kernel can neither mark such an object nor refer to it weakly, and must
    // still remember it.
    const PythonResult first = result(runAndWait(session,
                                                 "import hashlib\n"
                                                 "calls = []\n"
                                                 "def blocking(self):\n"
                                                 "    calls.append(type(self).__name__)\n"
                                                 "    hashlib.pbkdf2_hmac('sha256', b'k', b's', 1_000_000)\n"
                                                 "    return 'never shown'\n"
                                                 "class Blocking:\n"
                                                 "    __repr__ = blocking\n"
                                                 "class Slotted:\n"
                                                 "    __slots__ = ()\n"
                                                 "    __repr__ = blocking\n"
                                                 "held, slotted = Blocking(), Slotted()\n",
                                                 {}, 30));
    // Gives a text for a missing row too, so that a failed check prints something readable.
    const auto shown = [](const PythonResult& listed, const std::string& name) {
        for (const PythonVariable& row : listed.variables)
            if (row.name == name)
                return row.value;
        return std::string("(absent)");
    };
    for (const char* name : {"held", "slotted"}) {
        SCOPED_TRACE(name);
        // The std::string makes this a comparison of text; two const char pointers would be
        // compared by address.
        const std::string type = name == std::string("held") ? "Blocking" : "Slotted";
        // rfind() with position 0 looks at the start of the text alone, so the result 0 means
        // "begins with". The address that follows differs from run to run and is left out.
        EXPECT_EQ(shown(first, name).rfind("<" + type + " instance at 0x", 0), 0u) << shown(first, name);
    }
    struct Step {
        const char* code;
        const char* calls; // the reprs called before this cell
    };
    // Variables are listed after a cell's code has run, so a call made by the listing shows up one
    // step later. The cell that assigns a new held still prints two names; the next prints
    // Blocking twice.
    const Step steps[] = {
        {"print(sorted(calls))", "['Blocking', 'Slotted']\n"},
        {"print(sorted(calls))", "['Blocking', 'Slotted']\n"},
        // A new value is a new identity: it is tried once.
        {"held = Blocking()\nprint(sorted(calls))", "['Blocking', 'Slotted']\n"},
        {"print(sorted(calls))", "['Blocking', 'Blocking', 'Slotted']\n"},
        // A value gone from the namespace is let go, a later one tried afresh.
        {"del slotted\nprint(sorted(calls))", "['Blocking', 'Blocking', 'Slotted']\n"},
        {"slotted = Slotted()\nprint(sorted(calls))", "['Blocking', 'Blocking', 'Slotted']\n"},
        {"print(sorted(calls))", "['Blocking', 'Blocking', 'Slotted', 'Slotted']\n"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.code);
        const PythonResult listed = result(runAndWait(session, step.code, {}, 30));
        EXPECT_EQ(listed.output, step.calls);
        // held keeps its fallback form in the steps that do not call its repr again. slotted is
        // not checked here because one step deletes it.
        EXPECT_EQ(shown(listed, "held").rfind("<Blocking instance at 0x", 0), 0u);
    }
}

TEST_F(PythonSessionTest, VariableListIsShortWhateverTheValuesHold)
{
    PythonSession session(python);
    // Each large value is shown as a small one of the same make would be.
    const PythonResult listed = result(runAndWait(session,
                                                  "import numpy, sys, time\n"
                                                  "class Big(list): pass\n"
                                                  "class Slow:\n"
                                                  "    def __repr__(self):\n"
                                                  "        time.sleep(60)\n"
                                                  "class Spinning:\n"
                                                  "    def __repr__(self):\n"
                                                  "        while True: pass\n"
                                                  "class Failing:\n"
                                                  "    def __repr__(self): raise ValueError('no')\n"
                                                  "big_bytes, small_bytes = bytes(10**8), bytes(1000)\n"
                                                  "big_array, small_array = bytearray(b'ab' * 10**8), bytearray(b'ab' * 500)\n"
                                                  "big_dict, small_dict = {i: i for i in range(10**6)}, {i: i for i in range(5)}\n"
                                                  "big_set, small_set = set(range(10**6)), set(range(10))\n"
                                                  "big_sub, small_sub = Big(range(10**6)), list(range(10))\n"
                                                  "deep = [[[[[[list(range(100))] * 50] * 50] * 50] * 50] * 50]\n"
                                                  "numpy.set_printoptions(threshold=sys.maxsize)\n"
                                                  "matrix = numpy.zeros((4000, 4000))\n"
                                                  "slow, spinning, failing = Slow(), Spinning(), Failing()\n",
                                                  {}, 20));
    std::map<std::string, PythonVariable> rows;
    for (const PythonVariable& row : listed.variables)
        rows[row.name] = row;
    // A pair differs in size but begins alike, and the small value is itself long enough to be
    // shortened. A dict of five entries must therefore read the same as one of a million. big_sub
    // is a list subclass paired with a plain list, so its contents are shown like a list's.
    for (const char* pair : {"bytes", "array", "dict", "set", "sub"}) {
        SCOPED_TRACE(pair);
        EXPECT_EQ(rows[std::string("big_") + pair].value, rows[std::string("small_") + pair].value);
    }
    EXPECT_EQ(rows["big_array"].value.substr(0, 14), "bytearray(b'ab");
    EXPECT_EQ(rows["big_sub"].type, "Big");
    EXPECT_EQ(rows["deep"].value.size(), 119u + 3u); // 119 characters and a three-byte "…"
    EXPECT_EQ(rows["matrix"].value.substr(0, 12), "array([[0., ");
    // The same bound as for deep: 119 one-byte characters plus the three bytes of the ellipsis.
    EXPECT_LE(rows["matrix"].value.size(), 122u);
    // Their own __repr__ is stopped or fails: the form of a failing one.
    for (const char* name : {"slow", "spinning", "failing"}) {
        SCOPED_TRACE(name);
        const std::string type = rows[name].type;
        EXPECT_EQ(rows[name].value.rfind("<" + type + " instance at 0x", 0), 0u) << rows[name].value;
    }

    // A timer the cell set survives the listing.
    EXPECT_EQ(result(runAndWait(session, "import signal\n"
                                         "def ring(*_): pass\n"
                                         "signal.signal(signal.SIGALRM, ring)\n"
                                         "signal.setitimer(signal.ITIMER_REAL, 100)\n"))
                  .error,
              std::nullopt);
    // Both the remaining time, which began at 100 seconds, and the handler must be intact. Without
    // the handler, SIGALRM would end the kernel when the timer fires, since that is its default
    // action.
    EXPECT_EQ(result(runAndWait(session, "print(signal.getitimer(signal.ITIMER_REAL)[0] > 90, "
                                         "signal.getsignal(signal.SIGALRM) is ring)"))
                  .output,
              "True True\n");
}

TEST_F(PythonSessionTest, InputLimits)
{
    PythonSession session(python);
    // True only if run() itself throws invalidInput. A refusal is an exception and not an outcome,
    // so the callback must not be called; another kind of error counts as not refused.
    auto refused = [&](std::string code, std::map<std::string, double> variables, double timeout) {
        try {
            session.run(std::move(code), std::move(variables), timeout, [](PythonSession::Outcome) {
                ADD_FAILURE() << "delivered a refused run";
            });
        } catch (const PythonSessionError& error) {
            return error.kind() == Kind::invalidInput;
        }
        return false;
    };
    // 1 byte for the hash sign, 255,997 for the letters and 2 for é make exactly the limit. The
    // hash sign turns the whole text into a Python comment, so it can also be run further down.
    const std::string longest = "#" + std::string(255'999 - 2, 'x') + "é"; // 256,000 bytes
    ASSERT_EQ(longest.size(), 256'000u);
    EXPECT_TRUE(refused(longest + "x", {}, 30));
    EXPECT_TRUE(refused(std::string(255'999, 'x') + "é", {}, 30)); // 256,000 letters, 256,001 bytes

    // 1000 variables are the most a run accepts; the copy below has one more.
    std::map<std::string, double> many;
    for (int i = 0; i < 1000; ++i)
        many["v" + std::to_string(i)] = i;
    auto tooMany = many;
    tooMany["one_more"] = 1;
    EXPECT_TRUE(refused("", tooMany, 30));
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()})
        EXPECT_TRUE(refused("", {{"A", bad}}, 30));
    // A time limit must be finite and above zero. A finite one that is too long is treated
    // differently, as the last check shows.
    for (double bad : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_TRUE(refused("", {}, bad));
    // A refused run must not leave the session marked as busy, or the runs below would be turned
    // away.
    EXPECT_FALSE(session.isBusy());

    // Source and variables are both exactly at their limits and are accepted together.
    EXPECT_EQ(result(runAndWait(session, longest, many)).output, "");
    // The values are sent as doubles, so Python shows 999.0 although an int was stored.
    EXPECT_EQ(result(runAndWait(session, "print(len(calc), calc['v999'])", many)).output, "1000 999.0\n");
    EXPECT_EQ(result(runAndWait(session, "print('long limit')", {}, 1000)).output, "long limit\n"); // capped, not refused
}

TEST_F(PythonSessionTest, TimeoutKillsTheKernelAndTheNextRunStartsFresh)
{
    PythonSession session(python);
    EXPECT_EQ(result(runAndWait(session, "kept = 1")).error, std::nullopt);
    // The loop sends no reply and has no end, so the 0.5 second limit is what stops it. The
    // process goes, and kept with it, which is why the next cell no longer finds the name.
    EXPECT_EQ(failure(runAndWait(session, "while True: pass", {}, 0.5)), Kind::timedOut);
    EXPECT_FALSE(session.isBusy());
    const PythonResult fresh = result(runAndWait(session, "print('kept' in dir())"));
    EXPECT_EQ(fresh.output, "False\n");
    // A tiny limit is accepted and runs out.
    EXPECT_EQ(failure(runAndWait(session, "pass", {}, 1e-9)), Kind::timedOut);
}

TEST_F(PythonSessionTest, BusyWhileARunIsInFlight)
{
    PythonSession session(python);
    std::promise<PythonSession::Outcome> first;
    // The sleep keeps this run in flight while the second one is attempted.
    session.run("import time; time.sleep(0.5); print('slept')", {}, 30,
                [&](PythonSession::Outcome outcome) { first.set_value(std::move(outcome)); });
    EXPECT_TRUE(session.isBusy());
    try {
        // A second run is not queued: run() throws, and its callback must not be called later
        // either.
        session.run("print(1)", {}, 30, [](PythonSession::Outcome) { ADD_FAILURE() << "delivered"; });
        ADD_FAILURE() << "second run started";
    } catch (const PythonSessionError& error) {
        EXPECT_EQ(error.kind(), Kind::busy);
    }
    // The refused attempt leaves the first run undisturbed.
    EXPECT_EQ(result(first.get_future().get()).output, "slept\n");
}

TEST_F(PythonSessionTest, ResetDuringARunAndWhileIdle)
{
    PythonSession session(python);
    EXPECT_EQ(result(runAndWait(session, "kept = 1")).error, std::nullopt);
    std::promise<PythonSession::Outcome> running;
    session.run("import time\nwhile True: time.sleep(0.01)", {}, 30,
                [&](PythonSession::Outcome outcome) { running.set_value(std::move(outcome)); });
    // Gives the kernel time to enter the loop, so that reset() meets a cell that is really
    // running.
    std::this_thread::sleep_for(200ms);
    session.reset(); // returns at once
    // The stopped run still gets its outcome through the callback; without that this would wait
    // forever.
    const PythonSession::Outcome stopped = running.get_future().get();
    ASSERT_EQ(failure(stopped), Kind::interrupted);
    EXPECT_STREQ(std::get<PythonSessionError>(stopped).what(),
                 "Python execution stopped. Run previous cells to restore kernel variables.");
    EXPECT_EQ(result(runAndWait(session, "print('kept' in dir())")).output, "False\n");

    EXPECT_EQ(result(runAndWait(session, "kept = 2")).error, std::nullopt);
    // With no run in flight there is no outcome to deliver, but interrupt() still discards the
    // kernel, so kept is gone just as after reset().
    session.interrupt();
    EXPECT_EQ(result(runAndWait(session, "print('kept' in dir())")).output, "False\n");
}

TEST_F(PythonSessionTest, ResetAndInterruptEndEveryProcessACellStarted)
{
    // The random part keeps test runs that happen at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("kx57-tree-" + Uuid::random().string());
    std::filesystem::create_directories(folder);
    struct Case {
        const char* name;
        std::string tail;  // what the cell does after starting its processes
        bool whileRunning; // interrupt the running cell, or reset the idle kernel
    };
    // sum() over a range is C code that never lets another thread run.
    for (const Case& c : {Case{"idle", "", false}, Case{"busy in C", "sum(range(10**15))", true},
                          Case{"ignoring SIGTERM", "import signal\nsignal.signal(signal.SIGTERM, signal.SIG_IGN)\n"
                                                   "while True: pass",
                               true}}) {
        SCOPED_TRACE(c.name);
        const auto file = folder / c.name;
        PythonSession session(python);
        std::promise<PythonSession::Outcome> outcome;
        // The 60 second limit is long enough that the interrupt, not the timeout, ends the cells
        // that do not finish.
        session.run(cellLeavingProcesses(file, c.tail), {}, 60,
                    [&](PythonSession::Outcome done) { outcome.set_value(std::move(done)); });
        // A promise gives out its future just once, so it is fetched here for both branches.
        auto delivered = outcome.get_future();
        // The idle case lets its cell finish first. The processes it started must outlive the
        // cell, and are checked below before the reset.
        if (!c.whileRunning) {
            EXPECT_EQ(result(delivered.get()).error, std::nullopt);
        }
        // A cell that is still running can't report through its result, so its file is the sign
        // that the processes are up.
        ASSERT_TRUE(eventually([&] { return std::filesystem::exists(file); }, 20));
        const std::vector<pid_t> ids = idsIn(file);
        // Stops the test on a wrong count: with an empty list the loops below would pass without
        // checking a thing.
        ASSERT_EQ(ids.size(), 5u);
        for (pid_t id : ids)
            EXPECT_TRUE(processAlive(id)) << id;

        if (c.whileRunning) {
            // In the last case the kernel ignores SIGTERM, so ending it takes SIGKILL.
            session.interrupt();
            EXPECT_EQ(failure(delivered.get()), Kind::interrupted);
        } else {
            session.reset();
        }
        // Polled, because a process may take a moment to disappear after it was told to end.
        for (pid_t id : ids)
            EXPECT_TRUE(eventually([&] { return !processAlive(id); }, 3)) << id;
    }
    std::filesystem::remove_all(folder);
}

TEST_F(PythonSessionTest, CancelByIdentity)
{
    PythonSession session(python);
    std::promise<PythonSession::Outcome> running;
    // run() returns the identity of the run, which cancel() needs to tell it from others.
    const Uuid id = session.run("import time; time.sleep(30)", {}, 30,
                                [&](PythonSession::Outcome outcome) { running.set_value(std::move(outcome)); });
    session.cancel(Uuid::random()); // another run: nothing happens
    EXPECT_TRUE(session.isBusy());
    session.cancel(id);
    EXPECT_EQ(failure(running.get_future().get()), Kind::interrupted);
    // Cancelling a run that has finished changes nothing.
    const Uuid done = session.run("x = 5", {}, 30, [](PythonSession::Outcome) {});
    // run() returns before the cell is done, so the test waits here; cancelling earlier would hit
    // a live run.
    EXPECT_TRUE(eventually([&] { return !session.isBusy(); }));
    session.cancel(done);
    // x is still there, so the late cancel() did not cost the session its kernel.
    EXPECT_EQ(result(runAndWait(session, "print(x)")).output, "5\n");
}

TEST_F(PythonSessionTest, KernelKilledBetweenRuns)
{
    PythonSession session(python);
    // The kernel prints its own process id, which lets the test kill it from outside while the
    // session is idle.
    const PythonResult first = result(runAndWait(session, "import os; print(os.getpid())"));
    ::kill(static_cast<pid_t>(std::stol(first.output)), SIGKILL);
    // The loss is reported by the next run and not hidden by repeating the cell in a new kernel,
    // since the variables are gone. The run after that one gets a new kernel.
    EXPECT_EQ(failure(runAndWait(session, "print(1)")), Kind::exited);
    EXPECT_EQ(result(runAndWait(session, "print(2)")).output, "2\n");
}

TEST_F(PythonSessionTest, StartFailures)
{
    {
        // The constructor accepts a path that does not exist; the failure arrives as the outcome
        // of the first run.
        PythonSession session("/nonexistent/python3");
        const PythonSession::Outcome outcome = runAndWait(session, "pass");
        ASSERT_EQ(failure(outcome), Kind::unavailable);
        EXPECT_STREQ(std::get<PythonSessionError>(outcome).what(),
                     "Python could not start at /nonexistent/python3. Run scripts/setup-python.sh or set KX57_PYTHON "
                     "to a Python 3 executable.");
        EXPECT_FALSE(session.isBusy());
    }
    {
        // A missing kernel script has a kind of its own, apart from a missing Python.
        PythonSession session(python, "/nonexistent/kernel.py");
        EXPECT_EQ(failure(runAndWait(session, "pass")), Kind::resourceMissing);
    }
    {
        // This program exits at once without answering, so the run must end as exited and not wait
        // for its time limit.
        PythonSession session("/bin/false"); // starts, but is no kernel
        EXPECT_EQ(failure(runAndWait(session, "pass")), Kind::exited);
    }
}

TEST_F(PythonSessionTest, ProtocolFaultsOfAKernel)
{
    // A different script takes the place of the usual kernel, and the text of the cell tells it
    // how to answer. The session has to recover after each fault, since the next line needs a
    // working kernel again.
    PythonSession session(python, scriptedKernel);
    EXPECT_EQ(result(runAndWait(session, "reply")).output, "ok");
    EXPECT_EQ(failure(runAndWait(session, "garbage")), Kind::malformedResponse);
    EXPECT_EQ(failure(runAndWait(session, "three")), Kind::malformedResponse);
    EXPECT_EQ(failure(runAndWait(session, "pending 16000000")), Kind::malformedResponse);
    EXPECT_EQ(failure(runAndWait(session, "exit")), Kind::exited);
    // 1e999 is a well-formed JSON number but exceeds the range of a double. The reply is refused,
    // so no infinite scalar gets through to the caller.
    EXPECT_EQ(failure(runAndWait(session, "raw {\"output\":\"\",\"variables\":[],\"scalars\":{\"A\":1e999},"
                                          "\"plots\":[],\"duration\":0}")),
              Kind::malformedResponse);
    EXPECT_EQ(result(runAndWait(session, "reply")).output, "ok");
}

TEST_F(PythonSessionTest, EachRunDeliversOnceAfterTheSessionIsIdle)
{
    PythonSession session(python);
    // Atomic because the callbacks run on another thread while the test waits on the future.
    std::atomic<int> deliveries = 0;
    std::promise<std::vector<std::string>> chain;
    auto outputs = std::make_shared<std::vector<std::string>>();
    // The completion may start the next run at once.
    session.run("print('a')", {}, 30, [&](PythonSession::Outcome outcome) {
        ++deliveries;
        outputs->push_back(result(outcome).output);
        // The session must be idle before it delivers an outcome; otherwise the run() inside this
        // callback would throw busy.
        EXPECT_FALSE(session.isBusy());
        session.run("print('b')", {}, 30, [&](PythonSession::Outcome next) {
            ++deliveries;
            outputs->push_back(result(next).output);
            // Set last, after both outputs are stored, because it wakes the test thread.
            chain.set_value(*outputs);
        });
    });
    EXPECT_EQ(chain.get_future().get(), (std::vector<std::string>{"a\n", "b\n"}));
    EXPECT_TRUE(eventually([&] { return !session.isBusy(); }));
    // Two runs give two deliveries; a repeated one would raise the count.
    EXPECT_EQ(deliveries.load(), 2);
}

TEST_F(PythonSessionTest, DestructionKillsAKernelThatIgnoresSigterm)
{
    // Declared outside the block, so they outlive the session: its destructor still delivers an
    // outcome, and the callback writes to them.
    pid_t kernel = 0;
    std::atomic<int> deliveries = 0;
    std::optional<Kind> kind;
    {
        PythonSession session(python);
        // From here on the kernel ignores SIGTERM, so a destructor that sent nothing stronger
        // would leave it running.
        const PythonResult started = result(runAndWait(
            session, "import os, signal; signal.signal(signal.SIGTERM, signal.SIG_IGN); print(os.getpid())"));
        kernel = static_cast<pid_t>(std::stol(started.output));
        // Still asleep when the block ends, so the destructor meets a run in flight.
        session.run("import time; time.sleep(30)", {}, 30, [&](PythonSession::Outcome outcome) {
            ++deliveries;
            kind = failure(outcome);
        });
        std::this_thread::sleep_for(100ms);
    }
    // Gone when the destructor returns, not some time later.
    EXPECT_FALSE(processAlive(kernel));
    // The process group has the kernel's id as its own, so this also covers processes that stayed
    // in the group after the kernel died.
    EXPECT_FALSE(groupExists(kernel));
    // Read without waiting: the open run must have been delivered, once and as interrupted, by the
    // time the destructor returns.
    EXPECT_EQ(deliveries.load(), 1);
    EXPECT_EQ(kind, Kind::interrupted);
}

} // namespace
} // namespace kx57
