/*
 * Trims the text, plots and duration of a run to the limits NotebookStore sets. fitToWorkspace
 * changes `cell` but measures `cells`, so `cell` must be an element of that vector; with a copy
 * the measured size would never drop.
 */
#include "core/workspace/NotebookFitting.h"

#include "base/Unicode.h"
#include "core/workspace/NotebookStore.h"

#include <algorithm>
#include <cmath>

namespace kx57 {

void fitToNotebook(std::string& output)
{
    if (output.size() <= NotebookStore::maximumOutputBytes)
        return;
    // Room for the note is taken off first, so text and note together stay within the limit.
    output = std::string(Unicode::utf8Prefix(output, NotebookStore::maximumOutputBytes - outputCutNote.size()));
    output += outputCutNote;
}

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
        if (output.size() + workspaceCutNote.size() <= NotebookStore::maximumOutputBytes && keep > 0)
            output += workspaceCutNote;
    }
}

std::vector<Bytes> fitPlots(std::vector<Bytes> plots)
{
    std::erase_if(plots, [](const Bytes& plot) { return plot.size() > NotebookStore::maximumPlotBytes; });
    if (plots.size() > NotebookStore::maximumPlotsPerCell)
        plots.resize(NotebookStore::maximumPlotsPerCell);
    return plots;
}

double fitDuration(double seconds)
{
    return std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
}

} // namespace kx57
