#pragma once

#include "tests/app/model/ModelTestSupport.h"

#include <string>

namespace kx57::testing {

// "v1 = 1" to "vN = N", one a line.
inline std::string numberedLines(int count)
{
    std::string source;
    for (int i = 1; i <= count; ++i)
        source += (i > 1 ? "\n" : "") + std::string("v") + std::to_string(i) + " = " + std::to_string(i);
    return source;
}

} // namespace kx57::testing
