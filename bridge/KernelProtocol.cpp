/*
 * Translates between the session's values and the JSON lines exchanged with the kernel.
 * requestLine() builds the outgoing line, and decodeReply() turns an incoming one into a
 * PythonResult through decode(), which does the checking. Neither keeps any state, and a reply is
 * accepted whole or rejected with an exception.
 */
#include "bridge/KernelProtocol.h"

#include "base/Base64.h"
#include "base/Json.h"
#include "bridge/PythonSessionError.h"

#include <cmath>

namespace kx57::KernelProtocol {

// JSON escapes line feeds inside strings, so source code of many lines still travels as one line
// and the only real line feed is the one appended at the end.
std::string requestLine(std::string_view code, const std::map<std::string, double>& variables)
{
    Json::Value variablesObject = Json::Value::object();
    for (const auto& [name, value] : variables)
        variablesObject[name] = value;
    Json::Value request = Json::Value::object();
    request["code"] = std::string(code);
    request["variables"] = std::move(variablesObject);
    std::string line = Json::dumpCompact(request);
    line.push_back('\n');
    return line;
}

namespace {

// Throws various exception types on a bad reply; decodeReply() reduces them to one. The Path
// values name the member being read.
PythonResult decode(std::string_view line)
{
    using namespace Json;
    const Value reply = parse(line);
    const Path root;
    expectObject(reply, root);

    PythonResult result;
    result.output = readString(required(reply, "output", root), root / "output");
    // The member may be absent, in which case result.error stays unset.
    if (const Value* error = optional(reply, "error"))
        result.error = readString(*error, root / "error");

    const Path variablesPath = root / "variables";
    const Value& variables = required(reply, "variables", root);
    expectArray(variables, variablesPath);
    result.variables.reserve(variables.size());
    for (std::size_t i = 0; i < variables.size(); ++i) {
        const Path at = variablesPath[i];
        const Value& row = variables[i];
        expectObject(row, at);
        result.variables.push_back({readString(required(row, "name", at), at / "name"),
                                    readString(required(row, "type", at), at / "type"),
                                    readString(required(row, "value", at), at / "value")});
    }

    const Path scalarsPath = root / "scalars";
    const Value& scalars = required(reply, "scalars", root);
    expectObject(scalars, scalarsPath);
    for (const auto& [name, value] : scalars.items()) {
        const double number = readDouble(value, scalarsPath / name);
        // Upholds the rule in PythonResult that every scalar is finite.
        if (!std::isfinite(number))
            throw PythonSessionError::malformedResponse();
        result.scalars.emplace(name, number);
    }

    const Path plotsPath = root / "plots";
    const Value& plots = required(reply, "plots", root);
    expectArray(plots, plotsPath);

    // Read before the images, so a reply with a bad duration is refused before any image is
    // decoded.
    result.duration = readDouble(required(reply, "duration", root), root / "duration");
    if (!std::isfinite(result.duration))
        throw PythonSessionError::malformedResponse();

    result.plots.reserve(plots.size());
    for (std::size_t i = 0; i < plots.size(); ++i) {
        if (!plots[i].is_string())
            readString(plots[i], plotsPath[i]); // throws the type mismatch
        // A reference rather than a copy, as an image's text can run to millions of characters.
        const std::string& text = plots[i].get_ref<const std::string&>();
        // The size is known from the length alone; an oversized image is
        // refused before it is decoded.
        if (text.size() / 4 * 3 > maximumPlotBytes + 2)
            throw PythonSessionError::malformedResponse();
        std::optional<Bytes> image = Base64::decode(text);
        // The length estimate counts padding as data, hence its slack of 2. An image of exactly
        // 2,000,000 bytes has 2,666,668 characters and is estimated at 2,000,001, which passes; an
        // unpadded text of that length really holds 2,000,001 bytes and is refused here.
        if (!image || image->size() > maximumPlotBytes)
            throw PythonSessionError::malformedResponse();
        result.plots.push_back(std::move(*image));
    }
    return result;
}

} // namespace

PythonResult decodeReply(std::string_view line)
{
    try {
        return decode(line);
    } catch (const PythonSessionError&) {
        // Session errors raised by decode() pass through unchanged.
        throw;
    } catch (const std::exception&) {
        // Json::DecodeError and anything the JSON library itself raises.
        throw PythonSessionError::malformedResponse();
    }
}

} // namespace kx57::KernelProtocol
