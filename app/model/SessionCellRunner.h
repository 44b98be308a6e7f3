#pragma once

#include "app/model/CellRunner.h"

#include <memory>

namespace kx57 {

class PythonSession;

// The application's runner: the given session (not owned; it must outlive the runner).
std::unique_ptr<CellRunner> makeSessionCellRunner(PythonSession& session);

} // namespace kx57
