#include "app/model/AppModel.h"

#include "app/model/EntryText.h"
#include "app/model/Keys.h"
#include "app/model/UIError.h"
#include "base/Files.h"
#include "base/Unicode.h"
#include "bridge/PythonSession.h"
#include "core/basic/TIBasicExamples.h"
#include "core/basic/TIBasicStore.h"
#include "core/engine/CalculatorError.h"
#include "core/engine/CalculatorVariables.h"
#include "core/engine/NumberFormatter57.h"
#include "core/workspace/NotebookStore.h"
#include "core/workspace/WorkspaceStore.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <system_error>

namespace kx57 {

namespace {

constexpr std::string_view storeArrow = "\u2192";
constexpr std::int64_t basicStepLimit = 100000;

// Texts the model shows.
constexpr std::string_view oneStoreArrow = "Use one store arrow: value \u2192 A";
constexpr std::string_view programActiveForPython = "Stop or finish the TI-BASIC program before running Python.";
constexpr std::string_view cellRunningForBasic = "Stop or finish the Python cell before running TI-BASIC.";
constexpr std::string_view cellRunningForImport = "Stop the running cell before opening another notebook.";
constexpr std::string_view plotsTrimmed =
    "Older plot images were removed to keep the workspace within its storage budget. Their source and text "
    "output are preserved; rerun those cells to recreate the plots.";
constexpr std::string_view saveFailed = "Could not save workspace: ";
constexpr std::string_view unreadableCopied =
    "The saved workspace could not be read. A fresh workspace is open. The original was preserved at ";
constexpr std::string_view unreadableBlocked =
    "The saved workspace could not be read. Automatic saving is disabled to preserve your original file.";
constexpr std::string_view noDataFolder =
    "No folder for application data was found. Automatic saving is disabled.";
constexpr std::string_view cellsFullText =
    "The notebook holds at most 1,000 cells. Delete a cell before adding another.";
constexpr std::string_view cellSourceTooLarge = "A cell's source can hold at most 256,000 bytes.";
constexpr std::string_view notebookTextFull =
    "The notebook holds at most 12 MB of source and text. Delete or shorten a cell before adding more.";
constexpr std::string_view notebookTooLargeToOpen =
    "The notebook is too large to open: a workspace holds at most 12 MB of notebook source and text. Open a "
    "smaller notebook.";
constexpr std::string_view functionsFull = "The graph holds at most 100 functions.";
constexpr std::string_view functionTooLong = "A function can hold at most 4096 bytes.";
constexpr std::string_view outputCutNote = "\n[Output shortened to fit the notebook's 1,000,000-byte limit.]";
constexpr std::string_view workspaceCutNote = "\n[Output shortened to keep the notebook within the workspace's 12 MB limit.]";
constexpr std::string_view programSourceMessage = "Choose TI-BASIC source text (.txt or .tibasic).";

bool isWhiteSpaceOrLineBreak(char32_t c)
{
    return Unicode::isSpaceSeparatorOrTab(c) || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

NotebookCell emptyCell(std::string source = {})
{
    return NotebookCell{Uuid::random(), std::move(source), {}, {}, std::nullopt};
}

std::vector<GraphFunction> defaultFunctions()
{
    return {GraphFunction{Uuid::random(), "sin(X)", true, 0}, GraphFunction{Uuid::random(), "0.1X^2-2", true, 1}};
}

// A kernel result cut to what the notebook can store, so that a save never fails on it.
void fitToNotebook(std::string& output)
{
    if (output.size() <= AppModel::maximumCellOutputBytes)
        return;
    output = std::string(Unicode::utf8Prefix(output, AppModel::maximumCellOutputBytes - outputCutNote.size()));
    output += outputCutNote;
}

// Cuts the output a run just gave `cell` until the notebook fits what a
// workspace stores (plots are trimmed on their own when saving): otherwise
// every later save, the one on quit included, would fail.
void fitToWorkspace(const std::vector<NotebookCell>& cells, NotebookCell& cell)
{
    if (NotebookStore::fitsWorkspace(cells))
        return;
    std::string output = std::move(cell.output);
    for (;;) {
        cell.output = output;
        const std::size_t size = NotebookStore::persistedTextSize(cells);
        if (size <= NotebookStore::maximumPersistedBytes || output.empty())
            return;
        // Each raw byte cut shortens the encoding by at least one byte.
        const std::size_t over = size - NotebookStore::maximumPersistedBytes + workspaceCutNote.size();
        const std::size_t keep = output.size() > over ? output.size() - over : 0;
        output = std::string(Unicode::utf8Prefix(output, keep));
        if (output.size() + workspaceCutNote.size() <= AppModel::maximumCellOutputBytes && keep > 0)
            output += workspaceCutNote;
    }
}

std::vector<Bytes> fitPlots(std::vector<Bytes> plots)
{
    std::erase_if(plots, [](const Bytes& plot) { return plot.size() > AppModel::maximumPlotBytes; });
    if (plots.size() > AppModel::maximumPlotsPerCell)
        plots.resize(AppModel::maximumPlotsPerCell);
    return plots;
}

double fitDuration(double seconds)
{
    return std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
}

class SessionCellRunner final : public CellRunner {
public:
    explicit SessionCellRunner(PythonSession& session) : session_(session) {}

    void run(std::string code, VariableTable variables, double timeoutSeconds,
             std::function<void(CellRunOutcome)> done) override
    {
        auto shared = std::make_shared<std::function<void(CellRunOutcome)>>(std::move(done));
        try {
            session_.run(std::move(code), std::move(variables), timeoutSeconds, [shared](PythonSession::Outcome outcome) {
                if (auto* result = std::get_if<PythonResult>(&outcome))
                    (*shared)(CellRunOutcome{std::move(*result), {}});
                else
                    (*shared)(CellRunOutcome{std::nullopt, std::get<PythonSessionError>(outcome).what()});
            });
        } catch (const std::exception& e) {
            // Refused before it began (limits, busy): the completion never comes.
            (*shared)(CellRunOutcome{std::nullopt, e.what()});
        }
    }

private:
    PythonSession& session_;
};

} // namespace

std::unique_ptr<CellRunner> makeSessionCellRunner(PythonSession& session)
{
    return std::make_unique<SessionCellRunner>(session);
}

// ---------------------------------------------------------------------------
// Start-up

const std::string& AppModel::welcomeSource()
{
    static const std::string text = "# Your calculator, with a scientific imagination.\n"
                                    "import math\n"
                                    "\n"
                                    "# Every calculator variable is available here.\n"
                                    "print(f\"Last answer: {calc.get('Ans', 0):g}\")\n"
                                    "\n"
                                    "# Send a result straight back to the keypad.\n"
                                    "golden = (1 + math.sqrt(5)) / 2\n"
                                    "send_to_calculator('G', golden)\n"
                                    "golden";
    return text;
}

const std::string& AppModel::linearAlgebraSource()
{
    static const std::string text = "import numpy as np\n"
                                    "\n"
                                    "A = np.array([[3, 1], [1, 2]], dtype=float)\n"
                                    "b = np.array([9, 8], dtype=float)\n"
                                    "solution = np.linalg.solve(A, b)\n"
                                    "print('Solution:', solution)\n"
                                    "print('Eigenvalues:', np.linalg.eigvals(A))\n"
                                    "send_to_calculator('A', float(solution[0]))\n"
                                    "send_to_calculator('B', float(solution[1]))";
    return text;
}

std::filesystem::path AppModel::defaultDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString();
}

AppModel::AppModel(bool persist, QObject* parent) : AppModel(persist, defaultDataFolder(), parent) {}

AppModel::AppModel(bool persist, std::filesystem::path dataFolder, QObject* parent) : QObject(parent)
{
    functions_ = defaultFunctions();
    cells_.push_back(emptyCell(welcomeSource()));
    programs_ = TIBasicExamples::programs();

    basicTask_ = makeTimerBasicScheduler();
    basicRunID_ = Uuid::random();
    python_ = std::make_unique<PythonSession>();
    cellRunner_ = makeSessionCellRunner(*python_);

    persistEnabled_ = persist;
    if (!dataFolder.empty())
        workspacePath_ = dataFolder / "KX57" / "workspace.json";
    if (persist) {
        if (workspacePath_.empty()) {
            persistenceBlocked_ = true;
            notice_ = std::string(noDataFolder);
        } else {
            loadWorkspace();
        }
    }

    restoreCellResults();
    if (!cells_.empty())
        selectedCell_ = cells_.front().id;
    if (!programs_.empty())
        selectedProgram_ = programs_.front().id;
}

AppModel::~AppModel()
{
    basicTask_->cancel();
    // The runner refers to the session; a result still in flight finds the model gone.
    cellRunner_.reset();
    python_.reset();
}

void AppModel::loadWorkspace()
{
    // What a save killed midway left behind; the file itself is old or new.
    Files::removeStaleTemporaries(workspacePath_);
    std::error_code ec;
    if (!std::filesystem::exists(workspacePath_, ec))
        return;
    try {
        WorkspaceSnapshot snap = WorkspaceStore::load(workspacePath_);
        expression_ = std::move(snap.expression);
        angleMode_ = snap.angleMode;
        variables_ = std::move(snap.variables);
        functions_ = std::move(snap.functions);
        window_ = snap.window;
        history_ = std::move(snap.history);
        cells_ = std::move(snap.cells);
        programs_ = snap.programs ? std::move(*snap.programs) : TIBasicExamples::programs();
        if (cells_.empty())
            cells_.push_back(emptyCell(welcomeSource()));
        auto ans = variables_.find("Ans");
        answer_ = NumberFormatter57::string(ans == variables_.end() ? 0.0 : ans->second);
    } catch (const std::exception&) {
        auto copy = workspacePath_.parent_path() / ("workspace-unreadable-" + Uuid::random().string() + ".json");
        std::error_code copyError;
        if (std::filesystem::copy_file(workspacePath_, copy, copyError) && !copyError) {
            notice_ = std::string(unreadableCopied) + copy.string() + ".";
        } else {
            // A copy cut short (a full disk) preserves nothing; the original stays.
            if (copyError != std::errc::file_exists)
                std::filesystem::remove(copy, ec);
            persistenceBlocked_ = true;
            notice_ = std::string(unreadableBlocked);
        }
    }
}

void AppModel::restoreCellResults()
{
    std::map<Uuid, std::vector<Bytes>> plots;
    std::map<Uuid, double> durations;
    for (const auto& cell : cells_) {
        plots[cell.id] = cell.plots;
        if (cell.duration)
            durations[cell.id] = *cell.duration;
    }
    publish(cellPlots_, std::move(plots));
    publish(cellDurations_, std::move(durations));
}

// ---------------------------------------------------------------------------
// Bound fields

void AppModel::setExpression(std::string expression)
{
    if (expression.size() > maximumExpressionBytes)
        return;
    publish(expression_, std::move(expression));
}

void AppModel::setAngleMode(AngleMode mode) { publish(angleMode_, mode); }
void AppModel::setStudioTab(StudioTab tab) { publish(studioTab_, tab); }
void AppModel::setStudioVisible(bool visible) { publish(studioVisible_, visible, &AppModel::studioVisibleChanged); }
void AppModel::setShortcutsVisible(bool visible) { publish(shortcutsVisible_, visible); }
void AppModel::setStatX(std::string text) { publish(statX_, std::move(text)); }
void AppModel::setStatY(std::string text) { publish(statY_, std::move(text)); }
void AppModel::setTableStart(double value) { publish(tableStart_, value); }
void AppModel::setTableStep(double value) { publish(tableStep_, value); }
void AppModel::setNotice(std::optional<std::string> notice)
{
    publish(notice_, std::move(notice), &AppModel::noticeChanged);
}
void AppModel::setPage(LCDPage page) { publish(page_, page); }
void AppModel::setTrace(bool on) { publish(trace_, on); }
void AppModel::setTraceX(double x) { publish(traceX_, x); }
void AppModel::setTraceFunction(std::int64_t index) { publish(traceFunction_, index); }
void AppModel::setSelectedProgram(std::optional<Uuid> id) { publish(selectedProgram_, id); }
void AppModel::setKernelStatus(std::string status) { publish(kernelStatus_, std::move(status)); }
void AppModel::setPythonVariables(std::vector<PythonVariable> variables)
{
    publish(pythonVariables_, std::move(variables));
}

void AppModel::setBasicInput(std::string text)
{
    if (text.size() > maximumBasicInputBytes)
        return;
    publish(basicInput_, std::move(text));
}

void AppModel::setWindow(const GraphWindow& window)
{
    if (!window.isValid())
        return;
    publish(window_, window, &AppModel::windowChanged);
}

void AppModel::setVariables(VariableTable variables)
{
    VariableTable checked;
    try {
        CalculatorVariables::merge(variables, checked);
    } catch (const CalculatorError&) {
        return;
    }
    publish(variables_, std::move(checked));
}

void AppModel::setSelectedCell(std::optional<Uuid> id) { publish(selectedCell_, id, &AppModel::selectedCellChanged); }

namespace {

std::optional<std::string_view> functionsProblem(const std::vector<GraphFunction>& functions)
{
    if (functions.size() > AppModel::maximumFunctions)
        return functionsFull;
    for (const auto& f : functions) {
        if (f.expression.size() > WorkspaceStore::maximumFunctionExpressionBytes)
            return functionTooLong;
        if (f.colorIndex < 0 || f.colorIndex > AppModel::maximumColorIndex)
            return std::string_view{};
    }
    return std::nullopt;
}

} // namespace

void AppModel::setFunctions(std::vector<GraphFunction> functions)
{
    if (auto problem = functionsProblem(functions)) {
        if (!problem->empty())
            setNotice(std::string(*problem));
        return;
    }
    publish(functions_, std::move(functions));
}

void AppModel::addFunction(GraphFunction function)
{
    auto list = functions_;
    list.push_back(std::move(function));
    setFunctions(std::move(list));
}

void AppModel::removeFunction(Uuid function)
{
    edit(functions_, [&](auto& list) { std::erase_if(list, [&](const GraphFunction& f) { return f.id == function; }); });
}

void AppModel::setFunctionExpression(Uuid function, std::string expression)
{
    if (expression.size() > WorkspaceStore::maximumFunctionExpressionBytes) {
        setNotice(std::string(functionTooLong));
        return;
    }
    for (auto& f : functions_)
        if (f.id == function) {
            edit(f.expression, [&](std::string& text) { text = std::move(expression); });
            return;
        }
}

void AppModel::setFunctionEnabled(Uuid function, bool enabled)
{
    for (auto& f : functions_)
        if (f.id == function) {
            publish(f.enabled, enabled);
            return;
        }
}

void AppModel::setFunctionColorIndex(Uuid function, std::int64_t colorIndex)
{
    if (colorIndex < 0 || colorIndex > maximumColorIndex)
        return;
    for (auto& f : functions_)
        if (f.id == function) {
            publish(f.colorIndex, colorIndex);
            return;
        }
}

void AppModel::setCells(std::vector<NotebookCell> cells)
{
    if (runningCell_)
        return;
    try {
        NotebookStore::validate(cells);
    } catch (const std::exception& e) {
        setNotice(e.what());
        return;
    }
    if (!NotebookStore::fitsWorkspace(cells)) {
        setNotice(std::string(notebookTextFull));
        return;
    }
    if (cells.empty())
        cells.push_back(emptyCell());
    publish(cells_, std::move(cells));
    restoreCellResults();
}

void AppModel::setPrograms(std::vector<TIBasicProgram> programs)
{
    if (programActive() || !validateLibrary(programs))
        return;
    publish(programs_, std::move(programs));
}

void AppModel::setCellSource(Uuid cell, std::string source)
{
    if (source.size() > maximumCellSourceBytes) {
        setNotice(std::string(cellSourceTooLarge));
        return;
    }
    NotebookCell* found = findCell(cell);
    if (!found)
        return;
    // Measured in place: the notebook may hold megabytes.
    std::swap(found->source, source);
    const bool fits = NotebookStore::fitsWorkspace(cells_);
    std::swap(found->source, source);
    if (!fits) {
        setNotice(std::string(notebookTextFull));
        return;
    }
    edit(found->source, [&](std::string& text) { text = std::move(source); });
}

void AppModel::setFilePanels(std::unique_ptr<FilePanels> panels) { filePanels_ = std::move(panels); }
void AppModel::setCellRunner(std::unique_ptr<CellRunner> runner) { cellRunner_ = std::move(runner); }

void AppModel::setBasicScheduler(std::unique_ptr<BasicScheduler> scheduler)
{
    bool wasPending = basicTask_->pending();
    basicTask_->cancel();
    basicTask_ = std::move(scheduler);
    if (wasPending)
        scheduleBasicExecution();
}

bool AppModel::basicTaskScheduled() const { return basicTask_->pending(); }

// ---------------------------------------------------------------------------
// Computed

std::optional<TIBasicProgram> AppModel::activeProgram() const
{
    if (!selectedProgram_)
        return std::nullopt;
    for (const auto& p : programs_)
        if (p.id == *selectedProgram_)
            return p;
    return std::nullopt;
}

std::string AppModel::basicStatusLabel() const
{
    using Kind = TIBasicStatus::Kind;
    Kind kind = basicStatus_.kind();
    if (basicError_ && (kind == Kind::finished || kind == Kind::stopped))
        return "Program error";
    switch (kind) {
    case Kind::running: return "Running";
    case Kind::paused: return "Paused \u00B7 press Enter";
    case Kind::finished: return basicProgramName_.empty() ? "Ready" : "Done";
    case Kind::stopped: return "Stopped";
    case Kind::waitingForInput: return "Waiting for input";
    }
    return "Ready";
}

WorkspaceSnapshot AppModel::snapshot() const
{
    WorkspaceSnapshot snap;
    snap.expression = expression_;
    snap.angleMode = angleMode_;
    snap.variables = variables_;
    snap.functions = functions_;
    snap.window = window_;
    snap.history = history_;
    snap.cells = cells_;
    snap.programs = programs_;
    return snap;
}

// ---------------------------------------------------------------------------
// Evaluation, history and graph navigation

void AppModel::insert(std::string_view text)
{
    if (programActive()) {
        appendBasicInput(text);
        return;
    }
    bool startsWithAns = expression_.empty() && (text == "+" || text == "*" || text == "/" || text.starts_with("^"));
    std::size_t size = expression_.size() + (startsWithAns ? 3 : 0) + text.size();
    // The workspace file refuses a longer entry line, which would make every save fail.
    if (size > maximumExpressionBytes)
        return;
    publish(poweredOn_, true);
    setPage(LCDPage::home);
    publish(error_, std::nullopt);
    std::string line = startsWithAns ? std::string("Ans") : expression_;
    line += text;
    publish(expression_, std::move(line));
    historyIndex_.reset();
}

void AppModel::evaluate()
{
    if (programActive()) {
        submitBasicInput(std::nullopt);
        return;
    }
    if (Unicode::trimmed(expression_, Unicode::isSpaceSeparatorOrTab).empty())
        return;

    std::vector<std::string_view> parts;
    std::string_view rest = expression_;
    for (std::size_t at = rest.find(storeArrow); at != std::string_view::npos; at = rest.find(storeArrow)) {
        parts.push_back(rest.substr(0, at));
        rest.remove_prefix(at + storeArrow.size());
    }
    parts.push_back(rest);

    double value = 0;
    VariableTable updated = variables_;
    try {
        if (parts.size() > 2)
            throw UIError::message(std::string(oneStoreArrow));
        value = engine_.evaluate(parts[0], variables_, angleMode_);
        if (parts.size() == 2) {
            std::string name(Unicode::trimmed(parts[1], Unicode::isSpaceSeparatorOrTab));
            CalculatorVariables::merge(VariableTable{{name, value}}, updated);
        }
    } catch (const std::exception& e) {
        publish(error_, std::string(e.what()));
        setPage(LCDPage::home);
        return;
    }
    updated["Ans"] = value;
    publish(variables_, std::move(updated));
    publish(answer_, NumberFormatter57::string(value));
    edit(history_, [&](std::vector<HistoryEntry>& list) {
        list.emplace_back(expression_, answer_);
        if (list.size() > historyCap)
            list.erase(list.begin(), list.end() - static_cast<std::ptrdiff_t>(historyCap));
    });
    publish(expression_, std::string());
    publish(error_, std::nullopt);
    historyIndex_.reset();
    setPage(LCDPage::home);
    save();
}

void AppModel::recallHistory(Direction direction)
{
    auto count = static_cast<std::int64_t>(history_.size());
    if (direction == Direction::up && count > 0) {
        std::int64_t i = historyIndex_.value_or(count);
        std::int64_t at = std::max<std::int64_t>(i - 1, 0);
        setEntryFromHistory(history_[static_cast<std::size_t>(at)].expression, at);
    } else if (direction == Direction::down && historyIndex_) {
        std::int64_t at = *historyIndex_ + 1;
        if (at >= count)
            setEntryFromHistory(std::string(), std::nullopt);
        else
            setEntryFromHistory(history_[static_cast<std::size_t>(at)].expression, at);
    }
}

void AppModel::setEntryFromHistory(const std::string& text, std::optional<std::int64_t> index)
{
    // A recalled line the workspace could not store stays in the tape only.
    if (text.size() > maximumExpressionBytes)
        return;
    historyIndex_ = index;
    publish(expression_, text);
}

void AppModel::zoom(double factor)
{
    const GraphWindow& w = window_;
    double cx = (w.xMin + w.xMax) * 0.5;
    double hx = (factor * (w.xMax - w.xMin)) * 0.5;
    double cy = (w.yMin + w.yMax) * 0.5;
    double hy = (factor * (w.yMax - w.yMin)) * 0.5;
    GraphWindow candidate{cx - hx, cx + hx, cy - hy, cy + hy};
    if (!candidate.isValid() || !(hx > 1e-12 && hx < 1e12))
        return;
    publish(window_, candidate, &AppModel::windowChanged);
    save();
}

std::optional<double> AppModel::graphValue(const GraphFunction& function, double x) const
{
    VariableTable scope = variables_;
    scope["X"] = x;
    scope["x"] = x;
    try {
        return engine_.evaluate(function.expression, scope, angleMode_);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// ---------------------------------------------------------------------------
// Saving and notebook files

void AppModel::save()
{
    if (!persistEnabled_ || persistenceBlocked_)
        return;
    try {
        std::vector<NotebookCell> prepared = NotebookStore::preparingForPersistence(cells_);
        std::size_t common = std::min(prepared.size(), cells_.size());
        for (std::size_t i = 0; i < common; ++i) {
            if (prepared[i].plots.size() != cells_[i].plots.size()) {
                publish(cells_, std::move(prepared));
                restoreCellResults();
                setNotice(std::string(plotsTrimmed));
                break;
            }
        }
        WorkspaceStore::save(snapshot(), workspacePath_);
        publish(savedAt_, Date::now());
    } catch (const std::exception& e) {
        setNotice(std::string(saveFailed) + e.what());
    }
}

void AppModel::importNotebook()
{
    if (runningCell_) {
        setNotice(std::string(cellRunningForImport));
        return;
    }
    if (!filePanels_)
        return;
    FilePanelRequest request{FilePanelRequest::Kind::notebook, {"json"}, {}, {}};
    auto path = filePanels_->chooseFileToOpen(request);
    if (!path)
        return;
    // The panel's own event loop may have let a cell run start meanwhile.
    if (runningCell_) {
        setNotice(std::string(cellRunningForImport));
        return;
    }
    std::vector<NotebookCell> loaded;
    try {
        loaded = NotebookStore::load(*path);
    } catch (const std::exception& e) {
        setNotice(std::string(e.what()));
        return;
    }
    // A notebook the workspace cannot store would make every later save fail.
    if (!NotebookStore::fitsWorkspace(loaded)) {
        setNotice(std::string(notebookTooLargeToOpen));
        return;
    }
    if (loaded.empty())
        loaded.push_back(emptyCell());
    publish(cells_, std::move(loaded));
    publish(selectedCell_, std::optional<Uuid>(cells_.front().id), &AppModel::selectedCellChanged);
    restoreCellResults();
    save();
}

void AppModel::exportNotebook()
{
    if (!filePanels_)
        return;
    FilePanelRequest request{FilePanelRequest::Kind::notebook, {"json"}, {}, "Untitled.kx57.json"};
    auto path = filePanels_->chooseFileToSave(request);
    if (!path)
        return;
    try {
        NotebookStore::save(cells_, *path);
    } catch (const std::exception& e) {
        setNotice(std::string(e.what()));
    }
}

// ---------------------------------------------------------------------------
// Notebook cells and Python runs

NotebookCell* AppModel::findCell(Uuid id)
{
    for (auto& cell : cells_)
        if (cell.id == id)
            return &cell;
    return nullptr;
}

bool AppModel::cellsFull()
{
    // The notebook store refuses a larger notebook, which would make every save fail.
    if (cells_.size() < maximumCells)
        return false;
    setNotice(std::string(cellsFullText));
    return true;
}

void AppModel::appendCell(std::string source)
{
    if (cellsFull())
        return;
    if (source.size() > maximumCellSourceBytes) {
        setNotice(std::string(cellSourceTooLarge));
        return;
    }
    NotebookCell cell = emptyCell(std::move(source));
    Uuid id = cell.id;
    // Measured in place: the notebook may hold megabytes.
    cells_.push_back(std::move(cell));
    const bool fits = NotebookStore::fitsWorkspace(cells_);
    cell = std::move(cells_.back());
    cells_.pop_back();
    if (!fits) {
        setNotice(std::string(notebookTextFull));
        return;
    }
    edit(cells_, [&](auto& list) { list.push_back(std::move(cell)); });
    publish(selectedCell_, std::optional<Uuid>(id), &AppModel::selectedCellChanged);
    save();
}

void AppModel::addCell() { appendCell({}); }
void AppModel::addExample(std::string source) { appendCell(std::move(source)); }

void AppModel::deleteCell(Uuid id)
{
    if (runningCell_ == id)
        return;
    edit(cells_, [&](auto& list) {
        std::erase_if(list, [&](const NotebookCell& c) { return c.id == id; });
        if (list.empty())
            list.push_back(emptyCell());
    });
    edit(cellPlots_, [&](auto& map) { map.erase(id); });
    publish(selectedCell_, std::optional<Uuid>(cells_.back().id), &AppModel::selectedCellChanged);
    save();
}

void AppModel::runCell(Uuid id)
{
    if (programActive()) {
        setNotice(std::string(programActiveForPython));
        return;
    }
    if (runningCell_)
        return;
    NotebookCell* cell = findCell(id);
    if (!cell || Unicode::trimmed(cell->source, isWhiteSpaceOrLineBreak).empty())
        return;
    std::string source = cell->source;

    publish(runningCell_, std::optional<Uuid>(id));
    publish(kernelStatus_, std::string("Running"));
    edit(*cell, [](NotebookCell& c) {
        c.output.clear();
        c.plots.clear();
        c.duration.reset();
    });
    edit(cellPlots_, [&](auto& map) { map.erase(id); });

    // The result arrives on the runner's thread; it is handed to the main thread
    // and dropped there when the model is gone by then.
    QPointer<AppModel> self(this);
    // The guard is only moved on the runner's thread and only read on the main thread.
    cellRunner_->run(std::move(source), variables_, cellTimeoutSeconds, [self, id](CellRunOutcome outcome) mutable {
        auto* app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [self = std::move(self), id, outcome = std::move(outcome)]() mutable {
                if (self)
                    self->finishCellRun(id, std::move(outcome));
            },
            Qt::QueuedConnection);
    });
}

bool AppModel::mergeVariables(const VariableTable& incoming, std::string& failure)
{
    VariableTable merged = variables_;
    try {
        CalculatorVariables::merge(incoming, merged);
    } catch (const std::exception& e) {
        failure = e.what();
        return false;
    }
    publish(variables_, std::move(merged));
    return true;
}

void AppModel::refreshAnswer()
{
    auto ans = variables_.find("Ans");
    publish(answer_, NumberFormatter57::string(ans == variables_.end() ? 0.0 : ans->second));
}

void AppModel::finishCellRun(Uuid id, CellRunOutcome outcome)
{
    std::string failure = std::move(outcome.failure);
    bool failed = !outcome.result;
    if (outcome.result) {
        PythonResult& result = *outcome.result;
        if (NotebookCell* cell = findCell(id)) {
            std::string output = result.output;
            if (result.error)
                output += "\n" + *result.error;
            const double duration = fitDuration(result.duration);
            std::vector<Bytes> plots = fitPlots(std::move(result.plots));
            fitToNotebook(output);
            edit(*cell, [&](NotebookCell& c) {
                c.output = std::move(output);
                c.plots = plots;
                c.duration = duration;
                fitToWorkspace(cells_, c);
            });
            edit(cellPlots_, [&](auto& map) { map[id] = std::move(plots); });
            edit(cellDurations_, [&](auto& map) { map[id] = duration; });
        }
        publish(pythonVariables_, std::move(result.variables));
        VariableTable scalars(result.scalars.begin(), result.scalars.end());
        if (mergeVariables(scalars, failure)) {
            refreshAnswer();
            publish(kernelStatus_, std::string(result.error ? "Cell error" : "Ready"));
        } else {
            failed = true;
        }
    }
    if (failed) {
        if (NotebookCell* cell = findCell(id)) {
            fitToNotebook(failure);
            edit(cell->output, [&](std::string& text) { text = std::move(failure); });
        }
        publish(pythonVariables_, std::vector<PythonVariable>{});
        publish(kernelStatus_, std::string("Kernel reset / error"));
    }
    publish(runningCell_, std::optional<Uuid>{});
    save();
}

// ---------------------------------------------------------------------------
// Program library

bool AppModel::validateLibrary(const std::vector<TIBasicProgram>& library)
{
    try {
        TIBasicStore::validate(library);
        return true;
    } catch (const std::exception& e) {
        setNotice(std::string(e.what()));
        return false;
    }
}

void AppModel::openPrograms()
{
    publish(poweredOn_, true);
    setStudioVisible(true);
    setStudioTab(StudioTab::basic);
    setPage(programActive() ? LCDPage::program : LCDPage::programs);
}

void AppModel::createProgram(std::optional<std::string> name, std::string source)
{
    if (programActive())
        return;
    TIBasicProgram program{Uuid::random(), name ? std::move(*name) : availableProgramName("NEW"), std::move(source)};
    auto library = programs_;
    library.push_back(program);
    if (!validateLibrary(library))
        return;
    publish(programs_, std::move(library));
    setSelectedProgram(program.id);
    openPrograms();
    save();
}

void AppModel::renameProgram(Uuid id, std::string_view name)
{
    if (programActive())
        return;
    std::string cleaned = CalculatorVariables::uppercasedName(Unicode::trimmed(name, isWhiteSpaceOrLineBreak));
    if (changeProgram(id, [&](TIBasicProgram& program) { program.name = std::move(cleaned); }))
        save();
}

void AppModel::deleteProgram(Uuid id)
{
    if (programActive())
        return;
    edit(programs_, [&](auto& list) { std::erase_if(list, [&](const TIBasicProgram& p) { return p.id == id; }); });
    if (selectedProgram_ == id)
        setSelectedProgram(programs_.empty() ? std::nullopt : std::optional<Uuid>(programs_.front().id));
    save();
}

void AppModel::updateProgramSource(Uuid id, std::string source)
{
    if (programActive())
        return;
    changeProgram(id, [&](TIBasicProgram& program) { program.source = std::move(source); });
}

bool AppModel::changeProgram(Uuid id, const std::function<void(TIBasicProgram&)>& change)
{
    auto library = programs_;
    auto found = std::find_if(library.begin(), library.end(), [&](const TIBasicProgram& p) { return p.id == id; });
    if (found == library.end())
        return false;
    change(*found);
    if (!validateLibrary(library))
        return false;
    publish(programs_, std::move(library));
    return true;
}

std::string AppModel::availableProgramName(std::string_view wished) const
{
    static const std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static const std::string_view digits = "0123456789";
    static const std::string_view theta = "\u03B8";

    std::string upper = CalculatorVariables::uppercasedName(wished);
    std::vector<std::string> kept; // one entry per character
    for (auto cluster : Unicode::graphemes(upper)) {
        bool allowed = cluster == theta ||
                       (cluster.size() == 1 && (letters.find(cluster[0]) != std::string_view::npos ||
                                                digits.find(cluster[0]) != std::string_view::npos));
        if (allowed)
            kept.emplace_back(cluster);
    }
    if (kept.empty() || (kept.front() != theta && letters.find(kept.front()[0]) == std::string_view::npos))
        kept.insert(kept.begin(), "P");
    if (kept.size() > 8)
        kept.resize(8);

    auto taken = [&](const std::string& name) {
        return std::any_of(programs_.begin(), programs_.end(), [&](const TIBasicProgram& p) { return p.name == name; });
    };
    auto join = [&](std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < std::min(count, kept.size()); ++i)
            text += kept[i];
        return text;
    };
    std::string candidate = join(kept.size());
    if (!taken(candidate))
        return candidate;
    for (int n = 1; n <= 1000; ++n) {
        std::string number = std::to_string(n);
        std::string name = join(8 - number.size()) + number;
        if (!taken(name))
            return name;
    }
    return "NEW";
}

void AppModel::importProgram()
{
    if (programActive() || !filePanels_)
        return;
    FilePanelRequest request{FilePanelRequest::Kind::programSource, {"txt", "tibasic"},
                             std::string(programSourceMessage), {}};
    auto path = filePanels_->chooseFileToOpen(request);
    // A program may have started while the panel was open.
    if (!path || programActive())
        return;
    std::string name = availableProgramName(path->stem().string());
    TIBasicProgram loaded;
    try {
        loaded = TIBasicStore::load(*path, name);
    } catch (const std::exception& e) {
        setNotice(std::string(e.what()));
        return;
    }
    createProgram(name, std::move(loaded.source));
}

void AppModel::exportProgram()
{
    if (!activeProgram() || !filePanels_)
        return;
    FilePanelRequest request{FilePanelRequest::Kind::programSource, {"txt"}, {}, activeProgram()->name + ".txt"};
    auto path = filePanels_->chooseFileToSave(request);
    if (!path)
        return;
    // The selection may have changed while the panel was open: write what is selected now.
    auto program = activeProgram();
    if (!program)
        return;
    try {
        TIBasicStore::save(*program, *path);
    } catch (const std::exception& e) {
        setNotice(std::string(e.what()));
    }
}

// ---------------------------------------------------------------------------
// TI-BASIC runner

void AppModel::runProgram(std::optional<Uuid> id)
{
    if (programActive())
        return;
    if (runningCell_) {
        setNotice(std::string(cellRunningForBasic));
        return;
    }
    std::optional<Uuid> wanted = id ? id : selectedProgram_;
    if (!wanted)
        return;
    auto found = std::find_if(programs_.begin(), programs_.end(), [&](const TIBasicProgram& p) { return p.id == *wanted; });
    if (found == programs_.end())
        return;
    TIBasicProgram program = *found;

    cancelBasicTask();
    basicRunID_ = Uuid::random();

    setSelectedProgram(program.id);
    publish(basicError_, std::nullopt);
    publish(basicInput_, std::string());
    publish(basicOutput_, std::string());
    publish(basicScreen_, std::vector<std::string>(8));
    publish(basicProgramName_, program.name);
    publish(basicLine_, std::int64_t{1});
    publish(basicSteps_, std::int64_t{0});
    publish(second_, false);
    publish(alpha_, false);
    openPrograms();
    setPage(LCDPage::program);

    try {
        TIBasicStore::validate(programs_);
        basicMachine_.emplace(program, programs_, variables_, angleMode_, basicStepLimit);
    } catch (const std::exception& e) {
        basicMachine_.reset();
        publish(basicStatus_, TIBasicStatus::stopped(), &AppModel::basicStatusChanged);
        publish(basicError_, std::optional<std::string>(e.what()));
        return;
    }
    synchronizeBasic();
    scheduleBasicExecution();
}

void AppModel::cancelBasicTask() { basicTask_->cancel(); }

void AppModel::scheduleBasicExecution()
{
    if (basicStatus_.kind() != TIBasicStatus::Kind::running)
        return;
    cancelBasicTask();
    basicTask_->schedule(std::chrono::milliseconds(0), [this, runID = basicRunID_] { runBasicSlice(runID); });
}

void AppModel::runBasicSlice(Uuid runID)
{
    // An outdated slice ends by itself.
    if (basicRunID_ != runID || basicStatus_.kind() != TIBasicStatus::Kind::running)
        return;
    if (basicMachine_) {
        try {
            basicMachine_->advance(basicSliceSteps);
        } catch (const std::exception& e) {
            basicMachine_->stop();
            synchronizeBasic();
            publish(basicError_, std::optional<std::string>(e.what()));
            save();
            return;
        }
    }
    synchronizeBasic();
    if (basicStatus_.kind() == TIBasicStatus::Kind::running) {
        basicTask_->schedule(std::chrono::milliseconds(basicSliceIntervalMs),
                             [this, runID] { runBasicSlice(runID); });
    } else {
        save();
    }
}

void AppModel::synchronizeBasic()
{
    if (!basicMachine_)
        return;
    const TIBasicMachine& m = *basicMachine_;
    publish(basicStatus_, m.status(), &AppModel::basicStatusChanged);
    publish(basicScreen_, m.screen());
    publish(basicOutput_, m.output());
    publish(basicInputRow_, m.inputRow());
    publish(basicLine_, m.currentLine());
    publish(basicProgramName_, m.currentProgram());
    publish(basicSteps_, m.steps());

    VariableTable merged;
    try {
        CalculatorVariables::merge(m.variables(), merged);
    } catch (const std::exception& e) {
        basicMachine_->stop();
        publish(basicStatus_, TIBasicStatus::stopped(), &AppModel::basicStatusChanged);
        publish(basicError_, std::optional<std::string>(e.what()));
        return;
    }
    publish(variables_, std::move(merged));
    publish(angleMode_, m.angleMode());
    refreshAnswer();
}

void AppModel::stopProgram()
{
    cancelBasicTask();
    basicRunID_ = Uuid::random();
    if (!programActive())
        return;
    if (basicMachine_) {
        basicMachine_->stop();
        synchronizeBasic();
    } else {
        publish(basicStatus_, TIBasicStatus::stopped(), &AppModel::basicStatusChanged);
    }
    save();
}

void AppModel::resumeProgram()
{
    if (basicStatus_.kind() != TIBasicStatus::Kind::paused)
        return;
    if (basicMachine_)
        basicMachine_->resume();
    publish(basicError_, std::nullopt);
    synchronizeBasic();
    scheduleBasicExecution();
}

} // namespace kx57
