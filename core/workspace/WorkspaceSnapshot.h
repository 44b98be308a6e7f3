#pragma once

#include "core/basic/TIBasicProgram.h"
#include "core/engine/AngleMode.h"
#include "core/engine/GraphWindow.h"
#include "core/engine/VariableTable.h"
#include "core/workspace/GraphFunction.h"
#include "core/workspace/HistoryEntry.h"
#include "core/workspace/NotebookCell.h"

#include <optional>
#include <string>
#include <vector>

namespace kx57 {

// Everything the user builds, as saved in the workspace file. No identity and
// no equality; compare encodings instead.
struct WorkspaceSnapshot {
    std::string expression; // being typed on the home screen
    AngleMode angleMode = AngleMode::radians;
    VariableTable variables;
    std::vector<GraphFunction> functions;
    GraphWindow window;
    std::vector<HistoryEntry> history; // oldest first
    std::vector<NotebookCell> cells;   // display order
    std::optional<std::vector<TIBasicProgram>> programs; // the library; may be absent
};

} // namespace kx57
