#include "core/workspace/NotebookStore.h"

#include "base/Files.h"
#include "base/JsonText.h"
#include "core/engine/CalculatorError.h"
#include "core/workspace/BoundedFile.h"
#include "core/workspace/JsonWriter.h"
#include "core/workspace/WorkspaceJson.h"

#include <cmath>
#include <unordered_set>

namespace kx57::NotebookStore {

namespace {

const Json::Path cellsPath("cells");

[[noreturn]] void fail(std::string_view message) { throw CalculatorError::domain(std::string(message)); }

bool withinLimits(const NotebookCell& cell)
{
    if (cell.source.size() > maximumSourceBytes || cell.output.size() > maximumOutputBytes)
        return false;
    if (cell.plots.size() > maximumPlotsPerCell)
        return false;
    for (const auto& plot : cell.plots)
        if (plot.size() > maximumPlotBytes)
            return false;
    return !cell.duration || (std::isfinite(*cell.duration) && *cell.duration >= 0);
}

// The length of encode(cells), one cell at a time so that the whole document
// never has to be held: a compact array is its elements joined by commas
// inside brackets.
std::size_t encodedSize(const std::vector<NotebookCell>& cells)
{
    std::size_t size = 2 + (cells.empty() ? 0 : cells.size() - 1);
    for (std::size_t i = 0; i < cells.size(); ++i)
        size += JsonWriter::compactSize(WorkspaceJson::toJson(cells[i], cellsPath[i]));
    return size;
}

void appendNote(NotebookCell& cell, std::string_view note)
{
    if (cell.output.size() <= noteGuardBytes)
        cell.output += note;
}

// A byte of text encodes to at most six ("\u001f"); the rest of a cell (id,
// keys, duration, an empty plot list) takes less than this.
constexpr std::size_t cellFrameBytes = 256;
constexpr std::size_t jsonEscapeFactor = 6;

} // namespace

void validate(const std::vector<NotebookCell>& cells)
{
    if (cells.size() > maximumCells)
        fail(limitsMessage);
    std::unordered_set<Uuid> ids;
    ids.reserve(cells.size());
    for (const auto& cell : cells)
        if (!ids.insert(cell.id).second)
            fail(limitsMessage);
    for (const auto& cell : cells)
        if (!withinLimits(cell))
            fail(limitsMessage);
}

std::size_t persistedTextSize(const std::vector<NotebookCell>& cells)
{
    std::size_t size = 2 + (cells.empty() ? 0 : cells.size() - 1);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const NotebookCell& cell = cells[i];
        if (cell.plots.empty()) {
            size += JsonWriter::compactSize(WorkspaceJson::toJson(cell, cellsPath[i]));
            continue;
        }
        // Saving may drop older plots first and the rest later, a note each time.
        NotebookCell text{cell.id, cell.source, cell.output, {}, cell.duration};
        appendNote(text, olderPlotNote);
        appendNote(text, plotNote);
        size += JsonWriter::compactSize(WorkspaceJson::toJson(text, cellsPath[i]));
    }
    return size;
}

bool fitsWorkspace(const std::vector<NotebookCell>& cells)
{
    // Most notebooks are far below the limit, where encoding them would be wasted.
    std::size_t bound = 2 + cells.size() * (cellFrameBytes + jsonEscapeFactor * (olderPlotNote.size() + plotNote.size()));
    for (const NotebookCell& cell : cells)
        bound += jsonEscapeFactor * (cell.source.size() + cell.output.size());
    return bound <= maximumPersistedBytes || persistedTextSize(cells) <= maximumPersistedBytes;
}

std::vector<NotebookCell> preparingForPersistence(std::vector<NotebookCell> cells)
{
    validate(cells);

    // The newest cells keep their plots first.
    std::size_t budget = plotBudgetBytes;
    for (auto cell = cells.rbegin(); cell != cells.rend(); ++cell) {
        std::vector<Bytes> kept;
        for (auto& plot : cell->plots) {
            if (plot.size() <= budget) {
                budget -= plot.size();
                kept.push_back(std::move(plot));
            }
        }
        if (kept.size() < cell->plots.size()) {
            cell->plots = std::move(kept);
            appendNote(*cell, olderPlotNote);
        } else {
            cell->plots = std::move(kept);
        }
    }

    if (encodedSize(cells) > maximumPersistedBytes) {
        for (auto& cell : cells) {
            if (!cell.plots.empty()) {
                cell.plots.clear();
                appendNote(cell, plotNote);
            }
        }
        if (!fitsWorkspace(cells))
            fail(persistedSizeMessage);
    }
    return cells;
}

std::string encode(const std::vector<NotebookCell>& cells)
{
    return JsonWriter::compact(WorkspaceJson::toJson(cells, cellsPath));
}

std::vector<NotebookCell> decode(std::string_view bytes)
{
    const Json::Document document(bytes);
    auto cells = WorkspaceJson::read<std::vector<NotebookCell>>(document.root(), cellsPath);
    validate(cells);
    return cells;
}

void save(const std::vector<NotebookCell>& cells, const std::filesystem::path& path)
{
    validate(cells);
    const std::string bytes = encode(cells);
    if (bytes.size() > maximumBytes)
        fail(fileSizeMessage);
    Files::writeAtomically(path, bytes);
}

std::vector<NotebookCell> load(const std::filesystem::path& path) { return decode(BoundedFile::read(path, maximumBytes, fileSizeMessage)); }

} // namespace kx57::NotebookStore
