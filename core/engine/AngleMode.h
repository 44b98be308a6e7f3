#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace kx57 {

enum class AngleMode { radians, degrees };

inline constexpr std::array allAngleModes{AngleMode::radians, AngleMode::degrees};

// The stored text: "radians" or "degrees".
constexpr std::string_view rawValue(AngleMode mode) { return mode == AngleMode::degrees ? "degrees" : "radians"; }

// Exactly the two stored texts, case-sensitive.
constexpr std::optional<AngleMode> parseAngleMode(std::string_view text)
{
    if (text == "radians")
        return AngleMode::radians;
    if (text == "degrees")
        return AngleMode::degrees;
    return std::nullopt;
}

} // namespace kx57
