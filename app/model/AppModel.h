#pragma once

#include "app/model/BasicScheduler.h"
#include "app/model/Calculator.h"
#include "app/model/CalculatorKey.h"
#include "app/model/CellRunner.h"
#include "app/model/Direction.h"
#include "app/model/FilePanels.h"
#include "app/model/GraphState.h"
#include "app/model/LCDPage.h"
#include "app/model/Notebook.h"
#include "app/model/Persistence.h"
#include "app/model/ProgramLibrary.h"
#include "app/model/ProgramRunner.h"
#include "app/model/Publisher.h"
#include "app/model/StudioTab.h"
#include "base/Bytes.h"
#include "base/Date.h"
#include "base/Uuid.h"
#include "bridge/PythonVariable.h"
#include "core/basic/TIBasicMachine.h"
#include "core/basic/TIBasicProgram.h"
#include "core/basic/TIBasicStatus.h"
#include "core/engine/AngleMode.h"
#include "core/engine/ExpressionEngine.h"
#include "core/engine/GraphWindow.h"
#include "core/engine/VariableTable.h"
#include "core/workspace/GraphFunction.h"
#include "core/workspace/HistoryEntry.h"
#include "core/workspace/NotebookCell.h"
#include "core/workspace/NotebookStore.h"
#include "core/workspace/WorkspaceSnapshot.h"
#include "core/workspace/WorkspaceStore.h"

#include <QObject>

#include <cstdint>
#include <filesystem>
#include <map>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx57 {

class PythonSession;

// The one application model the views use: all state the window shows and
// every user action, headless. Main thread only. The state lives in parts that
// each own a share of it (calculator, graph, notebook, program library, program
// runner, persistence); the key road's own fields live here. Every public
// operation reaches the views as one changed(), emitted once it is done with
// the parts it changed, also when it stored equal values; two fields whose
// listeners watch them alone also have their own signal, emitted once right
// after that changed().
class AppModel : public QObject, private Publisher {
    Q_OBJECT

public:
    // The workspace lives in <data folder>/KX57/workspace.json; the data folder is
    // $XDG_DATA_HOME, by default ~/.local/share.
    explicit AppModel(bool persist, QObject* parent = nullptr);
    // The same with another data folder (tests).
    AppModel(bool persist, std::filesystem::path dataFolder, QObject* parent = nullptr);
    ~AppModel() override;

    static std::filesystem::path defaultDataFolder();

    // What the workspace file accepts: the model refuses anything beyond, so
    // that a save never fails on it.
    static constexpr std::size_t maximumExpressionBytes = WorkspaceStore::maximumExpressionBytes;
    static constexpr std::size_t maximumCells = NotebookStore::maximumCells;
    static constexpr std::size_t maximumCellSourceBytes = NotebookStore::maximumSourceBytes;
    static constexpr std::size_t maximumCellOutputBytes = NotebookStore::maximumOutputBytes;
    static constexpr std::size_t maximumPlotsPerCell = NotebookStore::maximumPlotsPerCell;
    static constexpr std::size_t maximumPlotBytes = NotebookStore::maximumPlotBytes;
    static constexpr std::size_t maximumFunctions = WorkspaceStore::maximumFunctions;
    static constexpr std::int64_t maximumColorIndex = WorkspaceStore::maximumColorIndex;
    static constexpr std::size_t historyCap = Calculator::historyCap;
    static constexpr std::size_t maximumBasicInputBytes = TIBasicMachine::maximumAnswerBytes;
    static constexpr int basicSliceSteps = ProgramRunner::sliceSteps;
    static constexpr int basicSliceIntervalMs = ProgramRunner::sliceIntervalMs;
    static constexpr double cellTimeoutSeconds = Notebook::cellTimeoutSeconds;

    // --- published state -------------------------------------------------
    const std::string& expression() const { return calculator_.expression(); }
    const std::string& answer() const { return calculator_.answer(); }
    const std::optional<std::string>& error() const { return calculator_.error(); }
    AngleMode angleMode() const { return calculator_.angleMode(); }
    const VariableTable& variables() const { return calculator_.variables(); }
    const std::vector<HistoryEntry>& history() const { return calculator_.history(); }
    const std::vector<GraphFunction>& functions() const { return graph_.functions(); }
    const GraphWindow& window() const { return graph_.window(); }
    LCDPage page() const { return page_; }
    StudioTab studioTab() const { return studioTab_; }
    bool studioVisible() const { return studioVisible_; }
    bool second() const { return second_; }
    bool alpha() const { return alpha_; }
    bool shortcutsVisible() const { return shortcutsVisible_; }
    bool poweredOn() const { return poweredOn_; }
    bool trace() const { return graph_.trace(); }
    double traceX() const { return graph_.traceX(); }
    std::int64_t traceFunction() const { return graph_.traceFunction(); }
    const std::vector<NotebookCell>& cells() const { return notebook_.cells(); }
    const std::optional<Uuid>& selectedCell() const { return notebook_.selectedCell(); }
    const std::optional<Uuid>& runningCell() const { return notebook_.runningCell(); }
    const std::map<Uuid, std::vector<Bytes>>& cellPlots() const { return notebook_.cellPlots(); }
    const std::map<Uuid, double>& cellDurations() const { return notebook_.cellDurations(); }
    const std::vector<PythonVariable>& pythonVariables() const { return notebook_.pythonVariables(); }
    const std::string& kernelStatus() const { return notebook_.kernelStatus(); }
    const std::optional<std::string>& notice() const { return notice_; }
    const std::string& statX() const { return statX_; }
    const std::string& statY() const { return statY_; }
    double tableStart() const { return graph_.tableStart(); }
    double tableStep() const { return graph_.tableStep(); }
    const std::optional<Date>& savedAt() const { return persistence_.savedAt(); }
    const std::vector<TIBasicProgram>& programs() const { return library_.programs(); }
    const std::optional<Uuid>& selectedProgram() const { return library_.selectedProgram(); }
    // A running program as one value, and each of its fields.
    const BasicMirror& basicMirror() const { return runner_.mirror(); }
    const TIBasicStatus& basicStatus() const { return runner_.mirror().status; }
    const std::vector<std::string>& basicScreen() const { return runner_.mirror().screen; }
    const std::string& basicOutput() const { return runner_.mirror().output; }
    const std::string& basicInput() const { return runner_.mirror().input; }
    const std::optional<std::int64_t>& basicInputRow() const { return runner_.mirror().inputRow; }
    const std::optional<std::string>& basicError() const { return runner_.mirror().error; }
    const std::string& basicProgramName() const { return runner_.mirror().programName; }
    std::int64_t basicLine() const { return runner_.mirror().line; }
    std::int64_t basicSteps() const { return runner_.mirror().steps; }

    // --- plain state -------------------------------------------------------
    const std::optional<TIBasicMachine>& basicMachine() const { return runner_.machine(); }
    bool basicTaskScheduled() const { return runner_.scheduled(); }
    const Uuid& basicRunID() const { return runner_.runID(); }
    PythonSession& python() { return *python_; }
    const ExpressionEngine& engine() const { return calculator_.engine(); }
    const std::filesystem::path& workspacePath() const { return persistence_.workspacePath(); }
    bool persistEnabled() const { return persistence_.enabled(); }
    bool persistenceBlocked() const { return persistence_.blocked(); }
    // The workspace stays as loaded on disk for the rest of the process; the
    // notice says why.
    void blockSaving(std::string notice);

    // --- computed ----------------------------------------------------------
    // A program is active while it runs, is paused or waits for input.
    bool programActive() const { return runner_.active(); }
    std::optional<TIBasicProgram> activeProgram() const { return library_.activeProgram(); }
    std::string basicStatusLabel() const;
    // The saved workspace as it stands; what save() and the autosave write.
    WorkspaceSnapshot snapshot() const;
    // --- fields the views bind to controls -----------------------------------
    // An entry line over the workspace's 4096-byte limit is refused.
    void setExpression(std::string expression) { calculator_.setExpression(std::move(expression)); }
    void setAngleMode(AngleMode mode) { calculator_.setAngleMode(mode); }
    void setStudioTab(StudioTab tab);
    void setStudioVisible(bool visible);
    void setShortcutsVisible(bool visible);
    void setStatX(std::string text);
    void setStatY(std::string text);
    void setTableStart(double value) { graph_.setTableStart(value); }
    void setTableStep(double value) { graph_.setTableStep(value); }
    void setNotice(std::optional<std::string> notice);
    void dismissNotice() { setNotice(std::nullopt); }
    void setPage(LCDPage page);
    void setTrace(bool on) { graph_.setTrace(on); }
    void setTraceX(double x) { graph_.setTraceX(x); }
    void setTraceFunction(std::int64_t index) { graph_.setTraceFunction(index); }
    void setSelectedProgram(std::optional<Uuid> id) { library_.setSelectedProgram(id); }
    void setBasicInput(std::string text) { runner_.setInput(std::move(text)); } // refused beyond 4096 bytes
    void setKernelStatus(std::string status) { notebook_.setKernelStatus(std::move(status)); }
    void setPythonVariables(std::vector<PythonVariable> variables)
    {
        notebook_.setPythonVariables(std::move(variables));
    }
    // An invalid window is refused (the window stays valid).
    void setWindow(const GraphWindow& window) { graph_.setWindow(window); }
    // A table the variable rules refuse (a name, a value or the count) is
    // ignored, so the variables always stay storable.
    void setVariables(VariableTable variables) { calculator_.setVariables(std::move(variables)); }
    void setSelectedCell(std::optional<Uuid> id) { notebook_.setSelectedCell(id); }
    // Whole lists, for the graph studio and the smoke tests; refused with a
    // notice when the workspace could not store them.
    void setFunctions(std::vector<GraphFunction> functions) { graph_.setFunctions(std::move(functions)); }
    void setCells(std::vector<NotebookCell> cells) { notebook_.setCells(std::move(cells)); } // not while a cell runs
    void setPrograms(std::vector<TIBasicProgram> programs) // not while a program is active
    {
        if (!programActive())
            library_.setPrograms(std::move(programs));
    }

    // Element edits (no save of their own; the autosave writes them).
    void setCellSource(Uuid cell, std::string source) { notebook_.setCellSource(cell, std::move(source)); }
    void addFunction(GraphFunction function) { graph_.addFunction(std::move(function)); }
    void removeFunction(Uuid function) { graph_.removeFunction(function); }
    void setFunctionExpression(Uuid function, std::string expression)
    {
        graph_.setFunctionExpression(function, std::move(expression));
    }
    void setFunctionEnabled(Uuid function, bool enabled) { graph_.setFunctionEnabled(function, enabled); }
    void setFunctionColorIndex(Uuid function, std::int64_t colorIndex)
    {
        graph_.setFunctionColorIndex(function, colorIndex);
    }

    // The panels the notebook and program import and export use.
    void setFilePanels(std::unique_ptr<FilePanels> panels);
    // Test seams: a runner for Python cells and a scheduler for program slices.
    void setCellRunner(std::unique_ptr<CellRunner> runner);
    void setBasicScheduler(std::unique_ptr<BasicScheduler> scheduler);

    // --- keys and the calculator ------------------------------------------------
    void press(const CalculatorKey& key);
    void arrow(Direction direction);
    void insert(std::string_view text);
    void evaluate();
    void zoom(double factor);
    std::optional<double> graphValue(const GraphFunction& function, double x) const;

    // --- saving and notebook files ------------------------------------------------
    void save();
    void importNotebook();
    void exportNotebook();

    // --- notebook cells -----------------------------------------------------------
    void runCell(Uuid cell);
    void addCell();
    void addExample(std::string source);
    void deleteCell(Uuid cell);

    // --- program library --------------------------------------------------------------
    void openPrograms();
    void createProgram(std::optional<std::string> name, std::string source);
    void renameProgram(Uuid program, std::string_view name);
    void deleteProgram(Uuid program);
    void updateProgramSource(Uuid program, std::string source);
    std::string availableProgramName(std::string_view wished) const;
    void importProgram();
    void exportProgram();

    // --- TI-BASIC runs ----------------------------------------------------------------
    void runProgram(std::optional<Uuid> program = std::nullopt);
    void stopProgram();
    void resumeProgram();
    bool routeBasicKey(const CalculatorKey& key);
    void basicArrow(Direction direction);
    void appendBasicInput(std::string_view text);
    void submitBasicInput(std::optional<std::string> text = std::nullopt);

    // The texts the notebook's example menu shares with the model.
    static const std::string& welcomeSource();
    static const std::string& linearAlgebraSource();

signals:
    // Once per operation, with every part it changed.
    void changed(kx57::ChangeSet changes);
    // The shell fits the window to the studio shown or hidden.
    void studioVisibleChanged();
    // The notebook brings the selected cell into view.
    void selectedCellChanged();

private:
    // The key road works on the key road's fields below.
    friend class KeyRoad;

    // Publisher: changed() when the outermost batch closes, then the own signals
    // of what it stored, each once.
    void announce(Part part, Announcement own) override;
    [[gnu::noinline]] void announceAlone(Part part, Announcement own);
    void emitOwn(Announcement own);
    void notify(std::string text) override { setNotice(std::move(text)); }
    void openBatch() override { ++batchDepth_; }
    void closeBatch() override;

    void restore(WorkspaceSnapshot snapshot);
    void finishCellRun(Uuid id, CellRunOutcome outcome);


    Calculator calculator_{{*this, Part::calculator}};
    GraphState graph_{{*this, Part::graph}};
    Notebook notebook_{{*this, Part::notebook}};
    ProgramLibrary library_{{*this, Part::library}};
    ProgramRunner runner_{{*this, Part::runner}, calculator_, [this] { save(); }};
    Persistence persistence_;
    std::unique_ptr<PythonSession> python_;
    std::unique_ptr<FilePanels> filePanels_;

    // The key road's fields and the window's own, in the order of the table of record.
    LCDPage page_ = LCDPage::home;
    StudioTab studioTab_ = StudioTab::notebook;
    bool studioVisible_ = true;
    bool second_ = false;
    bool alpha_ = false;
    bool shortcutsVisible_ = false;
    bool poweredOn_ = true;
    std::optional<std::string> notice_;
    std::string statX_ = "1, 2, 3, 4, 5";
    std::string statY_ = "2, 4, 5, 4, 5";

    int batchDepth_ = 0;
    ChangeSet batchParts_;
    unsigned batchOwn_ = 0; // one bit per Announcement
};

} // namespace kx57
