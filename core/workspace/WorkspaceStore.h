#pragma once

#include "core/workspace/WorkspaceSnapshot.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// The workspace file: one JSON object, pretty-printed with sorted keys,
// written atomically. Failures of its own are CalculatorError::domain; the
// notebook and program-library checks keep their messages; decoding, encoding
// and file failures keep their own types.
namespace kx57::WorkspaceStore {

constexpr std::size_t maximumBytes = 16'777'216; // file and encoded snapshot
constexpr std::size_t maximumExpressionBytes = 4096;
constexpr std::size_t maximumFunctions = 100;
constexpr std::size_t maximumFunctionExpressionBytes = 4096;
constexpr std::int64_t maximumColorIndex = 99;
constexpr std::size_t maximumHistoryEntries = 10'000;
constexpr std::size_t maximumCells = 1000;
constexpr std::size_t maximumCellTextBytes = 1'000'000;

constexpr std::string_view windowMessage = "Workspace graph bounds must be finite and increasing.";
constexpr std::string_view variablesMessage = "Workspace variables must be finite numbers.";
constexpr std::string_view fieldMessage = "Workspace contains an oversized or invalid field.";
constexpr std::string_view duplicateMessage = "Workspace contains duplicate entry identifiers.";
constexpr std::string_view sizeMessage = "Workspace exceeds the 16 MB limit.";

// Throws the first broken rule's error: notebook, program library, window,
// variables, sizes, then duplicate ids.
void validate(const WorkspaceSnapshot& snapshot);

// Compact JSON with sorted keys: a pure function of the snapshot's value, so
// equal bytes mean nothing changed (the autosave compares them).
std::string compactEncoding(const WorkspaceSnapshot& snapshot);
// The file form: the same, pretty-printed.
std::string fileEncoding(const WorkspaceSnapshot& snapshot);
// Reads and validates a file's bytes.
WorkspaceSnapshot decode(std::string_view bytes);

// Validates and gives the file's bytes; throws the size message past the limit.
std::string encode(const WorkspaceSnapshot& snapshot);
// Creates the folder when missing and replaces the file with `bytes`
// atomically; a failure leaves any previous file untouched.
void write(std::string_view bytes, const std::filesystem::path& path);
// Both.
void save(const WorkspaceSnapshot& snapshot, const std::filesystem::path& path);
WorkspaceSnapshot load(const std::filesystem::path& path);

} // namespace kx57::WorkspaceStore
