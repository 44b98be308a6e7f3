/*
 * Builds the calculator's errors, one factory for each kind. The private constructor hands the
 * full display text to Error and keeps the kind and payload beside it. Since equality compares
 * only kind and payload, the fixed prefixes can be reworded here without changing which errors
 * compare equal.
 */
#include "core/engine/CalculatorError.h"

namespace kx57 {

CalculatorError::CalculatorError(Kind kind, std::string payload, std::string text)
    : Error(std::move(text)), kind_(kind), payload_(std::move(payload))
{
}

CalculatorError CalculatorError::syntax(std::string message)
{
    // The text is built first because the next statement moves message away, after which its
    // content can't be relied on.
    std::string text = "ERR:SYNTAX \u2014 " + message;
    return CalculatorError(Kind::syntax, std::move(message), std::move(text));
}

CalculatorError CalculatorError::undefinedVariable(std::string name)
{
    std::string text = "ERR:UNDEFINED \u2014 " + name + " has no value.";
    return CalculatorError(Kind::undefinedVariable, std::move(name), std::move(text));
}

CalculatorError CalculatorError::domain(std::string message)
{
    std::string text = "ERR:DOMAIN \u2014 " + message;
    return CalculatorError(Kind::domain, std::move(message), std::move(text));
}

CalculatorError CalculatorError::divisionByZero() { return CalculatorError(Kind::divisionByZero, {}, "ERR:DIVIDE BY 0"); }

CalculatorError CalculatorError::overflow()
{
    return CalculatorError(Kind::overflow, {}, "ERR:OVERFLOW \u2014 Result is outside the finite real number range.");
}

CalculatorError CalculatorError::tooComplex()
{
    return CalculatorError(Kind::tooComplex, {}, "ERR:LIMIT \u2014 Expression is too long or deeply nested.");
}

} // namespace kx57
