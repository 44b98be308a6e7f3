#pragma once

#include "app/model/BasicScheduler.h"
#include "app/model/CalculatorKey.h"
#include "app/model/CellRunner.h"
#include "app/model/Direction.h"
#include "app/model/FilePanels.h"
#include "app/model/LCDPage.h"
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

// The one application model: all state the window shows and every user action,
// headless. Main thread only. Every assignment of a published field, also of an
// equal value, emits changed() after the value is stored; a few fields that
// views watch alone also have their own signal.
class AppModel : public QObject {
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
    static constexpr std::size_t historyCap = 200;
    static constexpr std::size_t maximumBasicInputBytes = TIBasicMachine::maximumAnswerBytes;
    static constexpr int basicSliceSteps = 100;
    static constexpr int basicSliceIntervalMs = 16;
    static constexpr double cellTimeoutSeconds = 30;

    // --- published state -------------------------------------------------
    const std::string& expression() const { return expression_; }
    const std::string& answer() const { return answer_; }
    const std::optional<std::string>& error() const { return error_; }
    AngleMode angleMode() const { return angleMode_; }
    const VariableTable& variables() const { return variables_; }
    const std::vector<HistoryEntry>& history() const { return history_; }
    const std::vector<GraphFunction>& functions() const { return functions_; }
    const GraphWindow& window() const { return window_; }
    LCDPage page() const { return page_; }
    StudioTab studioTab() const { return studioTab_; }
    bool studioVisible() const { return studioVisible_; }
    bool second() const { return second_; }
    bool alpha() const { return alpha_; }
    bool shortcutsVisible() const { return shortcutsVisible_; }
    bool poweredOn() const { return poweredOn_; }
    bool trace() const { return trace_; }
    double traceX() const { return traceX_; }
    std::int64_t traceFunction() const { return traceFunction_; }
    const std::vector<NotebookCell>& cells() const { return cells_; }
    const std::optional<Uuid>& selectedCell() const { return selectedCell_; }
    const std::optional<Uuid>& runningCell() const { return runningCell_; }
    const std::map<Uuid, std::vector<Bytes>>& cellPlots() const { return cellPlots_; }
    const std::map<Uuid, double>& cellDurations() const { return cellDurations_; }
    const std::vector<PythonVariable>& pythonVariables() const { return pythonVariables_; }
    const std::string& kernelStatus() const { return kernelStatus_; }
    const std::optional<std::string>& notice() const { return notice_; }
    const std::string& statX() const { return statX_; }
    const std::string& statY() const { return statY_; }
    double tableStart() const { return tableStart_; }
    double tableStep() const { return tableStep_; }
    const std::optional<Date>& savedAt() const { return savedAt_; }
    const std::vector<TIBasicProgram>& programs() const { return programs_; }
    const std::optional<Uuid>& selectedProgram() const { return selectedProgram_; }
    const TIBasicStatus& basicStatus() const { return basicStatus_; }
    const std::vector<std::string>& basicScreen() const { return basicScreen_; }
    const std::string& basicOutput() const { return basicOutput_; }
    const std::string& basicInput() const { return basicInput_; }
    const std::optional<std::int64_t>& basicInputRow() const { return basicInputRow_; }
    const std::optional<std::string>& basicError() const { return basicError_; }
    const std::string& basicProgramName() const { return basicProgramName_; }
    std::int64_t basicLine() const { return basicLine_; }
    std::int64_t basicSteps() const { return basicSteps_; }

    // --- plain state -------------------------------------------------------
    const std::optional<TIBasicMachine>& basicMachine() const { return basicMachine_; }
    bool basicTaskScheduled() const;
    const Uuid& basicRunID() const { return basicRunID_; }
    PythonSession& python() { return *python_; }
    const ExpressionEngine& engine() const { return engine_; }
    const std::filesystem::path& workspacePath() const { return workspacePath_; }
    bool persistEnabled() const { return persistEnabled_; }
    bool persistenceBlocked() const { return persistenceBlocked_; }

    // --- computed ----------------------------------------------------------
    // A program is active while it runs, is paused or waits for input.
    bool programActive() const { return basicStatus_.isActive(); }
    std::optional<TIBasicProgram> activeProgram() const;
    std::string basicStatusLabel() const;
    // The saved workspace as it stands; what save() and the autosave write.
    WorkspaceSnapshot snapshot() const;

    // --- fields the views bind to controls -----------------------------------
    // An entry line over the workspace's 4096-byte limit is refused.
    void setExpression(std::string expression);
    void setAngleMode(AngleMode mode);
    void setStudioTab(StudioTab tab);
    void setStudioVisible(bool visible);
    void setShortcutsVisible(bool visible);
    void setStatX(std::string text);
    void setStatY(std::string text);
    void setTableStart(double value);
    void setTableStep(double value);
    void setNotice(std::optional<std::string> notice);
    void dismissNotice() { setNotice(std::nullopt); }
    void setPage(LCDPage page);
    void setTrace(bool on);
    void setTraceX(double x);
    void setTraceFunction(std::int64_t index);
    void setSelectedProgram(std::optional<Uuid> id);
    void setBasicInput(std::string text); // refused beyond 4096 bytes
    void setKernelStatus(std::string status);
    void setPythonVariables(std::vector<PythonVariable> variables);
    // An invalid window is refused (the window stays valid).
    void setWindow(const GraphWindow& window);
    // A table the variable rules refuse (a name, a value or the count) is
    // ignored, so the variables always stay storable.
    void setVariables(VariableTable variables);
    void setSelectedCell(std::optional<Uuid> id);
    // Whole lists, for the graph studio and the smoke tests; refused with a
    // notice when the workspace could not store them.
    void setFunctions(std::vector<GraphFunction> functions);
    void setCells(std::vector<NotebookCell> cells);       // not while a cell runs
    void setPrograms(std::vector<TIBasicProgram> programs); // not while a program is active

    // Element edits (no save of their own; the autosave writes them).
    void setCellSource(Uuid cell, std::string source);
    void addFunction(GraphFunction function);
    void removeFunction(Uuid function);
    void setFunctionExpression(Uuid function, std::string expression);
    void setFunctionEnabled(Uuid function, bool enabled);
    void setFunctionColorIndex(Uuid function, std::int64_t colorIndex);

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
    void changed();
    void studioVisibleChanged();
    void noticeChanged();
    void selectedCellChanged();
    void windowChanged();
    void basicStatusChanged();

private:
    using Signal = void (AppModel::*)();

    // Stores a published field and announces it: the one way fields change.
    template <typename T, typename V>
    void publish(T& field, V&& value, Signal own = nullptr)
    {
        field = std::forward<V>(value);
        if (own)
            (this->*own)();
        emit changed();
    }
    // Changes a published field in place, then announces it.
    template <typename T, typename F>
    void edit(T& field, F&& change)
    {
        change(field);
        emit changed();
    }

    void startUp();
    void loadWorkspace();
    void restoreCellResults();
    NotebookCell* findCell(Uuid id);
    bool cellsFull();
    void appendCell(std::string source);
    void finishCellRun(Uuid id, CellRunOutcome outcome);
    bool mergeVariables(const VariableTable& incoming, std::string& failure);
    void refreshAnswer();

    void pressPlain(const CalculatorKey& key);
    bool pressSecond(const CalculatorKey& key);
    // 2nd and ALPHA arm and disarm each other; false for every other key.
    bool toggleLayer(KeyId id);
    // The text the armed ALPHA or 2nd layer inserts for the key, if it gives one.
    std::optional<std::string_view> layerText(const CalculatorKey& key) const;
    void recallHistory(Direction direction);
    void setEntryFromHistory(const std::string& text, std::optional<std::int64_t> index);

    bool validateLibrary(const std::vector<TIBasicProgram>& library);

    // Applies `change` to a copy of the library and publishes it if the

    // library rules accept it; false when the program is gone or refused.

    bool changeProgram(Uuid id, const std::function<void(TIBasicProgram&)>& change);
    void scheduleBasicExecution();
    void runBasicSlice(Uuid runID);
    void synchronizeBasic();
    void cancelBasicTask();

    // Published fields, in the order of the table of record.
    std::string expression_;
    std::string answer_ = "0";
    std::optional<std::string> error_;
    AngleMode angleMode_ = AngleMode::radians;
    VariableTable variables_{{"Ans", 0.0}};
    std::vector<HistoryEntry> history_;
    std::vector<GraphFunction> functions_;
    GraphWindow window_{-10, 10, -10, 10};
    LCDPage page_ = LCDPage::home;
    StudioTab studioTab_ = StudioTab::notebook;
    bool studioVisible_ = true;
    bool second_ = false;
    bool alpha_ = false;
    bool shortcutsVisible_ = false;
    bool poweredOn_ = true;
    bool trace_ = false;
    double traceX_ = 0;
    std::int64_t traceFunction_ = 0;
    std::vector<NotebookCell> cells_;
    std::optional<Uuid> selectedCell_;
    std::optional<Uuid> runningCell_;
    std::map<Uuid, std::vector<Bytes>> cellPlots_;
    std::map<Uuid, double> cellDurations_;
    std::vector<PythonVariable> pythonVariables_;
    std::string kernelStatus_ = "Ready";
    std::optional<std::string> notice_;
    std::string statX_ = "1, 2, 3, 4, 5";
    std::string statY_ = "2, 4, 5, 4, 5";
    double tableStart_ = -5;
    double tableStep_ = 1;
    std::optional<Date> savedAt_;
    std::vector<TIBasicProgram> programs_;
    std::optional<Uuid> selectedProgram_;
    TIBasicStatus basicStatus_ = TIBasicStatus::finished();
    std::vector<std::string> basicScreen_ = std::vector<std::string>(8);
    std::string basicOutput_;
    std::string basicInput_;
    std::optional<std::int64_t> basicInputRow_;
    std::optional<std::string> basicError_;
    std::string basicProgramName_;
    std::int64_t basicLine_ = 1;
    std::int64_t basicSteps_ = 0;

    // Plain fields.
    std::optional<TIBasicMachine> basicMachine_;
    std::unique_ptr<BasicScheduler> basicTask_; // drives the machine; at most one slice waits
    Uuid basicRunID_;
    std::unique_ptr<PythonSession> python_;
    ExpressionEngine engine_;
    std::optional<std::int64_t> historyIndex_;
    std::filesystem::path workspacePath_;
    bool persistEnabled_ = false;
    bool persistenceBlocked_ = false;

    std::unique_ptr<CellRunner> cellRunner_;
    std::unique_ptr<FilePanels> filePanels_;
};

} // namespace kx57
