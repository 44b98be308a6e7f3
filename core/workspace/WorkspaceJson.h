#pragma once

#include "base/Json.h"
#include "base/JsonText.h"
#include "core/basic/TIBasicProgram.h"
#include "core/engine/GraphWindow.h"
#include "core/workspace/GraphFunction.h"
#include "core/workspace/HistoryEntry.h"
#include "core/workspace/NotebookCell.h"
#include "core/workspace/WorkspaceSnapshot.h"

#include <vector>

// The JSON form of the workspace records. Writers emit every member (absent
// optionals omitted) and throw Json::EncodeError on a non-finite number; the
// path names the offending value. Readers take members in field order, stop
// at the first failure and throw Json::DecodeError saying what and where, for
// example "cells[3].id: expected a UUID string". Unknown members are ignored.
namespace kx57::WorkspaceJson {

Json::Value toJson(const GraphWindow& window, const Json::Path& path = {});
Json::Value toJson(const GraphFunction& function, const Json::Path& path = {});
Json::Value toJson(const HistoryEntry& entry, const Json::Path& path = {});
Json::Value toJson(const NotebookCell& cell, const Json::Path& path = {});
Json::Value toJson(const TIBasicProgram& program, const Json::Path& path = {});
Json::Value toJson(const std::vector<NotebookCell>& cells, const Json::Path& path = {});
Json::Value toJson(const WorkspaceSnapshot& snapshot, const Json::Path& path = {});

// Reads a record from a value of a document read in place.
template <class T>
T read(Json::Node value, const Json::Path& path = {});

template <> GraphWindow read<GraphWindow>(Json::Node value, const Json::Path& path);
template <> GraphFunction read<GraphFunction>(Json::Node value, const Json::Path& path);
template <> HistoryEntry read<HistoryEntry>(Json::Node value, const Json::Path& path);
template <> NotebookCell read<NotebookCell>(Json::Node value, const Json::Path& path);
template <> TIBasicProgram read<TIBasicProgram>(Json::Node value, const Json::Path& path);
template <> std::vector<NotebookCell> read<std::vector<NotebookCell>>(Json::Node value, const Json::Path& path);
template <> WorkspaceSnapshot read<WorkspaceSnapshot>(Json::Node value, const Json::Path& path);

// The same from a tree, as it would read once written out.
template <class T>
T fromJson(const Json::Value& value, const Json::Path& path = {})
{
    const auto document = Json::Document::ofTree(value);
    return read<T>(document.root(), path);
}

} // namespace kx57::WorkspaceJson
