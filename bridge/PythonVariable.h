#pragma once

#include <string>

namespace kx57 {

// One row of the kernel's variable list; identified by `name`.
struct PythonVariable {
    std::string name;
    std::string type;
    std::string value;

    const std::string& id() const { return name; }
    friend bool operator==(const PythonVariable&, const PythonVariable&) = default;
};

} // namespace kx57
