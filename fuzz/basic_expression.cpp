// Evaluates arbitrary text as one TI-BASIC expression: it must give a value
// or fail with a CalculatorError, leave the nesting count where it found it,
// and keep strings within the limit.
#include "core/basic/TIBasicExpression.h"
#include "core/engine/CalculatorError.h"
#include "fuzz/FuzzCheck.h"

#include <cstdint>
#include <string_view>

using namespace kx57;

namespace {

using kx57::fuzz::check;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    static const VariableTable variables{{"A", 2}, {"B", -0.5}, {"Ans", 7}, {"\u03B8", 1e300}};
    static const StringVariables strings{{"Str1", "AB"}, {"Str2", "e\u0301\U0001F469\u200D\U0001F4BB"}};
    TIBasicExpression expression(variables, strings, AngleMode::radians, 105);
    try {
        const BasicValue value = expression.evaluate(text);
        check(!value.isString() || value.text().size() <= TIBasicExpression::maximumTextBytes);
    } catch (const CalculatorError&) {
    }
    check(expression.depth == 0);
    check(expression.lastKey == 0 || !expression.keyRead);
    return 0;
}
