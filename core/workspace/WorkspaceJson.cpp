/*
 * Converts the workspace types to and from Json::Value trees, with one toJson overload and one
 * fromJson specialization per type. Larger types are built from smaller ones: a snapshot calls
 * down to its window, functions, history, cells and programs, and the array helpers apply the
 * element conversion in order. A Path is extended by key or index on the way down, so a failure
 * can name the place. Keys are spelled separately in the writer and the reader, so a change to one
 * needs the same change in the other. Notebook limits are not checked here; NotebookStore
 * validates after decoding.
 */
#include "core/workspace/WorkspaceJson.h"

namespace kx57::WorkspaceJson {

using Json::Path;
using Json::Value;

namespace {

template <class T>
Value arrayToJson(const std::vector<T>& items, const Path& path)
{
    // Made an array explicitly, since a default Value is null and an empty list has to be written
    // as [].
    Value array = Value::array();
    auto& elements = array.get_ref<Value::array_t&>();
    elements.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        elements.push_back(toJson(items[i], path[i]));
    return array;
}

template <class T>
std::vector<T> arrayFromJson(const Value& value, const Path& path)
{
    // Checked before size() is used, because size() also answers for objects and scalars, which
    // cannot be read by index.
    Json::expectArray(value, path);
    std::vector<T> items;
    items.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i)
        items.push_back(fromJson<T>(value[i], path[i]));
    return items;
}

} // namespace

Value toJson(const GraphWindow& window, const Path& path)
{
    Value object = Value::object();
    object["xMin"] = Json::writeDouble(window.xMin, path / "xMin");
    object["xMax"] = Json::writeDouble(window.xMax, path / "xMax");
    object["yMin"] = Json::writeDouble(window.yMin, path / "yMin");
    object["yMax"] = Json::writeDouble(window.yMax, path / "yMax");
    return object;
}

// The path goes unused here: only the double and date writers take one.
Value toJson(const GraphFunction& function, const Path&)
{
    Value object = Value::object();
    object["id"] = Json::writeUuid(function.id);
    object["expression"] = function.expression;
    object["enabled"] = function.enabled;
    object["colorIndex"] = function.colorIndex;
    return object;
}

Value toJson(const HistoryEntry& entry, const Path& path)
{
    Value object = Value::object();
    object["id"] = Json::writeUuid(entry.id);
    object["expression"] = entry.expression;
    object["result"] = entry.result;
    object["date"] = Json::writeDate(entry.date, path / "date");
    return object;
}

// `plots` is written even when empty, as [], while a missing duration leaves its key out instead
// of writing null, so it reads back as no duration.
Value toJson(const NotebookCell& cell, const Path& path)
{
    Value object = Value::object();
    object["id"] = Json::writeUuid(cell.id);
    object["source"] = cell.source;
    object["output"] = cell.output;
    Value plots = Value::array();
    for (const auto& plot : cell.plots)
        plots.push_back(Json::writeBase64(plot));
    object["plots"] = std::move(plots);
    if (cell.duration)
        object["duration"] = Json::writeDouble(*cell.duration, path / "duration");
    return object;
}

Value toJson(const TIBasicProgram& program, const Path&)
{
    Value object = Value::object();
    object["id"] = Json::writeUuid(program.id);
    object["name"] = program.name;
    object["source"] = program.source;
    return object;
}

Value toJson(const std::vector<NotebookCell>& cells, const Path& path) { return arrayToJson(cells, path); }

Value toJson(const WorkspaceSnapshot& snapshot, const Path& path)
{
    Value object = Value::object();
    object["expression"] = snapshot.expression;
    object["angleMode"] = std::string(rawValue(snapshot.angleMode));
    // An explicit object, so that an empty table becomes {}, which passes the object check on
    // reading; a null would not be an object.
    Value variables = Value::object();
    for (const auto& [name, value] : snapshot.variables)
        variables[name] = Json::writeDouble(value, path / "variables" / name);
    object["variables"] = std::move(variables);
    object["functions"] = arrayToJson(snapshot.functions, path / "functions");
    object["window"] = toJson(snapshot.window, path / "window");
    object["history"] = arrayToJson(snapshot.history, path / "history");
    object["cells"] = arrayToJson(snapshot.cells, path / "cells");
    // No program list leaves the key out, while an empty list is written as [], so the two stay
    // distinct when read back.
    if (snapshot.programs)
        object["programs"] = arrayToJson(*snapshot.programs, path / "programs");
    return object;
}

template <>
GraphWindow fromJson<GraphWindow>(const Value& value, const Path& path)
{
    GraphWindow window;
    window.xMin = Json::readDouble(Json::required(value, "xMin", path), path / "xMin");
    window.xMax = Json::readDouble(Json::required(value, "xMax", path), path / "xMax");
    window.yMin = Json::readDouble(Json::required(value, "yMin", path), path / "yMin");
    window.yMax = Json::readDouble(Json::required(value, "yMax", path), path / "yMax");
    return window;
}

template <>
GraphFunction fromJson<GraphFunction>(const Value& value, const Path& path)
{
    GraphFunction function;
    function.id = Json::readUuid(Json::required(value, "id", path), path / "id");
    function.expression = Json::readString(Json::required(value, "expression", path), path / "expression");
    function.enabled = Json::readBool(Json::required(value, "enabled", path), path / "enabled");
    function.colorIndex = Json::readInt64(Json::required(value, "colorIndex", path), path / "colorIndex");
    return function;
}

template <>
HistoryEntry fromJson<HistoryEntry>(const Value& value, const Path& path)
{
    // HistoryEntry has no default constructor, so the fields are read into locals first. The
    // four-argument constructor keeps the stored id and date; the two-argument one would give the
    // line a new id and the current time.
    auto id = Json::readUuid(Json::required(value, "id", path), path / "id");
    auto expression = Json::readString(Json::required(value, "expression", path), path / "expression");
    auto result = Json::readString(Json::required(value, "result", path), path / "result");
    auto date = Json::readDate(Json::required(value, "date", path), path / "date");
    return HistoryEntry(id, std::move(expression), std::move(result), date);
}

template <>
NotebookCell fromJson<NotebookCell>(const Value& value, const Path& path)
{
    NotebookCell cell;
    cell.id = Json::readUuid(Json::required(value, "id", path), path / "id");
    cell.source = Json::readString(Json::required(value, "source", path), path / "source");
    cell.output = Json::readString(Json::required(value, "output", path), path / "output");
    // Without this key the cell keeps its empty plot list, so id, source and output are enough to
    // read a cell.
    if (const Value* plots = Json::optional(value, "plots")) {
        const Path plotsPath = path / "plots";
        Json::expectArray(*plots, plotsPath);
        cell.plots.reserve(plots->size());
        for (std::size_t i = 0; i < plots->size(); ++i)
            cell.plots.push_back(Json::readBase64((*plots)[i], plotsPath[i]));
    }
    if (const Value* duration = Json::optional(value, "duration"))
        cell.duration = Json::readDouble(*duration, path / "duration");
    return cell;
}

template <>
TIBasicProgram fromJson<TIBasicProgram>(const Value& value, const Path& path)
{
    TIBasicProgram program;
    program.id = Json::readUuid(Json::required(value, "id", path), path / "id");
    program.name = Json::readString(Json::required(value, "name", path), path / "name");
    program.source = Json::readString(Json::required(value, "source", path), path / "source");
    return program;
}

// Lets callers such as NotebookStore read a whole notebook through the public template, since
// arrayFromJson is local to this file.
template <>
std::vector<NotebookCell> fromJson<std::vector<NotebookCell>>(const Value& value, const Path& path)
{
    return arrayFromJson<NotebookCell>(value, path);
}

// Members are read in a fixed order, so when several are wrong the first one in this order is
// reported. The snapshot is returned only after every member has been read, so a caller never sees
// a half-filled one.
template <>
WorkspaceSnapshot fromJson<WorkspaceSnapshot>(const Value& value, const Path& path)
{
    Json::expectObject(value, path);
    WorkspaceSnapshot snapshot;
    snapshot.expression = Json::readString(Json::required(value, "expression", path), path / "expression");

    const Path modePath = path / "angleMode";
    const auto mode = parseAngleMode(Json::readString(Json::required(value, "angleMode", path), modePath));
    // The dereference below relies on fail not returning, since `mode` is empty here.
    if (!mode)
        modePath.fail("expected \"radians\" or \"degrees\"");
    snapshot.angleMode = *mode;

    const Path variablesPath = path / "variables";
    const Value& variables = Json::required(value, "variables", path);
    Json::expectObject(variables, variablesPath);
    // The name is added to the path, so a bad number is reported under its own variable.
    for (const auto& [name, number] : variables.items())
        snapshot.variables.emplace(name, Json::readDouble(number, variablesPath / name));

    snapshot.functions = arrayFromJson<GraphFunction>(Json::required(value, "functions", path), path / "functions");
    snapshot.window = fromJson<GraphWindow>(Json::required(value, "window", path), path / "window");
    snapshot.history = arrayFromJson<HistoryEntry>(Json::required(value, "history", path), path / "history");
    snapshot.cells = arrayFromJson<NotebookCell>(Json::required(value, "cells", path), path / "cells");
    // Optional, so a document without programs still loads and leaves snapshot.programs unset.
    if (const Value* programs = Json::optional(value, "programs"))
        snapshot.programs = arrayFromJson<TIBasicProgram>(*programs, path / "programs");
    return snapshot;
}

} // namespace kx57::WorkspaceJson
