#pragma once

#include <string>
#include <string_view>

namespace kx57 {

class TIBasicExpression;

// Numeric TI-BASIC text rewritten for the calculator's engine: every value
// written out as a number in parentheses. It reads the variables and the
// pending key of the evaluation it serves, and evaluates nested values
// (function arguments, groups) through it.
class TIBasicNumericSource {
public:
    explicit TIBasicNumericSource(TIBasicExpression& expression) : expression_(expression) {}

    std::string text(std::string_view text);

private:
    TIBasicExpression& expression_;
};

} // namespace kx57
