#pragma once

#include "base/Error.h"

#include <cstdint>
#include <string>

namespace kx57 {

// A compile or run failure of a program; shown as "QUAD, line 4: ERR:DIVIDE BY 0".
class TIBasicError : public Error {
public:
    TIBasicError(std::string program, std::int64_t line, std::string message);

    const std::string& program() const { return program_; }
    std::int64_t line() const { return line_; }
    const std::string& message() const { return message_; }

    friend bool operator==(const TIBasicError& a, const TIBasicError& b)
    {
        return a.program_ == b.program_ && a.line_ == b.line_ && a.message_ == b.message_;
    }

private:
    std::string program_;
    std::int64_t line_;
    std::string message_;
};

} // namespace kx57
