#pragma once

#include <array>
#include <string_view>

namespace kx57 {

// A way of the direction pad and the keyboard's arrow keys.
enum class Direction { up, down, left, right };

inline constexpr std::array allDirections{Direction::up, Direction::down, Direction::left, Direction::right};

constexpr std::string_view rawValue(Direction direction)
{
    switch (direction) {
    case Direction::up: return "up";
    case Direction::down: return "down";
    case Direction::left: return "left";
    case Direction::right: return "right";
    }
    return {};
}

} // namespace kx57
