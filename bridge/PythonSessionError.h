#pragma once

#include "base/Error.h"

#include <string>

namespace kx57 {

// Every way a Python run can fail, each with one fixed text for the user.
class PythonSessionError : public Error {
public:
    enum class Kind {
        unavailable,
        resourceMissing,
        invalidInput,
        timedOut,
        interrupted,
        exited,
        malformedResponse,
        busy,
    };

    static PythonSessionError unavailable(const std::string& interpreterPath);
    static PythonSessionError resourceMissing();
    static PythonSessionError invalidInput();
    static PythonSessionError timedOut();
    static PythonSessionError interrupted();
    static PythonSessionError exited();
    static PythonSessionError malformedResponse();
    static PythonSessionError busy();

    Kind kind() const { return kind_; }
    // The interpreter path of `unavailable`; empty for the other kinds.
    const std::string& interpreterPath() const { return path_; }

    friend bool operator==(const PythonSessionError& a, const PythonSessionError& b)
    {
        return a.kind_ == b.kind_ && a.path_ == b.path_;
    }

private:
    PythonSessionError(Kind kind, std::string text, std::string path = {});

    Kind kind_;
    std::string path_;
};

} // namespace kx57
