#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Small text rules the entry line and a program's input share.
namespace kx57 {

// A whole decimal integer with an optional sign; absent on anything else or on overflow.
std::optional<std::int64_t> wholeInteger(std::string_view text);

// The text without its last user-perceived character.
std::string removeLastCharacter(const std::string& text);

} // namespace kx57
