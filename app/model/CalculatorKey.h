#pragma once

#include <optional>
#include <string>

namespace kx57 {

// One key of the keypad. The title is the key's identity and what the model's
// key handling compares against.
struct CalculatorKey {
    std::string title;
    std::string second;                   // 2nd-layer label, shown only; "" for none
    std::string alpha;                    // ALPHA-layer text; "SPACE" stands for one blank
    std::optional<std::string> input;     // inserted by a plain press
    std::optional<std::string> alternate; // inserted with 2nd armed
    std::string shortcut;                 // keyboard hint, unique and non-empty

    const std::string& id() const { return title; }
};

} // namespace kx57
