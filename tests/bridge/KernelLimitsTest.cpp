// kernel.py keeps its own copies of limits that the application checks too:
// this is what holds the two sides together.
#include "base/CellLimits.h"
#include "bridge/KernelConnection.h"
#include "bridge/KernelProtocol.h"
#include "bridge/PythonSession.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>

namespace kx57 {
namespace {

const char* const kernelScript = KX57_SOURCE_DIR "/bridge/kernel.py";

// The script's top-level "NAME = number" lines, the number without its
// digit separators.
std::map<std::string, std::string> kernelNumbers()
{
    std::ifstream in(kernelScript);
    EXPECT_TRUE(in) << "cannot read " << kernelScript;
    const std::regex assignment(R"(([A-Z][A-Z_]*) = ([0-9][0-9_]*(\.[0-9]+)?) *(#.*)?)");
    std::map<std::string, std::string> numbers;
    for (std::string line; std::getline(in, line);) {
        std::smatch match;
        if (std::regex_match(line, match, assignment)) {
            std::string digits = match[2];
            std::erase(digits, '_');
            numbers[match[1]] = digits;
        }
    }
    return numbers;
}

std::optional<std::string> number(const std::map<std::string, std::string>& numbers, const std::string& name)
{
    const auto found = numbers.find(name);
    if (found == numbers.end()) {
        ADD_FAILURE() << kernelScript << " has no line \"" << name << " = <number>\"";
        return std::nullopt;
    }
    return found->second;
}

TEST(KernelLimitsTest, TheScriptCutsResultsToWhatACellHolds)
{
    static_assert(PythonSession::maximumSourceBytes == CellLimits::sourceBytes);
    static_assert(KernelProtocol::maximumPlotBytes == CellLimits::plotBytes);
    const auto numbers = kernelNumbers();
    const struct {
        const char* name;
        std::size_t value;
    } same[] = {
        {"OUTPUT_LIMIT", CellLimits::outputBytes},
        {"PLOT_LIMIT", CellLimits::plotBytes},
        {"PLOT_COUNT", CellLimits::plots},
    };
    for (const auto& limit : same) {
        if (const auto value = number(numbers, limit.name)) {
            EXPECT_EQ(*value, std::to_string(limit.value)) << limit.name << " in " << kernelScript;
        }
    }
}

TEST(KernelLimitsTest, TheScriptStaysWithinWhatTheBridgeWaitsFor)
{
    const auto numbers = kernelNumbers();
    // A reply the kernel has shrunk to fit is still one the bridge reads.
    if (const auto reply = number(numbers, "REPLY_LIMIT")) {
        EXPECT_LT(std::stoull(*reply), KernelConnection::maximumResponse);
    }
    // The kernel ends what the cells started before the bridge's SIGKILL
    // reaches it after SIGTERM.
    if (const auto grace = number(numbers, "GRACE_SECONDS")) {
        EXPECT_LT(std::stod(*grace) * 1000, KernelConnection::killDelay.count());
    }
}

} // namespace
} // namespace kx57
