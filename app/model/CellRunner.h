#pragma once

#include "bridge/PythonResult.h"
#include "core/engine/VariableTable.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kx57 {

class PythonSession;

// How one notebook cell run ended: a result, or the failure's display text.
struct CellRunOutcome {
    std::optional<PythonResult> result;
    std::string failure;
};

// Runs one cell off the main thread. `done` is called exactly once, on any thread.
class CellRunner {
public:
    virtual ~CellRunner() = default;
    virtual void run(std::string code, VariableTable variables, double timeoutSeconds,
                     std::function<void(CellRunOutcome)> done) = 0;
};

// The application's runner: the given session (not owned; it must outlive the runner).
std::unique_ptr<CellRunner> makeSessionCellRunner(PythonSession& session);

} // namespace kx57
