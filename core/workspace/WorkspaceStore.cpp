/*
 * Validates, encodes, writes and reads the workspace file. Saving runs encode, which validates,
 * pretty-prints and compares the size with the limit, and then write; loading reads within the
 * same limit, parses and validates. Both routes pass through validate, so a snapshot meets the
 * same rules on its way out and in. The two encoding functions and write check none of these rules
 * themselves.
 */
#include "core/workspace/WorkspaceStore.h"

#include "base/Files.h"
#include "base/JsonText.h"
#include "core/basic/TIBasicStore.h"
#include "core/engine/CalculatorError.h"
#include "core/engine/CalculatorVariables.h"
#include "core/workspace/BoundedFile.h"
#include "core/workspace/JsonWriter.h"
#include "core/workspace/NotebookStore.h"
#include "core/workspace/WorkspaceJson.h"

#include <cmath>
#include <set>
#include <system_error>

namespace kx57::WorkspaceStore {

namespace {

[[noreturn]] void fail(std::string_view message) { throw CalculatorError::domain(std::string(message)); }

bool validVariables(const VariableTable& variables)
{
    // Ans takes a place even when it is not in the table. A table of exactly maximumCount names
    // therefore passes if Ans is one of them and fails if not.
    const std::size_t count = variables.size() + (variables.contains("Ans") ? 0 : 1);
    if (count > CalculatorVariables::maximumCount)
        return false;
    for (const auto& [name, value] : variables)
        if (!CalculatorVariables::validName(name) || !std::isfinite(value))
            return false;
    return true;
}

// Text limits count bytes, not characters: a two-byte UTF-8 letter fits 2048 times into 4096
// bytes. The limits themselves are allowed, so 100 functions pass and 101 fail.
bool validSizes(const WorkspaceSnapshot& snapshot)
{
    if (snapshot.expression.size() > maximumExpressionBytes || snapshot.functions.size() > maximumFunctions)
        return false;
    for (const auto& function : snapshot.functions)
        if (function.expression.size() > maximumFunctionExpressionBytes || function.colorIndex < 0 || function.colorIndex > maximumColorIndex)
            return false;
    if (snapshot.history.size() > maximumHistoryEntries || snapshot.cells.size() > maximumCells)
        return false;
    for (const auto& cell : snapshot.cells)
        if (cell.source.size() > maximumCellTextBytes || cell.output.size() > maximumCellTextBytes)
            return false;
    return true;
}

// Stops at the first id that the set already holds. Ids need to differ only within one list; a
// function and a cell may share one.
template <class T>
bool distinctIds(const std::vector<T>& items)
{
    std::set<Uuid> ids;
    for (const auto& item : items)
        if (!ids.insert(item.id).second)
            return false;
    return true;
}

} // namespace

void validate(const WorkspaceSnapshot& snapshot)
{
    NotebookStore::validate(snapshot.cells);
    // An absent library is checked as an empty one.
    TIBasicStore::validate(snapshot.programs ? *snapshot.programs : std::vector<TIBasicProgram>{});
    if (!snapshot.window.isValid())
        fail(windowMessage);
    if (!validVariables(snapshot.variables))
        fail(variablesMessage);
    if (!validSizes(snapshot))
        fail(fieldMessage);
    if (!distinctIds(snapshot.functions) || !distinctIds(snapshot.cells) || !distinctIds(snapshot.history))
        fail(duplicateMessage);
}

std::string compactEncoding(const WorkspaceSnapshot& snapshot) { return JsonWriter::compact(WorkspaceJson::toJson(snapshot)); }

std::string fileEncoding(const WorkspaceSnapshot& snapshot) { return JsonWriter::pretty(WorkspaceJson::toJson(snapshot)); }

WorkspaceSnapshot decode(std::string_view bytes)
{
    // The nodes being read belong to this document, so it has to outlive the read.
    const Json::Document document(bytes);
    auto snapshot = WorkspaceJson::read<WorkspaceSnapshot>(document.root());
    validate(snapshot);
    return snapshot;
}

std::string encode(const WorkspaceSnapshot& snapshot)
{
    validate(snapshot);
    std::string bytes = fileEncoding(snapshot);
    // Measured on the pretty-printed text, indentation included, because that is what load will
    // have to read back.
    if (bytes.size() > maximumBytes)
        fail(sizeMessage);
    return bytes;
}

void write(std::string_view bytes, const std::filesystem::path& path)
{
    const auto folder = path.parent_path();
    // A bare file name has no parent folder to create.
    if (!folder.empty()) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error)
            throw FileError("Could not create the folder \"" + folder.filename().string() + "\": " + error.message() + ".");
    }
    // The workspace holds private notes: a new file is for its owner only.
    Files::writeAtomically(path, bytes, Files::privateFileMode);
}

// The encoding is complete before write starts, so a refused snapshot touches neither folder nor
// file.
void save(const WorkspaceSnapshot& snapshot, const std::filesystem::path& path) { write(encode(snapshot), path); }

WorkspaceSnapshot load(const std::filesystem::path& path) { return decode(BoundedFile::read(path, maximumBytes, sizeMessage)); }

} // namespace kx57::WorkspaceStore
