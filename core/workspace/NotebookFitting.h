#pragma once

#include "base/Bytes.h"
#include "core/workspace/NotebookCell.h"

#include <string>
#include <string_view>
#include <vector>

// What a kernel run gives, cut to what the notebook and the workspace store, so
// that no save fails on a result.
namespace kx57 {

constexpr std::string_view outputCutNote = "\n[Output shortened to fit the notebook's 1,000,000-byte limit.]";
constexpr std::string_view workspaceCutNote =
    "\n[Output shortened to keep the notebook within the workspace's 12 MB limit.]";

// An output beyond the notebook's limit, cut with a note.
void fitToNotebook(std::string& output);

// Cuts the output a run just gave `cell` (one of `cells`) until the notebook
// fits what a workspace stores (plots are trimmed on their own when saving):
// otherwise every later save, the one on quit included, would fail.
void fitToWorkspace(const std::vector<NotebookCell>& cells, NotebookCell& cell);

// Plots too large dropped, then the first ones a cell may hold kept.
std::vector<Bytes> fitPlots(std::vector<Bytes> plots);

// A duration that is not a positive number counts as none.
double fitDuration(double seconds);

} // namespace kx57
