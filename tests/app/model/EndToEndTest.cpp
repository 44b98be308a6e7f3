/*
 * Runs AppModel with persistence on and drives real Python execution from it, checking what
 * reaches the screen, the variable table and the disk. The models of the first test share one
 * temporary folder, and each is destroyed before the next is built, so whatever a later one shows
 * must have come from the saved file. Cell runs finish asynchronously, so each test waits until
 * runningCell is empty before it reads the results.
 */
#include "ModelTestSupport.h"

#include "bridge/PythonSession.h"
#include "core/workspace/WorkspaceStore.h"

namespace kx57 {
namespace {

using namespace kx57::testing;

// The real kernel: the welcome cell runs, its scalar reaches the calculator,
// everything survives a restart, and a damaged file is set aside.
TEST(EndToEnd, WelcomeCellThroughTheKernelThenRestartThenRecovery)
{
    TempFolder folder;
    Uuid welcome;
    std::string output;
    {
        AppModel model(true, folder.path());
        welcome = model.cells()[0].id;
        model.setExpression("4\xE2\x86\x92" "Q");
        model.evaluate();
        model.runCell(welcome);
        EXPECT_EQ(model.kernelStatus(), "Running");
        ASSERT_TRUE(waitFor([&] { return !model.runningCell(); }, 90000));
        output = model.cells()[0].output;
        ASSERT_EQ(model.kernelStatus(), "Ready") << output;
        EXPECT_TRUE(output.starts_with("Last answer: 4\n")) << output;
        ASSERT_EQ(model.variables().count("G"), 1u);
        // Compared for exact equality, so the golden ratio has to cross from Python into the
        // calculator without rounding, and below it has to survive the saved file the same way.
        EXPECT_EQ(model.variables().at("G"), (1 + std::sqrt(5.0)) / 2);
        EXPECT_TRUE(model.cells()[0].duration.has_value());
        EXPECT_EQ(model.cellDurations().count(welcome), 1u);
        bool listsGolden = false;
        for (const auto& v : model.pythonVariables())
            listsGolden = listsGolden || v.name == "golden";
        EXPECT_TRUE(listsGolden);
        EXPECT_TRUE(model.savedAt().has_value());
        model.python().reset();
    }
    {
        AppModel model(true, folder.path());
        EXPECT_EQ(model.notice(), std::nullopt);
        ASSERT_EQ(model.cells().size(), 1u);
        EXPECT_EQ(model.cells()[0].id, welcome);
        EXPECT_EQ(model.cells()[0].output, output);
        EXPECT_EQ(model.variables().at("G"), (1 + std::sqrt(5.0)) / 2);
        EXPECT_EQ(model.variables().at("Q"), 4.0);
        EXPECT_EQ(model.answer(), "4");
        EXPECT_EQ(model.history().size(), 1u);
    }
    // This is well-formed JSON with a number where the expression text belongs, so the failure
    // comes from decoding the fields and not from parsing.
    writeFile(folder.workspace(), "{\"expression\": 7}");
    {
        AppModel model(true, folder.path());
        ASSERT_TRUE(model.notice().has_value());
        EXPECT_TRUE(model.notice()->starts_with("The saved workspace could not be read. A fresh workspace is open."));
        EXPECT_EQ(model.variables(), (VariableTable{{"Ans", 0}}));
        EXPECT_EQ(model.cells()[0].source, AppModel::welcomeSource());
        // The source equals the welcome text again, so only the new id proves that this cell was
        // made afresh.
        EXPECT_NE(model.cells()[0].id, welcome);
        int copies = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path() / "KX57"))
            copies += entry.path().filename().string().starts_with("workspace-unreadable-");
        EXPECT_EQ(copies, 1);
    }
}

TEST(EndToEnd, AFailingRunShowsTheSessionsMessage)
{
    TempFolder folder;
    AppModel model(true, folder.path());
    // The sleep outlasts the 30 second wait below, so the run can end in time only through the
    // interrupt.
    model.addExample("import time\ntime.sleep(60)");
    Uuid id = model.cells().back().id;
    model.runCell(id);
    // The notebook's stop button interrupts the session.
    QTimer::singleShot(300, [&] { model.python().interrupt(); });
    ASSERT_TRUE(waitFor([&] { return !model.runningCell(); }, 30000));
    EXPECT_EQ(model.cells().back().output,
              "Python execution stopped. Run previous cells to restore kernel variables.");
    EXPECT_EQ(model.kernelStatus(), "Kernel reset / error");
    EXPECT_TRUE(model.pythonVariables().empty());
    EXPECT_TRUE(model.savedAt().has_value());
}

} // namespace
} // namespace kx57
