/*
 * Runs KernelConnection against real child processes: mostly a scripted kernel whose behaviour is
 * chosen by the first word of the code it receives, and in single tests the real kernel.py or
 * /bin/true. Requests are lines built by KernelProtocol, replies are decoded by it, and failures
 * arrive as PythonSessionError with a kind. The tests cover reply order, size limits, deadlines,
 * launch failures and shutdown. The shared fixture then requires that no child is left, so a
 * connection has to end within its test body.
 */
#include "bridge/KernelConnection.h"

#include "BridgeTestSupport.h"
#include "bridge/KernelProtocol.h"
#include "bridge/PythonDiscovery.h"
#include "bridge/PythonSessionError.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kx57 {
namespace {

using namespace test;
using Kind = PythonSessionError::Kind;
using namespace std::chrono_literals;

std::string line(const std::string& code)
{
    return KernelProtocol::requestLine(code, {});
}

// Sends a request that is expected to fail and hands back the kind of its error. If a reply comes
// after all, the failure is recorded and `busy` is returned, which no test here expects, so the
// caller's comparison fails as well.
Kind failureOf(KernelConnection& connection, const std::string& code, double timeout = 10)
{
    try {
        connection.request(line(code), timeout);
    } catch (const PythonSessionError& error) {
        return error.kind();
    }
    ADD_FAILURE() << code << " got a reply";
    return Kind::busy;
}

using KernelConnectionTest = NoLeftoverProcesses;

TEST_F(KernelConnectionTest, RepliesInOrder)
{
    KernelConnection connection(python, scriptedKernel);
    // The line feed, quotes, tab and non-ASCII letters have to survive the trip, although a bare
    // line feed would end the request early. The substr(5) below removes "echo ".
    const std::string code = "echo line one\nline \"two\" θ → ü\t";
    const std::string reply = connection.request(KernelProtocol::requestLine(code, {{"A", 2}}), 10);
    const PythonResult decoded = KernelProtocol::decodeReply(reply);
    EXPECT_EQ(decoded.output, code.substr(5));

    EXPECT_EQ(KernelProtocol::decodeReply(connection.request(line("chunks"), 10)).output, "ok");
    // The second of two replies sent at once answers the next request.
    EXPECT_EQ(KernelProtocol::decodeReply(connection.request(line("two"), 10)).output, "first");
    // This request takes the leftover "second", so its own "ok" stays queued and goes to the
    // "empty" request that follows.
    EXPECT_EQ(KernelProtocol::decodeReply(connection.request(line("reply"), 10)).output, "second");
    // Matching is by order alone: from here every reply is one request late.
    EXPECT_EQ(KernelProtocol::decodeReply(connection.request(line("empty"), 10)).output, "ok");
    // The blank line is the late answer to "empty". It counts as a reply of length zero and does
    // not close the connection.
    EXPECT_EQ(connection.request(line("reply"), 10), "");
    EXPECT_FALSE(connection.isClosed());
}

TEST_F(KernelConnectionTest, RealKernelAnswersEveryLineOnce)
{
    const auto kernel = PythonDiscovery::kernelScript(PythonDiscovery::executableFolder());
    ASSERT_TRUE(kernel) << "kernel.py is copied beside the test";
    KernelConnection connection(python, *kernel);
    // Each string holds exactly one line feed, so each is one request and is owed one reply. If
    // the kernel skipped a line or answered it twice, the later replies would shift and the final
    // print(1) would not get its own output.
    for (const std::string bad : {"garbage\n", "\n", "[1]\n", "{\"code\":1,\"variables\":{}}\n",
                                  "{\"code\":\"\",\"variables\":{\"A\":\"1\"}}\n", "\xff\xfe\n"}) {
        const PythonResult reply = KernelProtocol::decodeReply(connection.request(bad, 10));
        ASSERT_TRUE(reply.error) << bad;
        EXPECT_EQ(reply.error->rfind("Kernel request rejected: ", 0), 0u) << *reply.error;
    }
    EXPECT_EQ(KernelProtocol::decodeReply(connection.request(line("print(1)"), 10)).output, "1\n");
}

TEST_F(KernelConnectionTest, LargeRequestIsWrittenInPieces)
{
    KernelConnection connection(python, scriptedKernel);
    // Three million bytes are far more than a pipe or socket buffer holds by default, so the
    // request cannot go out in a single write.
    const std::string code = "echo " + std::string(3'000'000, 'q');
    EXPECT_EQ(KernelProtocol::decodeReply(connection.request(line(code), 30)).output.size(), 3'000'000u);
}

TEST_F(KernelConnectionTest, FramingFaultsCloseTheConnection)
{
    {
        KernelConnection connection(python, scriptedKernel);
        // The request that meets the fault reports malformedResponse; later ones on the same
        // connection report exited.
        EXPECT_EQ(failureOf(connection, "three"), Kind::malformedResponse);
        EXPECT_TRUE(connection.isClosed());
        // A closed connection refuses the next request before writing.
        EXPECT_EQ(failureOf(connection, "reply"), Kind::exited);
    }
    {
        KernelConnection connection(python, scriptedKernel);
        // One byte longer than the case below, which already fills the limit.
        EXPECT_EQ(failureOf(connection, "pending 16000000", 30), Kind::malformedResponse);
    }
    {
        // 15,999,999 bytes and the line feed: exactly the most that is held.
        KernelConnection connection(python, scriptedKernel);
        EXPECT_EQ(connection.request(line("pending 15999999"), 30).size(), 15'999'999u);
    }
}

TEST_F(KernelConnectionTest, KernelThatEndsOrSaysNothing)
{
    {
        KernelConnection connection(python, scriptedKernel);
        EXPECT_EQ(failureOf(connection, "exit"), Kind::exited);
    }
    {
        KernelConnection connection(python, scriptedKernel);
        EXPECT_EQ(failureOf(connection, "half"), Kind::exited);
    }
    {
        // Its error stream is discarded: no reply comes.
        KernelConnection connection(python, scriptedKernel);
        EXPECT_EQ(failureOf(connection, "stderr", 0.3), Kind::timedOut);
    }
    {
        KernelConnection connection(python, scriptedKernel);
        EXPECT_EQ(failureOf(connection, "sleep 5", 0.2), Kind::timedOut);
    }
}

TEST_F(KernelConnectionTest, WriteToADeadKernelFailsWithoutSigpipe)
{
    const std::string big = line("echo " + std::string(4'000'000, 'z'));
    {
        // Gone before it reads anything: the write fails instead of raising SIGPIPE.
        KernelConnection connection("/bin/true", scriptedKernel);
        // Waiting here makes the outcome certain. While the process still existed, the first bytes
        // could land in a buffer and be accepted.
        ASSERT_TRUE(eventually([&] { return connection.isFinished(); }));
        try {
            // The second argument is a point in time on the connection's clock, whereas request()
            // takes a number of seconds.
            connection.writeRequest(big, KernelConnection::Clock::now() + 5s);
            ADD_FAILURE() << "written";
        } catch (const PythonSessionError& error) {
            EXPECT_EQ(error.kind(), Kind::exited);
        }
    }
}

TEST_F(KernelConnectionTest, DeafKernelTimesOutWhileWriting)
{
    KernelConnection connection(python, scriptedKernel);
    try {
        // Only serves to make the kernel stop reading, so it does not matter whether this request
        // fails or how.
        connection.request(line("deaf"), 0.2);
    } catch (const PythonSessionError&) {
    }
    try {
        // With nobody reading, the buffer between the two processes fills up and the write cannot
        // go on. The kernel still lives, so the error has to be timedOut and not exited.
        connection.writeRequest(line("echo " + std::string(4'000'000, 'z')), KernelConnection::Clock::now() + 300ms);
        ADD_FAILURE() << "written";
    } catch (const PythonSessionError& error) {
        EXPECT_EQ(error.kind(), Kind::timedOut);
    }
}

TEST_F(KernelConnectionTest, UnlaunchableInterpreter)
{
    // A missing file, a folder and an empty path all have to fail in the constructor itself, and
    // the error has to carry the path exactly as given.
    for (const std::string path : {"/nonexistent/python3", "/tmp", ""}) {
        try {
            KernelConnection connection(path, scriptedKernel);
            ADD_FAILURE() << "started " << path;
        } catch (const PythonSessionError& error) {
            EXPECT_EQ(error.kind(), Kind::unavailable);
            EXPECT_EQ(error.interpreterPath(), path);
        }
    }
}

TEST_F(KernelConnectionTest, StopEndsAWaitingRequestAtOnce)
{
    KernelConnection connection(python, scriptedKernel);
    // The main thread is blocked in request() when this thread calls stop(), so the call has to
    // work from another thread and wake the waiting one.
    std::thread stopper([&] {
        std::this_thread::sleep_for(100ms);
        connection.stop();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(failureOf(connection, "sleep 30", 30), Kind::exited);
    // Far below both the 30 second sleep and the 30 second timeout, so neither can have been
    // waited out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    // The thread uses `connection` by reference and must be finished before the connection goes
    // out of scope.
    stopper.join();
    connection.stop(); // twice is harmless
    EXPECT_TRUE(eventually([&] { return connection.isFinished(); }));
    EXPECT_FALSE(processAlive(connection.pid()));
}

TEST_F(KernelConnectionTest, KernelIgnoringSigtermIsKilled)
{
    ::setenv("FAKE_IGNORE_TERM", "1", 1);
    // The child receives its environment at launch, so the variable is needed only around this
    // constructor. Left set, it would also reach the kernels of later tests.
    KernelConnection connection(python, scriptedKernel);
    ::unsetenv("FAKE_IGNORE_TERM");
    connection.request(line("reply"), 10); // the handler is in place
    const pid_t pid = connection.pid();
    connection.stop();
    // This also shows that stop() returns before the kernel is gone; a stop() that waited for the
    // end would fail here. The kill comes later and is awaited below.
    EXPECT_TRUE(processAlive(pid)); // SIGTERM alone does not end it
    EXPECT_TRUE(eventually([&] { return connection.isFinished(); }));
    EXPECT_FALSE(processAlive(pid));
}

TEST_F(KernelConnectionTest, StopTakesTheWholeGroupDown)
{
    pid_t grandchild = 0;
    pid_t group = 0;
    {
        KernelConnection connection(python, scriptedKernel);
        // Kept outside the block because the group is checked after the connection has been
        // destroyed.
        group = connection.pid();
        EXPECT_EQ(::getpgid(group), group); // the kernel leads its own group
        // The reply's output is the new process's pid as text.
        grandchild = std::stoi(KernelProtocol::decodeReply(connection.request(line("child"), 10)).output);
        EXPECT_TRUE(processAlive(grandchild));
        EXPECT_EQ(::getpgid(grandchild), group);
    }
    // Destruction returns once the kernel is reaped; its group follows at once.
    EXPECT_TRUE(eventually([&] { return !processAlive(grandchild); }));
    EXPECT_TRUE(eventually([&] { return !groupExists(group); }));
}

TEST_F(KernelConnectionTest, KernelKilledFromOutsideIsReaped)
{
    KernelConnection connection(python, scriptedKernel);
    ::kill(connection.pid(), SIGKILL);
    // Neither a request nor stop() has been made since the kill, so the connection has to notice
    // the death by itself.
    EXPECT_TRUE(eventually([&] { return connection.isFinished(); }));
    EXPECT_TRUE(connection.isClosed());
    EXPECT_EQ(children(), std::vector<pid_t>{}); // no zombie while the connection still exists
    EXPECT_EQ(failureOf(connection, "reply"), Kind::exited);
}

} // namespace
} // namespace kx57
