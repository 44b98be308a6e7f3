#pragma once

#include "app/shell/SmokeReport.h"

#include <string>

namespace kx57 {

class AppModel;

// The end-to-end road from a TI-BASIC program through the calculator variables
// into a Python cell run by the real kernel and back: 6 checks. It waits by
// running the event loop, so the program task and the Python result arrive.
namespace ScienceSmokeTest {

constexpr const char* title = "Scientific UI integration: ";

// The cell the test runs: it doubles B, prints a SymPy derivative, sends the
// mean of x² back as A and shows one Matplotlib figure.
extern const char* const cellSource;

// Expects a model without persistence; replaces its cells by the test cell.
SmokeReport::Results run(AppModel& model);

// What a failed run prints after the report: the first cell's output.
std::string diagnostic(const AppModel& model);

} // namespace ScienceSmokeTest
} // namespace kx57
