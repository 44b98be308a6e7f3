#pragma once

#include <cstddef>

namespace kx57::Memory {

// Asks the system for all pages of a fresh buffer that is about to be filled
// whole, in one request rather than one page fault each (thousands for a
// workspace file). Only a hint: small buffers and systems without it are
// left as they are.
void prefault(void* data, std::size_t size);

} // namespace kx57::Memory
