/*
 * Turns a map of named checks into printed text and a process status: finish has text build the
 * report, writes it, and exits when passed finds a false entry.
 */
#include "app/shell/SmokeReport.h"

#include "base/Json.h"

#include <cstdio>
#include <cstdlib>

namespace kx57::SmokeReport {

// An empty map passes, since it holds no false entry.
bool passed(const Results& results)
{
    for (const auto& [name, value] : results)
        if (!value)
            return false;
    return true;
}

std::string text(const Results& results, std::string_view title, const std::optional<std::string>& diagnostic)
{
    Json::Value object = Json::Value::object();
    for (const auto& [name, value] : results)
        object[name] = value;
    std::string out = Json::dumpPretty(object);
    out += '\n';
    // A failed run without a diagnostic adds nothing after the JSON.
    if (passed(results)) {
        out += title;
        out += std::to_string(results.size());
        out += " passed\n";
    } else if (diagnostic) {
        out += *diagnostic;
        out += '\n';
    }
    return out;
}

void finish(const Results& results, std::string_view title, const std::optional<std::string>& diagnostic)
{
    const std::string report = text(results, title, diagnostic);
    std::fwrite(report.data(), 1, report.size(), stdout);
    std::fflush(stdout);
    if (!passed(results))
        std::exit(1);
}

} // namespace kx57::SmokeReport
