#pragma once

#include "core/basic/TIBasicProgram.h"

#include <cstddef>
#include <filesystem>
#include <string_view>
#include <vector>

namespace kx57::TIBasicStore {

// Largest program source, in UTF-8 bytes.
inline constexpr std::size_t maximumSourceBytes = 65536;
inline constexpr std::size_t maximumPrograms = 100;
inline constexpr std::size_t maximumLibraryBytes = 1048576;

// 1-8 characters of A-Z, 0-9 and θ, the first not a digit.
bool validName(std::string_view name);

// Checks the library rules; throws CalculatorError (domain) on the first
// breach: size and uniqueness first, then each program's name and source in
// list order, then the total source size.
void validate(const std::vector<TIBasicProgram>& programs);

// Reads one source file as a new program named `name` (fresh id). A leading
// byte-order mark is dropped; nothing else is changed. Never reads more than
// maximumSourceBytes + 1 bytes, and refuses anything but a regular file.
// Throws CalculatorError for bad content and FileError for system failures.
TIBasicProgram load(const std::filesystem::path& path, std::string_view name);

// Writes exactly the program's source, atomically, after checking it.
void save(const TIBasicProgram& program, const std::filesystem::path& path);

} // namespace kx57::TIBasicStore
