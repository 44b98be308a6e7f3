#pragma once

#include "app/model/CellRunner.h"
#include "app/model/FilePanels.h"
#include "app/model/Publisher.h"
#include "base/Bytes.h"
#include "base/Uuid.h"
#include "bridge/PythonVariable.h"
#include "core/engine/VariableTable.h"
#include "core/workspace/NotebookCell.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kx57 {

// The Python notebook: its cells, the selection, the run in flight with the
// kernel's status and variables, and the results shown beside each cell.
class Notebook {
public:
    static constexpr double cellTimeoutSeconds = 30;

    // Merges a run's scalars into the calculator; false, with the reason, when refused.
    using AdoptScalars = std::function<bool(const VariableTable& scalars, std::string& failure)>;

    explicit Notebook(Outlet out);

    static const std::string& welcomeSource();
    static const std::string& linearAlgebraSource();

    const std::vector<NotebookCell>& cells() const { return cells_; }
    const std::optional<Uuid>& selectedCell() const { return selectedCell_; }
    const std::optional<Uuid>& runningCell() const { return runningCell_; }
    const std::map<Uuid, std::vector<Bytes>>& cellPlots() const { return cellPlots_; }
    const std::map<Uuid, double>& cellDurations() const { return cellDurations_; }
    const std::vector<PythonVariable>& pythonVariables() const { return pythonVariables_; }
    const std::string& kernelStatus() const { return kernelStatus_; }

    // What a saved workspace held (never empty afterwards), taken before anyone listens.
    void restore(std::vector<NotebookCell> cells);
    // The results shown beside the cells, read again from the cells; the first
    // cell selected.
    void restoreCellResults();
    void selectFirst();

    void setSelectedCell(std::optional<Uuid> id);
    void setKernelStatus(std::string status);
    void setPythonVariables(std::vector<PythonVariable> variables);
    void setRunner(std::unique_ptr<CellRunner> runner) { runner_ = std::move(runner); }
    void dropRunner() { runner_.reset(); }

    // Whole lists and single sources; refused with a notice beyond what the
    // workspace stores. Not while a cell runs.
    void setCells(std::vector<NotebookCell> cells);
    void setCellSource(Uuid cell, std::string source);
    // A new cell at the end, selected; false when refused.
    bool appendCell(std::string source);
    // False while the cell runs; the notebook never becomes empty.
    bool deleteCell(Uuid cell);

    // Starts a run of the cell unless one is in flight or the cell is blank;
    // `done` is called once, on any thread.
    void startRun(Uuid cell, const VariableTable& variables, std::function<void(CellRunOutcome)> done);
    // Shows how the run ended, cut to what the notebook stores, and ends it.
    void finishRun(Uuid cell, CellRunOutcome outcome, const AdoptScalars& adopt);

    // Drops the plots a workspace save cannot keep; true when any went.
    bool trimForPersistence();

    // The notebook file panels (none: nothing to ask); true when another
    // notebook was opened. No change is held back while a panel is open.
    bool importFrom(FilePanels* panels);
    void exportTo(FilePanels& panels);

private:
    NotebookCell* findCell(Uuid id);
    bool cellsFull();
    void replace(std::vector<NotebookCell> cells);

    Outlet out_;
    std::vector<NotebookCell> cells_;
    std::optional<Uuid> selectedCell_;
    std::optional<Uuid> runningCell_;
    std::map<Uuid, std::vector<Bytes>> cellPlots_;
    std::map<Uuid, double> cellDurations_;
    std::vector<PythonVariable> pythonVariables_;
    std::string kernelStatus_ = "Ready";
    std::unique_ptr<CellRunner> runner_;
};

} // namespace kx57
