#pragma once

#include "app/shell/SmokeReport.h"

#include <optional>
#include <string>

namespace kx57 {

class AppModel;

// The end-to-end test of TI-BASIC as the user meets it: library operations,
// runs from the LCD, input, menus, getKey, stops, errors and a workspace file
// round trip, 25 checks on a live model. It waits by running the event loop,
// so the model's program task advances meanwhile. Prints one timing line
// ("Large-output UI heartbeat: <ms> ms") to standard output.
namespace BasicSmokeTest {

constexpr const char* title = "TI-BASIC UI integration: ";

// Expects a fresh model without persistence: the example library and the
// welcome cell, no program active. The temporary workspace file it writes is
// removed before it returns.
SmokeReport::Results run(AppModel& model);

// What a failed run prints after the report.
std::string diagnostic(const AppModel& model);

} // namespace BasicSmokeTest
} // namespace kx57
