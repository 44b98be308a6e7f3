#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The switches the process reads. Each is matched exactly, as a whole argument,
// anywhere on the command line (the program path in first position included).
namespace kx57::CommandLine {

constexpr std::string_view smokeTest = "--smoke-test";
constexpr std::string_view basicSmokeTest = "--basic-smoke-test";
constexpr std::string_view scienceSmokeTest = "--science-smoke-test";
constexpr std::string_view screenshot = "--screenshot";
constexpr std::string_view shortcuts = "--shortcuts";
constexpr std::string_view graph = "--graph";
constexpr std::string_view basic = "--basic";

bool has(const std::vector<std::string>& arguments, std::string_view flag);

// The argument right after the first "--screenshot"; none when the switch is
// absent or is the last argument.
std::optional<std::string> screenshotPath(const std::vector<std::string>& arguments);

// The workspace is read and written only in a plain start: not for a
// screenshot and not for the integration smoke tests.
bool persists(const std::vector<std::string>& arguments);

} // namespace kx57::CommandLine
