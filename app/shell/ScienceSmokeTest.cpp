/*
 * Sends a number from a TI-BASIC program through the calculator variables into a Python cell and
 * back, and records what arrived. run works in two stages, and the second needs the first: the
 * program stores 21 in B, then the cell reads B and stores its double. Each stage is started and
 * then waited for with a time limit; when the limit passes, the checks simply record false.
 */
#include "app/shell/ScienceSmokeTest.h"

#include "app/model/AppModel.h"
#include "app/shell/AsyncWait.h"

#include <chrono>

namespace kx57::ScienceSmokeTest {

using namespace std::chrono_literals;

// The 300 evenly spaced points from -6 to 6 have a mean square of about 12.08, slightly above the
// 12 of the continuous curve, so A passes the test for more than 12 in run.
const char* const cellSource = "import numpy as np\n"
                               "import sympy as sp\n"
                               "import matplotlib.pyplot as plt\n"
                               "send_to_calculator('B', calc['B'] * 2)\n"
                               "x = np.linspace(-6, 6, 300)\n"
                               "t = sp.symbols('t')\n"
                               "print('Derivative:', sp.diff(sp.sin(t), t))\n"
                               "send_to_calculator('A', float(np.mean(x ** 2)))\n"
                               "plt.figure(figsize=(7, 2.8))\n"
                               "plt.plot(x, np.sin(x), color='#c95e36')\n"
                               "plt.title('From an equation to an idea')\n"
                               "plt.tight_layout()\n"
                               "plt.show()";

namespace {

// A missing variable gives an empty optional, which compares unequal to any number, so the check
// fails without a special case.
std::optional<double> variable(const AppModel& model, const std::string& name)
{
    auto found = model.variables().find(name);
    if (found == model.variables().end())
        return std::nullopt;
    return found->second;
}

} // namespace

std::string diagnostic(const AppModel& model)
{
    return model.cells().empty() ? "No output" : model.cells().front().output;
}

SmokeReport::Results run(AppModel& model)
{
    model.createProgram("BRIDGE", "21\u2192B");
    model.runProgram();
    AsyncWait::until([&] { return !model.basicStatus().isActive(); }, 3s, 20ms);
    // Taken before the cell runs, because the cell overwrites B: 21 becomes 42, which the last
    // check expects.
    const bool basicScalar =
        model.basicStatus() == TIBasicStatus::finished() && variable(model, "B") == 21.0;

    model.setStudioTab(StudioTab::notebook);
    model.setPage(LCDPage::home);

    NotebookCell cell;
    // This one id selects the cell, runs it and later finds its plots.
    cell.id = Uuid::random();
    cell.source = cellSource;
    model.setCells({cell});
    model.setSelectedCell(cell.id);
    model.runCell(cell.id);
    AsyncWait::until([&] { return !model.runningCell(); }, 35s, 100ms);

    SmokeReport::Results results;
    const auto a = variable(model, "A");
    results["numpy_scalar_bridge"] = a && *a > 12;
    // The derivative of sin(t) is cos(t), which the cell prints into its output.
    results["sympy_derivative"] =
        !model.cells().empty() && model.cells().front().output.find("cos(t)") != std::string::npos;
    auto plots = model.cellPlots().find(cell.id);
    results["matplotlib_png"] = plots != model.cellPlots().end() && !plots->second.empty();
    results["kernel_completed"] = !model.runningCell();
    results["basic_scalar"] = basicScalar;
    results["basic_python_bridge"] = variable(model, "B") == 42.0;
    return results;
}

} // namespace kx57::ScienceSmokeTest
