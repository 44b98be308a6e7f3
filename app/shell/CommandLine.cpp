/*
 * Finds switches by comparing whole arguments. Whatever follows the screenshot switch is taken as
 * the path, even another switch; as the last argument it gives no path, and so does not turn
 * persistence off.
 */
#include "app/shell/CommandLine.h"

#include <algorithm>

namespace kx57::CommandLine {

bool has(const std::vector<std::string>& arguments, std::string_view flag)
{
    return std::find(arguments.begin(), arguments.end(), flag) != arguments.end();
}

std::optional<std::string> screenshotPath(const std::vector<std::string>& arguments)
{
    auto found = std::find(arguments.begin(), arguments.end(), screenshot);
    if (found == arguments.end() || std::next(found) == arguments.end())
        return std::nullopt;
    return *std::next(found);
}

bool persists(const std::vector<std::string>& arguments)
{
    return !screenshotPath(arguments) && !has(arguments, scienceSmokeTest) && !has(arguments, basicSmokeTest);
}

} // namespace kx57::CommandLine
