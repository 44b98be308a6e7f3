/*
 * Lets the engine tests treat a value and an error alike. Text is evaluated into an Outcome
 * holding one or the other, which is then compared exactly with an expected Outcome, and both are
 * printed when they differ.
 */
#pragma once

#include "core/engine/CalculatorError.h"
#include "core/engine/ExpressionEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <variant>

namespace kx57::test {

// A value or the error of one evaluation, for tables of cases.
using Outcome = std::variant<double, CalculatorError>;

// A fresh engine is used per call. Exceptions other than CalculatorError pass through and fail the
// calling test.
inline Outcome evaluateText(const std::string& text, const VariableTable& variables = {},
                            AngleMode angleMode = AngleMode::radians)
{
    try {
        return ExpressionEngine{}.evaluate(text, variables, angleMode);
    } catch (const CalculatorError& error) {
        return error;
    }
}

inline std::string describe(const Outcome& outcome)
{
    if (const double* value = std::get_if<double>(&outcome)) {
        char buffer[40];
        // 17 significant digits tell any two different doubles apart, so a mismatch in the last
        // place shows in the message.
        std::snprintf(buffer, sizeof buffer, "%.17g", *value);
        return buffer;
    }
    return std::get<CalculatorError>(outcome).errorDescription();
}

// Exact comparison: the value bit for bit (so 0 is not -0), or the same error.
inline ::testing::AssertionResult same(const Outcome& actual, const Outcome& expected)
{
    bool equal = false;
    // A value against an error stays unequal. Past this test both sides hold the same alternative,
    // so the std::get calls cannot throw.
    if (actual.index() == expected.index()) {
        if (const double* a = std::get_if<double>(&actual)) {
            const double e = std::get<double>(expected);
            // == takes 0 and -0 as equal, hence the extra sign check. A NaN equals nothing, so it
            // matches no expectation.
            equal = *a == e && std::signbit(*a) == std::signbit(e);
        } else {
            equal = std::get<CalculatorError>(actual) == std::get<CalculatorError>(expected);
        }
    }
    if (equal)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << describe(actual) << ", expected " << describe(expected);
}

inline CalculatorError syntax(const std::string& message) { return CalculatorError::syntax(message); }
inline CalculatorError domain(const std::string& message) { return CalculatorError::domain(message); }

} // namespace kx57::test
