// Any text evaluates to a finite number that is not negative zero, or to a
// CalculatorError; the sampler's replay agrees with evaluating the text.
#include "core/engine/CalculatorError.h"
#include "core/engine/ExpressionEngine.h"
#include "core/engine/GraphSampler.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace kx57;

namespace {

bool evaluates(std::string_view text, const VariableTable& table, AngleMode mode, double& value)
{
    try {
        value = ExpressionEngine{}.evaluate(text, table, mode);
    } catch (const CalculatorError&) {
        return false;
    }
    if (!std::isfinite(value) || (value == 0 && std::signbit(value)))
        __builtin_trap();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    VariableTable table{{"A", 2}, {"Ans", -1.5}, {"Y", 1e300}, {"\u03B8", 0.25}};
    const AngleMode mode = size % 2 ? AngleMode::degrees : AngleMode::radians;
    double value = 0;
    evaluates(text, table, mode, value);

    if (size > 512)
        return 0; // sampling long texts adds little but time
    const GraphWindow window{-2, 3, -4, 4};
    for (const GraphSegment& segment : GraphSampler::sample(text, window, table, mode, 6)) {
        for (const GraphPoint& point : segment) {
            table["X"] = point.x;
            table["x"] = point.x;
            double direct = 0;
            if (!evaluates(text, table, mode, direct) || direct != point.y)
                __builtin_trap();
        }
    }
    return 0;
}
