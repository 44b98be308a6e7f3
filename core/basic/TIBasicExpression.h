#pragma once

#include "core/basic/BasicValue.h"
#include "core/engine/AngleMode.h"
#include "core/engine/VariableTable.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kx57 {

class BasicScanner;

// String variables Str0 ... Str9 by name.
using StringVariables = std::map<std::string, std::string>;

// Evaluates one TI-BASIC expression: strings, comparisons and logic here,
// everything numeric by the calculator's engine after every value has been
// written into its text as a number. Lives for one evaluation; the tables are
// only read and must outlive it.
class TIBasicExpression {
public:
    static constexpr std::size_t maximumTextBytes = 4096;
    static constexpr std::int64_t maximumDepth = 64;

    TIBasicExpression(const VariableTable& variables, const StringVariables& strings, AngleMode angleMode,
                      std::int64_t lastKey)
        : variables(variables), strings(strings), angleMode(angleMode), lastKey(lastKey)
    {
    }

    const VariableTable& variables;
    const StringVariables& strings;
    AngleMode angleMode;
    // The pending key code, 0 for none; reading getKey takes it.
    std::int64_t lastKey;
    // Set when the text read getKey.
    bool keyRead = false;
    // Set when getKey was read with no key pending.
    bool yieldForKey = false;
    // Nested evaluateValue calls now running.
    std::int64_t depth = 0;

    // evaluateValue, then a number that is not finite fails with overflow.
    BasicValue evaluate(std::string_view text);
    BasicValue evaluateValue(std::string_view text);
    // The engine text of numeric TI-BASIC text: every value written out as a
    // number in parentheses.
    std::string numericSource(std::string_view text);

    struct OperatorSplit {
        std::string left;
        std::string op;
        std::string right;
    };

    // The operator groups, loosest first.
    static const std::vector<std::string_view>& logicOrOperators();
    static const std::vector<std::string_view>& logicAndOperators();
    static const std::vector<std::string_view>& comparisonOperators();

    static bool isEnclosed(std::string_view text);
    // The rightmost top-level operator of the list.
    static std::optional<OperatorSplit> lastOperator(std::string_view text,
                                                     std::span<const std::string_view> operators);
    // The pieces between the top-level binary "+" signs.
    static std::vector<std::string> splitAddition(std::string_view text);
    // Rounded to 14 significant digits, so that 0.1+0.2 equals 0.3.
    static double comparisonValue(double value);
    // The shortest text that reads back as the same float, with a fraction
    // or an exponent ("3.0", "-0.25", "1e+21").
    static std::string numberText(double value);

private:
    BasicValue binary(const OperatorSplit& split);
    std::optional<BasicValue> functionForm(const BasicScanner& chars);
    BasicValue rounding(std::string_view name, std::string_view inner);
    BasicValue substring(std::string_view inner);
    BasicValue concatenation(const std::vector<std::string>& pieces);
};

} // namespace kx57
