#pragma once

#include "bridge/PythonResult.h"
#include "core/engine/VariableTable.h"

#include <functional>
#include <optional>
#include <string>

namespace kx57 {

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

} // namespace kx57
