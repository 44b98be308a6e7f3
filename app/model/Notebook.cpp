/*
 * Keeps the notebook's cells, the selection, the kernel's status and, beside the cells, maps of
 * their plots and durations by id. Edits are measured against the limits of NotebookStore before
 * they are kept, because a notebook over them could not be saved. A run goes from startRun through
 * the runner to finishRun, which finds the cell again by its id. In between, runningCell_ acts as
 * a lock: it blocks a second run, setCells, an import and the deletion of the running cell.
 */
#include "app/model/Notebook.h"

#include "base/Unicode.h"
#include "core/workspace/NotebookFitting.h"
#include "core/workspace/NotebookStore.h"

#include <exception>
#include <string_view>
#include <utility>

namespace kx57 {

namespace {

constexpr std::string_view cellRunningForImport = "Stop the running cell before opening another notebook.";
constexpr std::string_view cellsFullText =
    "The notebook holds at most 1,000 cells. Delete a cell before adding another.";
constexpr std::string_view cellSourceTooLarge = "A cell's source can hold at most 256,000 bytes.";
constexpr std::string_view notebookTextFull =
    "The notebook holds at most 12 MB of source and text. Delete or shorten a cell before adding more.";
constexpr std::string_view notebookTooLargeToOpen =
    "The notebook is too large to open: a workspace holds at most 12 MB of notebook source and text. Open a "
    "smaller notebook.";

// Each call draws a new id, so two blank cells are never mistaken for each other in lookups or in
// the result maps.
NotebookCell emptyCell(std::string source = {})
{
    return NotebookCell{Uuid::random(), std::move(source), {}, {}, std::nullopt};
}

} // namespace

// The notebook starts with one cell, and restore, setCells, deleteCell and replace refill an empty
// list, so code here may use front() and back().
Notebook::Notebook(Outlet out) : out_(out) { cells_.push_back(emptyCell(welcomeSource())); }

const std::string& Notebook::welcomeSource()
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

const std::string& Notebook::linearAlgebraSource()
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

void Notebook::restore(std::vector<NotebookCell> cells)
{
    cells_ = std::move(cells);
    if (cells_.empty())
        cells_.push_back(emptyCell(welcomeSource()));
}

// Builds both maps anew from the cells, which drops entries of cells that are gone. A cell that
// has no duration gets no entry in cellDurations_.
void Notebook::restoreCellResults()
{
    std::map<Uuid, std::vector<Bytes>> plots;
    std::map<Uuid, double> durations;
    for (const auto& cell : cells_) {
        plots[cell.id] = cell.plots;
        if (cell.duration)
            durations[cell.id] = *cell.duration;
    }
    out_.publish(cellPlots_, std::move(plots));
    out_.publish(cellDurations_, std::move(durations));
}

// Assigns directly, unlike setSelectedCell, so nothing is announced.
void Notebook::selectFirst()
{
    if (!cells_.empty())
        selectedCell_ = cells_.front().id;
}

void Notebook::setSelectedCell(std::optional<Uuid> id) { out_.publish(selectedCell_, id, Announcement::selectedCell); }
void Notebook::setKernelStatus(std::string status) { out_.publish(kernelStatus_, std::move(status)); }
void Notebook::setPythonVariables(std::vector<PythonVariable> variables)
{
    out_.publish(pythonVariables_, std::move(variables));
}

// The pointer leads into cells_ and is good only until the list next grows, shrinks or is
// replaced.
NotebookCell* Notebook::findCell(Uuid id)
{
    for (auto& cell : cells_)
        if (cell.id == id)
            return &cell;
    return nullptr;
}

void Notebook::setCells(std::vector<NotebookCell> cells)
{
    // The running cell might be missing from the new list, so the list is refused, without a
    // notice.
    if (runningCell_)
        return;
    try {
        // Throws with the reason when the list breaks a rule of the store; the total size is a
        // separate test below.
        NotebookStore::validate(cells);
    } catch (const std::exception& e) {
        out_.notify(e.what());
        return;
    }
    if (!NotebookStore::fitsWorkspace(cells)) {
        out_.notify(std::string(notebookTextFull));
        return;
    }
    if (cells.empty())
        cells.push_back(emptyCell());
    // The cells and the results beside them reach the views as one change.
    ChangeBatch batch(out_);
    out_.publish(cells_, std::move(cells));
    restoreCellResults();
}

void Notebook::setCellSource(Uuid cell, std::string source)
{
    if (source.size() > NotebookStore::maximumSourceBytes) {
        out_.notify(std::string(cellSourceTooLarge));
        return;
    }
    NotebookCell* found = findCell(cell);
    if (!found)
        return;
    // Measured in place: the notebook may hold megabytes.
    std::swap(found->source, source);
    const bool fits = NotebookStore::fitsWorkspace(cells_);
    // Swapping back before the result is looked at leaves the old text in place on a refusal, and
    // gives source the new text again for the edit below.
    std::swap(found->source, source);
    if (!fits) {
        out_.notify(std::string(notebookTextFull));
        return;
    }
    out_.edit(found->source, [&](std::string& text) { text = std::move(source); });
}

// Gives the notice itself, so a caller only has to return.
bool Notebook::cellsFull()
{
    // The notebook store refuses a larger notebook, which would make every save fail.
    if (cells_.size() < NotebookStore::maximumCells)
        return false;
    out_.notify(std::string(cellsFullText));
    return true;
}

bool Notebook::appendCell(std::string source)
{
    if (cellsFull())
        return false;
    if (source.size() > NotebookStore::maximumSourceBytes) {
        out_.notify(std::string(cellSourceTooLarge));
        return false;
    }
    NotebookCell cell = emptyCell(std::move(source));
    // Taken now, because the cell is moved into the list and out again before the id is needed for
    // the selection.
    Uuid id = cell.id;
    // Measured in place: the notebook may hold megabytes.
    cells_.push_back(std::move(cell));
    const bool fits = NotebookStore::fitsWorkspace(cells_);
    // The trial cell comes out again whatever the result, so a refusal leaves the list as it was
    // and the edit below is the one change that is reported.
    cell = std::move(cells_.back());
    cells_.pop_back();
    if (!fits) {
        out_.notify(std::string(notebookTextFull));
        return false;
    }
    out_.edit(cells_, [&](auto& list) { list.push_back(std::move(cell)); });
    setSelectedCell(id);
    return true;
}

bool Notebook::deleteCell(Uuid id)
{
    // finishRun still has to find this cell to store its result.
    if (runningCell_ == id)
        return false;
    out_.edit(cells_, [&](auto& list) {
        std::erase_if(list, [&](const NotebookCell& c) { return c.id == id; });
        if (list.empty())
            list.push_back(emptyCell());
    });
    out_.edit(cellPlots_, [&](auto& map) { map.erase(id); });
    // The last cell is selected wherever the deleted one stood; the refill above makes back()
    // valid.
    setSelectedCell(cells_.back().id);
    return true;
}

// When a cell is already running, the id is unknown or the source is only white space, this
// returns without starting anything and done is never called.
void Notebook::startRun(Uuid id, const VariableTable& variables, std::function<void(CellRunOutcome)> done)
{
    if (runningCell_)
        return;
    NotebookCell* cell = findCell(id);
    if (!cell || Unicode::trimmed(cell->source, Unicode::isWhiteSpace).empty())
        return;
    std::string source = cell->source;

    // The lock, the status and the cleared results are set before the runner is called, because
    // done may come on any thread and must not find the state of the previous run.
    out_.publish(runningCell_, std::optional<Uuid>(id));
    out_.publish(kernelStatus_, std::string("Running"));
    out_.edit(*cell, [](NotebookCell& c) {
        c.output.clear();
        c.plots.clear();
        c.duration.reset();
    });
    out_.edit(cellPlots_, [&](auto& map) { map.erase(id); });
    runner_->run(std::move(source), variables, cellTimeoutSeconds, std::move(done));
}

// Takes both endings of a run. A result can still become a failure: when adopt returns false, the
// text in failure is shown as if the run itself had failed.
void Notebook::finishRun(Uuid id, CellRunOutcome outcome, const AdoptScalars& adopt)
{
    std::string failure = std::move(outcome.failure);
    bool failed = !outcome.result;
    if (outcome.result) {
        PythonResult& result = *outcome.result;
        // If the cell cannot be found, its output is dropped, but the variables and scalars below
        // are still taken over.
        if (NotebookCell* cell = findCell(id)) {
            std::string output = result.output;
            // The error follows what was printed before it: output "5" and error "E" give "5", a
            // line break, then "E".
            if (result.error)
                output += "\n" + *result.error;
            const double duration = fitDuration(result.duration);
            std::vector<Bytes> plots = fitPlots(std::move(result.plots));
            fitToNotebook(output);
            out_.edit(*cell, [&](NotebookCell& c) {
                c.output = std::move(output);
                // Copied, not moved, because the map of plots below takes the same list.
                c.plots = plots;
                c.duration = duration;
                // Called last within the edit, when c already holds its new output and plots and
                // is part of the cells_ passed along.
                fitToWorkspace(cells_, c);
            });
            out_.edit(cellPlots_, [&](auto& map) { map[id] = std::move(plots); });
            out_.edit(cellDurations_, [&](auto& map) { map[id] = duration; });
        }
        out_.publish(pythonVariables_, std::move(result.variables));
        VariableTable scalars(result.scalars.begin(), result.scalars.end());
        // A Python error is not a failed run: its scalars are offered to adopt all the same, and
        // only the status tells the difference.
        if (adopt(scalars, failure))
            out_.publish(kernelStatus_, std::string(result.error ? "Cell error" : "Ready"));
        else
            failed = true;
    }
    if (failed) {
        if (NotebookCell* cell = findCell(id)) {
            fitToNotebook(failure);
            // Replaces the output, including one stored just above when adopt refused the scalars.
            out_.edit(cell->output, [&](std::string& text) { text = std::move(failure); });
        }
        out_.publish(pythonVariables_, std::vector<PythonVariable>{});
        out_.publish(kernelStatus_, std::string("Kernel reset / error"));
    }
    // Cleared last, so that the cells stay locked until the result has been stored.
    out_.publish(runningCell_, std::optional<Uuid>{});
}

bool Notebook::trimForPersistence()
{
    std::vector<NotebookCell> prepared = NotebookStore::preparingForPersistence(cells_);
    std::size_t common = std::min(prepared.size(), cells_.size());
    for (std::size_t i = 0; i < common; ++i) {
        // A different number of plots shows that the prepared list gave some up. The whole list is
        // then taken over at once, and the return must follow, since prepared has been moved from.
        // True tells the caller that cells changed.
        if (prepared[i].plots.size() != cells_[i].plots.size()) {
            out_.publish(cells_, std::move(prepared));
            restoreCellResults();
            return true;
        }
    }
    return false;
}

// Checks no limits, so the caller must have done so, as importFrom does.
void Notebook::replace(std::vector<NotebookCell> cells)
{
    ChangeBatch batch(out_);
    if (cells.empty())
        cells.push_back(emptyCell());
    out_.publish(cells_, std::move(cells));
    // After the cells are published, so that the selected id is already in the list.
    setSelectedCell(cells_.front().id);
    restoreCellResults();
}

bool Notebook::importFrom(FilePanels* panels)
{
    if (runningCell_) {
        out_.notify(std::string(cellRunningForImport));
        return false;
    }
    if (!panels)
        return false;
    FilePanelRequest request{FilePanelRequest::Kind::notebook, {"json"}, {}, {}};
    auto path = panels->chooseFileToOpen(request);
    if (!path)
        return false;
    // The panel's own event loop may have let a cell run start meanwhile.
    if (runningCell_) {
        out_.notify(std::string(cellRunningForImport));
        return false;
    }
    std::vector<NotebookCell> loaded;
    try {
        // Read into a list of its own, so a file that cannot be loaded leaves the open notebook as
        // it is.
        loaded = NotebookStore::load(*path);
    } catch (const std::exception& e) {
        out_.notify(std::string(e.what()));
        return false;
    }
    // A notebook the workspace cannot store would make every later save fail.
    if (!NotebookStore::fitsWorkspace(loaded)) {
        out_.notify(std::string(notebookTooLargeToOpen));
        return false;
    }
    replace(std::move(loaded));
    return true;
}

// Not blocked by a running cell, since it only reads the cells.
void Notebook::exportTo(FilePanels& panels)
{
    FilePanelRequest request{FilePanelRequest::Kind::notebook, {"json"}, {}, "Untitled.kx57.json"};
    auto path = panels.chooseFileToSave(request);
    if (!path)
        return;
    try {
        // cells_ is read after the panel has returned, so changes made while it was open are in
        // the file.
        NotebookStore::save(cells_, *path);
    } catch (const std::exception& e) {
        out_.notify(std::string(e.what()));
    }
}

} // namespace kx57
