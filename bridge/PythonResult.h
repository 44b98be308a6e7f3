#pragma once

#include "base/Bytes.h"
#include "bridge/PythonVariable.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kx57 {

// The outcome of one run that got a valid reply; the code itself may still
// have failed (see `error`).
struct PythonResult {
    std::string output;
    std::optional<std::string> error;
    std::vector<PythonVariable> variables;
    std::map<std::string, double> scalars; // every value finite
    std::vector<Bytes> plots;              // decoded images, each at most 2,000,000 bytes
    double duration = 0;                   // seconds, finite

    friend bool operator==(const PythonResult&, const PythonResult&) = default;
};

} // namespace kx57
