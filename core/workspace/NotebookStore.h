#pragma once

#include "base/CellLimits.h"
#include "core/workspace/NotebookCell.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Notebook limits, the plot budget applied before every workspace save, and the
// notebook file: a compact JSON array of cells. Failures of its own are
// CalculatorError::domain; decoding, encoding and file failures keep their
// own types (Json::DecodeError, Json::EncodeError, FileError).
namespace kx57::NotebookStore {

constexpr std::size_t maximumBytes = 16'777'216; // file and encoded notebook
constexpr std::size_t maximumCells = 1000;
constexpr std::size_t maximumSourceBytes = CellLimits::sourceBytes;
constexpr std::size_t maximumOutputBytes = CellLimits::outputBytes;
constexpr std::size_t maximumPlotsPerCell = CellLimits::plots;
constexpr std::size_t maximumPlotBytes = CellLimits::plotBytes;
constexpr std::size_t plotBudgetBytes = 6 * 1'048'576; // raw plot bytes kept in a saved workspace
constexpr std::size_t maximumPersistedBytes = 12 * 1'048'576; // compact encoding of the cells in a workspace
// A note is only appended to an output this short, so that it stays within
// maximumOutputBytes.
constexpr std::size_t noteGuardBytes = 999'899;

constexpr std::string_view olderPlotNote = "\n[Older plot omitted from saved workspace; rerun this cell to regenerate it.]";
constexpr std::string_view plotNote = "\n[Plot omitted from saved workspace; rerun this cell to regenerate it.]";

constexpr std::string_view limitsMessage = "Notebook exceeds supported limits or contains duplicate cells.";
constexpr std::string_view persistedSizeMessage = "Notebook source and text exceed 12 MB. Save a smaller notebook.";
constexpr std::string_view fileSizeMessage = "Notebook exceeds 16 MB.";

void validate(const std::vector<NotebookCell>& cells);

// The length the cells take in a saved workspace at most: their compact
// encoding once every plot is removed, with the notes that removing plots may
// append. The 12 MB limit of a workspace applies to this measure.
std::size_t persistedTextSize(const std::vector<NotebookCell>& cells);
// Whether a workspace save can store these cells, whatever plots it has to
// drop: the check for everything that grows a notebook.
bool fitsWorkspace(const std::vector<NotebookCell>& cells);

// The cells to keep in a saved workspace: plots beyond the budget dropped
// (newest cells first), and all plots dropped if the text still encodes too
// large. Works on a copy; the caller compares plot counts to learn what went.
std::vector<NotebookCell> preparingForPersistence(std::vector<NotebookCell> cells);

// The notebook file's bytes (compact JSON) and their reading, without files.
std::string encode(const std::vector<NotebookCell>& cells);
std::vector<NotebookCell> decode(std::string_view bytes);

// Writes the notebook atomically; the folder must exist.
void save(const std::vector<NotebookCell>& cells, const std::filesystem::path& path);
std::vector<NotebookCell> load(const std::filesystem::path& path);

} // namespace kx57::NotebookStore
