#pragma once

#include "app/shell/SmokeReport.h"

namespace kx57 {

class AppModel;

// The built-in self-test of the model and the keyboard router: drives a model
// like a user, without a window or an event loop, and records 28 named checks.
namespace UIModelSmokeTest {

constexpr const char* title = "UI model smoke tests: ";

// Runs every check on the given model (which should be fresh and not
// persisted) with a keyboard router of its own, stopped at the end.
SmokeReport::Results run(AppModel& model);

} // namespace UIModelSmokeTest
} // namespace kx57
