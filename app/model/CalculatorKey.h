#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kx57 {

// Which key of the keypad, in the order of Keys::all(): the graph row, the
// editing keys, then the main grid row by row.
enum class KeyId : std::uint8_t {
    yEquals, window, zoom, trace, graph,
    second, mode, del, alpha, variable, stat,
    math, matrix, program, vars, clear,
    inverse, sin, cos, tan, power,
    square, comma, openParenthesis, closeParenthesis, divide,
    log, seven, eight, nine, multiply,
    ln, four, five, six, subtract,
    store, one, two, three, add,
    on, zero, decimalPoint, negate, enter,
};

inline constexpr std::size_t keyCount = static_cast<std::size_t>(KeyId::enter) + 1;

constexpr std::size_t keyIndex(KeyId id) { return static_cast<std::size_t>(id); }

// The number a digit key stands for (a program on the list, a menu choice).
constexpr std::optional<std::int64_t> digit(KeyId id)
{
    switch (id) {
    case KeyId::zero: return 0;
    case KeyId::one: return 1;
    case KeyId::two: return 2;
    case KeyId::three: return 3;
    case KeyId::four: return 4;
    case KeyId::five: return 5;
    case KeyId::six: return 6;
    case KeyId::seven: return 7;
    case KeyId::eight: return 8;
    case KeyId::nine: return 9;
    default: return std::nullopt;
    }
}

// One key of the keypad. The model acts on `keyId`; the title is what the cap
// shows and what a smoke test names a key by.
struct CalculatorKey {
    KeyId keyId;
    std::string title;
    std::string second;                   // 2nd-layer label, shown only; "" for none
    std::string alpha;                    // ALPHA-layer label; "SPACE" stands for one blank
    std::optional<std::string> input;     // inserted by a plain press
    std::optional<std::string> alternate; // inserted with 2nd armed
    std::string shortcut;                 // keyboard hint, unique and non-empty
    std::int64_t getKeyCode = 0;          // what a running program's getKey reads

    const std::string& id() const { return title; }
    // Inserted with ALPHA armed ("SPACE" stands for a blank); empty for none.
    std::string_view alphaText() const { return alpha == "SPACE" ? std::string_view(" ") : std::string_view(alpha); }
};

} // namespace kx57
