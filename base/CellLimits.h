#pragma once

#include <cstddef>

// What one notebook cell holds at most. The notebook store refuses more, the
// Python bridge refuses a larger source or image, and kernel.py cuts what a
// cell prints and draws to fit; tests/bridge/KernelLimitsTest.cpp fails when
// the script's own copies differ from these.
namespace kx57::CellLimits {

inline constexpr std::size_t sourceBytes = 256'000; // UTF-8 bytes of the code
inline constexpr std::size_t outputBytes = 1'000'000; // UTF-8 bytes of the output, error text included
inline constexpr std::size_t plots = 4;
inline constexpr std::size_t plotBytes = 2'000'000; // raw bytes of one image, before Base64

} // namespace kx57::CellLimits
