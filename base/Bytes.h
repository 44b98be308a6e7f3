#pragma once

#include <cstdint>
#include <vector>

namespace kx57 {

using Bytes = std::vector<std::uint8_t>;

} // namespace kx57
