/*
 * Runs the built-in smoke tests in two ways: directly on a model in this process, and through the
 * application's command line switches in a child process. The child runs have a temporary data
 * folder, and their standard output is split into the JSON report and the text after it. The
 * expected numbers of checks, 28 and 25, stand in both kinds of test, so a check added to either
 * suite must be counted in both places.
 */
#include "ShellTestSupport.h"

#include "app/model/AppModel.h"
#include "app/shell/AsyncWait.h"
#include "app/shell/BasicSmokeTest.h"
#include "app/shell/UIModelSmokeTest.h"
#include "base/Json.h"

#include <gtest/gtest.h>

namespace kx57 {
namespace {

using testing::ProcessRun;
using testing::runApplication;
using testing::TempFolder;

// Returns names instead of a count, so that a failed comparison with the empty list prints which
// checks broke.
std::vector<std::string> failedChecks(const SmokeReport::Results& results)
{
    std::vector<std::string> failed;
    for (const auto& [name, value] : results)
        if (!value)
            failed.push_back(name);
    return failed;
}

// Splits a report into its JSON object and what follows it.
std::pair<Json::Value, std::string> parseReport(const std::string& out, std::size_t from = 0)
{
    // The last "}\n" ends the report, so text after it must not contain another. For "{}\nX" it is
    // found at 1, giving "{}" and "X". With no such end at or after the start, the whole output
    // comes back beside a default value.
    const auto end = out.rfind("}\n");
    if (end == std::string::npos || end < from)
        return {Json::Value(), out};
    return {Json::parse(out.substr(from, end + 1 - from)), out.substr(end + 2)};
}

TEST(UIModelSmokeTest, EveryCheckPassesOnAFreshModel)
{
    AppModel model(false);
    const SmokeReport::Results results = UIModelSmokeTest::run(model);
    EXPECT_EQ(results.size(), 28u);
    EXPECT_EQ(failedChecks(results), std::vector<std::string>{});
}

TEST(BasicSmokeTest, EveryCheckPassesOnAFreshModel)
{
    AppModel model(false);
    const SmokeReport::Results results = BasicSmokeTest::run(model);
    EXPECT_EQ(results.size(), 25u);
    EXPECT_EQ(failedChecks(results), std::vector<std::string>{}) << BasicSmokeTest::diagnostic(model);
}

TEST(BasicSmokeTest, DiagnosticIsTheProgramErrorOrAFixedText)
{
    AppModel model(false);
    EXPECT_EQ(BasicSmokeTest::diagnostic(model), "A TI-BASIC UI check failed");
    model.createProgram("BAD", "Disp 1\n1/0\u2192A");
    model.runProgram();
    // The run goes on after runProgram returns, so the status is polled each 20 ms for at most 3
    // seconds. A timeout shows up in the assertion on the error below.
    AsyncWait::until([&] { return !model.basicStatus().isActive(); }, std::chrono::seconds(3),
                     std::chrono::milliseconds(20));
    ASSERT_TRUE(model.basicError().has_value());
    EXPECT_EQ(BasicSmokeTest::diagnostic(model), *model.basicError());
    EXPECT_NE(model.basicError()->find("BAD"), std::string::npos);
}

TEST(SmokeSwitches, UIModelTestPrintsItsReportAndExitsZero)
{
    TempFolder data;
    const ProcessRun run = runApplication({"--smoke-test"}, data.path());
    ASSERT_TRUE(run.finished) << run.err;
    EXPECT_EQ(run.exitCode, 0) << run.out;
    const auto [json, rest] = parseReport(run.out);
    EXPECT_EQ(json.size(), 28u);
    EXPECT_EQ(rest, "UI model smoke tests: 28 passed\n");
    // No persistence: the workspace file is neither read nor written.
    EXPECT_FALSE(std::filesystem::exists(data.workspace()));
}

TEST(SmokeSwitches, BasicTestPrintsHeartbeatThenReportThenCapturesTheWindow)
{
    TempFolder data;
    const ProcessRun run = runApplication({"--basic-smoke-test", "--screenshot", "after.png"}, data.path());
    ASSERT_TRUE(run.finished) << run.err;
    EXPECT_EQ(run.exitCode, 0) << run.out;

    const std::string heartbeat = "Large-output UI heartbeat: ";
    ASSERT_TRUE(run.out.starts_with(heartbeat)) << run.out;
    const auto lineEnd = run.out.find('\n');
    const std::string line = run.out.substr(0, lineEnd);
    ASSERT_TRUE(line.ends_with(" ms")) << line;
    const long ms = std::stol(line.substr(heartbeat.size()));
    EXPECT_GE(ms, 60);

    // Parsing starts behind the heartbeat line, which stands before the report and is not JSON.
    const auto [json, rest] = parseReport(run.out, lineEnd + 1);
    EXPECT_EQ(json.size(), 25u);
    EXPECT_EQ(rest, "TI-BASIC UI integration: 25 passed\nScreenshot saved: after.png\n");
    // The switch was given a relative name, which lands here because the child's working directory
    // is the data folder.
    EXPECT_TRUE(std::filesystem::exists(data.path() / "after.png"));
    EXPECT_FALSE(std::filesystem::exists(data.workspace()));
}

TEST(SmokeSwitches, ScienceTestRunsThroughTheRealKernel)
{
    TempFolder data;
    const ProcessRun run = runApplication({"--science-smoke-test"}, data.path(), 90000);
    ASSERT_TRUE(run.finished) << run.err;
    EXPECT_EQ(run.exitCode, 0) << run.out;
    const auto [json, rest] = parseReport(run.out);
    EXPECT_EQ(json.size(), 6u);
    EXPECT_EQ(rest, "Scientific UI integration: 6 passed\n");
    EXPECT_FALSE(std::filesystem::exists(data.workspace()));
}

TEST(SmokeSwitches, ScienceTestWithoutPythonReportsTheBridgeFailure)
{
    TempFolder data;
    // The extra variable replaces an inherited KX57_PYTHON, so the result does not depend on the
    // machine's own setting.
    const ProcessRun run = runApplication({"--science-smoke-test"}, data.path(), 60000,
                                          {{"KX57_PYTHON", QStringLiteral("/nonexistent/python3")}});
    ASSERT_TRUE(run.finished) << run.err;
    EXPECT_EQ(run.exitCode, 1) << run.out;
    const auto [json, rest] = parseReport(run.out);
    // Stops here on a wrong size, before the members are looked up by name.
    ASSERT_EQ(json.size(), 6u) << run.out;
    // The kernel check and the plain TI-BASIC check still pass without Python; the two bridge
    // checks fail, which makes the exit code 1.
    EXPECT_TRUE(json.at("kernel_completed").get<bool>());
    EXPECT_TRUE(json.at("basic_scalar").get<bool>());
    EXPECT_FALSE(json.at("numpy_scalar_bridge").get<bool>());
    EXPECT_FALSE(json.at("basic_python_bridge").get<bool>());
    // The diagnostic is the cell's output, the bridge's own message.
    EXPECT_EQ(rest.find("passed"), std::string::npos);
    EXPECT_NE(rest.find("/nonexistent/python3"), std::string::npos) << rest;
}

} // namespace
} // namespace kx57
