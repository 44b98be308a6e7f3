#pragma once

#include "base/Error.h"

#include <string>

namespace kx57 {

// Every failure of the calculator core; what() is the text shown to the user.
class CalculatorError : public Error {
public:
    enum class Kind { syntax, undefinedVariable, domain, divisionByZero, overflow, tooComplex };

    static CalculatorError syntax(std::string message);
    static CalculatorError undefinedVariable(std::string name);
    static CalculatorError domain(std::string message);
    static CalculatorError divisionByZero();
    static CalculatorError overflow();
    static CalculatorError tooComplex();

    Kind kind() const { return kind_; }
    // The message of syntax and domain, the name of undefinedVariable; empty otherwise.
    const std::string& payload() const { return payload_; }

    friend bool operator==(const CalculatorError& a, const CalculatorError& b)
    {
        return a.kind_ == b.kind_ && a.payload_ == b.payload_;
    }

private:
    CalculatorError(Kind kind, std::string payload, std::string text);

    Kind kind_;
    std::string payload_;
};

} // namespace kx57
