#pragma once

#include <cstdlib>

namespace kx57::fuzz {

// A broken invariant: the fuzzer records the input that led here.
inline void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace kx57::fuzz
