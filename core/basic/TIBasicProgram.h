#pragma once

#include "base/Uuid.h"

#include <string>

namespace kx57 {

// One program of the library. Its rules (name form, source size) are checked
// by TIBasicStore, not here.
struct TIBasicProgram {
    Uuid id;
    std::string name;
    std::string source;

    friend bool operator==(const TIBasicProgram&, const TIBasicProgram&) = default;
};

} // namespace kx57
