#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

// The report all three built-in smoke tests print: the checks as one
// pretty-printed JSON object with sorted names, then either the title line
// ("<title><count> passed") or, when a check failed, the test's diagnostic.
namespace kx57::SmokeReport {

using Results = std::map<std::string, bool>;

bool passed(const Results& results);

// The whole text the report writes to standard output.
std::string text(const Results& results, std::string_view title, const std::optional<std::string>& diagnostic);

// Writes the report to standard output. When a check failed the process ends
// here with status 1; otherwise it returns.
void finish(const Results& results, std::string_view title, const std::optional<std::string>& diagnostic);

} // namespace kx57::SmokeReport
