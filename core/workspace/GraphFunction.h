#pragma once

#include "base/Uuid.h"

#include <cstdint>
#include <string>

namespace kx57 {

// One Y= function; identified by id.
struct GraphFunction {
    Uuid id;
    std::string expression; // a function of X as typed
    bool enabled = false;
    std::int64_t colorIndex = 0; // into the plot palette

    friend bool operator==(const GraphFunction&, const GraphFunction&) = default;
};

} // namespace kx57
