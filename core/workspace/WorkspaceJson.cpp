/*
 * Turns the workspace records into JSON trees and reads them back from a parsed document. The
 * toJson overloads build the tree member by member, the snapshot's one calling the others directly
 * or through arrayToJson, and the read specializations mirror them through arrayFromJson. Both
 * directions pass down a Path that grows by a member name or an index at each level, so a failure
 * deep inside can name its place. A key has to be spelled alike in the writer, in the reader and
 * in the reader's Members list. Limits and duplicate ids are left to WorkspaceStore::validate.
 */
#include "core/workspace/WorkspaceJson.h"

#include "base/JsonText.h"

namespace kx57::WorkspaceJson {

using Json::Path;
using Json::Value;

namespace {

// The header declares the toJson overloads, so this can stand before their definitions and still
// pick one by element type.
template <class T>
Value arrayToJson(const std::vector<T>& items, const Path& path)
{
    Value array = Value::array();
    // Works on the array's own vector, so that room is reserved once and each element goes
    // straight in.
    auto& elements = array.get_ref<Value::array_t&>();
    elements.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        elements.push_back(toJson(items[i], path[i]));
    return array;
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

// The path goes unused because no writer called here takes one. The parameter stays so that
// arrayToJson can call each overload the same way.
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

Value toJson(const NotebookCell& cell, const Path& path)
{
    Value object = Value::object();
    object["id"] = Json::writeUuid(cell.id);
    object["source"] = cell.source;
    object["output"] = cell.output;
    // Starts as an array rather than a default Value, which is null: a cell without plots is
    // written with an empty list.
    Value plots = Value::array();
    for (const auto& plot : cell.plots)
        plots.push_back(Json::writeBase64(plot));
    object["plots"] = std::move(plots);
    // Tests for presence, not for the number, so a duration of 0 is still written and only an
    // unset one is left out.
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

// Encodes a notebook by itself, in the same shape as the snapshot's "cells" member.
Value toJson(const std::vector<NotebookCell>& cells, const Path& path) { return arrayToJson(cells, path); }

Value toJson(const WorkspaceSnapshot& snapshot, const Path& path)
{
    Value object = Value::object();
    object["expression"] = snapshot.expression;
    // Stored as text that the reader hands to parseAngleMode, so rawValue and that function must
    // agree on the spelling.
    object["angleMode"] = std::string(rawValue(snapshot.angleMode));
    Value variables = Value::object();
    for (const auto& [name, value] : snapshot.variables)
        variables[name] = Json::writeDouble(value, path / "variables" / name);
    object["variables"] = std::move(variables);
    object["functions"] = arrayToJson(snapshot.functions, path / "functions");
    object["window"] = toJson(snapshot.window, path / "window");
    object["history"] = arrayToJson(snapshot.history, path / "history");
    object["cells"] = arrayToJson(snapshot.cells, path / "cells");
    // An absent library leaves the key out while an empty one writes an empty list, and the reader
    // keeps the two apart.
    if (snapshot.programs)
        object["programs"] = arrayToJson(*snapshot.programs, path / "programs");
    return object;
}

namespace {

// Relies on the read specializations declared in the header. The general template has no body, so
// a type without a specialization would fail to link.
template <class T>
std::vector<T> arrayFromJson(Json::Node value, const Path& path)
{
    std::vector<T> items;
    Json::Elements elements(value, path);
    // The number of items already read is also the index of the current one: with two stored, the
    // third element is read under path[2]. Skipping an element would therefore shift the later
    // paths.
    for (Json::Node element; elements.next(element);)
        items.push_back(read<T>(element, path[items.size()]));
    return items;
}

} // namespace

// Takes the four bounds as they come. Whether they form a usable window is asked later, by isValid
// in WorkspaceStore::validate, so a direct caller of read has to check that itself.
template <>
GraphWindow read<GraphWindow>(Json::Node value, const Path& path)
{
    const Json::Members members(value, {"xMin", "xMax", "yMin", "yMax"}, path);
    GraphWindow window;
    window.xMin = Json::readDouble(members.required("xMin"), path / "xMin");
    window.xMax = Json::readDouble(members.required("xMax"), path / "xMax");
    window.yMin = Json::readDouble(members.required("yMin"), path / "yMin");
    window.yMax = Json::readDouble(members.required("yMax"), path / "yMax");
    return window;
}

template <>
GraphFunction read<GraphFunction>(Json::Node value, const Path& path)
{
    const Json::Members members(value, {"id", "expression", "enabled", "colorIndex"}, path);
    GraphFunction function;
    function.id = Json::readUuid(members.required("id"), path / "id");
    function.expression = Json::readString(members.required("expression"), path / "expression");
    function.enabled = Json::readBool(members.required("enabled"), path / "enabled");
    // Accepts a signed 64-bit number here; the store's validSizes narrows it to 0 through 99. An
    // index of 150 reads without complaint and is refused there.
    function.colorIndex = Json::readInt64(members.required("colorIndex"), path / "colorIndex");
    return function;
}

template <>
HistoryEntry read<HistoryEntry>(Json::Node value, const Path& path)
{
    const Json::Members members(value, {"id", "expression", "result", "date"}, path);
    // Read into locals first because the constructor wants all four at once. Calls placed in its
    // argument list could run in any order, and with two bad fields the reported one would then be
    // unpredictable.
    auto id = Json::readUuid(members.required("id"), path / "id");
    auto expression = Json::readString(members.required("expression"), path / "expression");
    auto result = Json::readString(members.required("result"), path / "result");
    auto date = Json::readDate(members.required("date"), path / "date");
    return HistoryEntry(id, std::move(expression), std::move(result), date);
}

template <>
NotebookCell read<NotebookCell>(Json::Node value, const Path& path)
{
    const Json::Members members(value, {"id", "source", "output", "plots", "duration"}, path);
    NotebookCell cell;
    cell.id = Json::readUuid(members.required("id"), path / "id");
    cell.source = Json::readString(members.required("source"), path / "source");
    cell.output = Json::readString(members.required("output"), path / "output");
    // A cell without this key keeps the empty list it was built with, although the writer puts the
    // key in each time.
    if (const auto plots = members.optional("plots")) {
        const Path plotsPath = path / "plots";
        Json::Elements elements(*plots, plotsPath);
        for (Json::Node plot; elements.next(plot);)
            cell.plots.push_back(Json::readBase64(plot, plotsPath[cell.plots.size()]));
    }
    if (const auto duration = members.optional("duration"))
        cell.duration = Json::readDouble(*duration, path / "duration");
    return cell;
}

template <>
TIBasicProgram read<TIBasicProgram>(Json::Node value, const Path& path)
{
    const Json::Members members(value, {"id", "name", "source"}, path);
    TIBasicProgram program;
    program.id = Json::readUuid(members.required("id"), path / "id");
    program.name = Json::readString(members.required("name"), path / "name");
    program.source = Json::readString(members.required("source"), path / "source");
    return program;
}

// The counterpart of the toJson overload for a bare list of cells.
template <>
std::vector<NotebookCell> read<std::vector<NotebookCell>>(Json::Node value, const Path& path)
{
    return arrayFromJson<NotebookCell>(value, path);
}

template <>
WorkspaceSnapshot read<WorkspaceSnapshot>(Json::Node value, const Path& path)
{
    const Json::Members members(value, {"expression", "angleMode", "variables", "functions", "window", "history", "cells", "programs"}, path);
    WorkspaceSnapshot snapshot;
    snapshot.expression = Json::readString(members.required("expression"), path / "expression");

    const Path modePath = path / "angleMode";
    const auto mode = parseAngleMode(Json::readString(members.required("angleMode"), modePath));
    // Must come before the dereference below, since reading an empty optional is undefined.
    if (!mode)
        modePath.fail("expected \"radians\" or \"degrees\"");
    snapshot.angleMode = *mode;

    const Path variablesPath = path / "variables";
    // The hint says that each name belongs at the end, which makes insertion cheap when names
    // arrive sorted, as they do from a file with sorted keys. Another order costs time but gives
    // the same table.
    Json::forEachMember(members.required("variables"), variablesPath, [&](const std::string& name, Json::Node number) {
        snapshot.variables.emplace_hint(snapshot.variables.end(), name, Json::readDouble(number, variablesPath / name));
    });

    snapshot.functions = arrayFromJson<GraphFunction>(members.required("functions"), path / "functions");
    snapshot.window = read<GraphWindow>(members.required("window"), path / "window");
    snapshot.history = arrayFromJson<HistoryEntry>(members.required("history"), path / "history");
    snapshot.cells = arrayFromJson<NotebookCell>(members.required("cells"), path / "cells");
    // Without the key the member stays unset, so a file that carries no library still loads.
    if (const auto programs = members.optional("programs"))
        snapshot.programs = arrayFromJson<TIBasicProgram>(*programs, path / "programs");
    return snapshot;
}

} // namespace kx57::WorkspaceJson
