#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace kx57::BoundedFile {

// Reads a document file of at most `limit` bytes. A file whose size is over
// the limit is refused before reading, and so is anything that is not a
// regular file (a FIFO or device reports no useful size and may never end):
// both throw CalculatorError::domain(sizeMessage), as does a file that grew
// past the limit while being read. A missing or unreadable file throws
// FileError.
std::string read(const std::filesystem::path& path, std::size_t limit, std::string_view sizeMessage);

} // namespace kx57::BoundedFile
