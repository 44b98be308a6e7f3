#pragma once

#include "base/Json.h"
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

template <class T>
T fromJson(const Json::Value& value, const Json::Path& path = {});

template <> GraphWindow fromJson<GraphWindow>(const Json::Value& value, const Json::Path& path);
template <> GraphFunction fromJson<GraphFunction>(const Json::Value& value, const Json::Path& path);
template <> HistoryEntry fromJson<HistoryEntry>(const Json::Value& value, const Json::Path& path);
template <> NotebookCell fromJson<NotebookCell>(const Json::Value& value, const Json::Path& path);
template <> TIBasicProgram fromJson<TIBasicProgram>(const Json::Value& value, const Json::Path& path);
template <> std::vector<NotebookCell> fromJson<std::vector<NotebookCell>>(const Json::Value& value, const Json::Path& path);
template <> WorkspaceSnapshot fromJson<WorkspaceSnapshot>(const Json::Value& value, const Json::Path& path);

} // namespace kx57::WorkspaceJson
