#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kx57 {

// 128-bit identifier, written as upper-case hyphenated text.
class Uuid {
public:
    Uuid() = default; // the nil UUID
    static Uuid random();
    // Accepts the 36-character hyphenated form in either letter case.
    static std::optional<Uuid> parse(std::string_view text);

    std::string string() const; // "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"
    const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }

    friend bool operator==(const Uuid&, const Uuid&) = default;
    // Ordered so that ids can key sorted containers. (No <=>: Qt's moc cannot
    // parse <compare>, and window headers include this one.)
    friend bool operator<(const Uuid& a, const Uuid& b) { return a.bytes_ < b.bytes_; }

private:
    std::array<std::uint8_t, 16> bytes_{};
};

} // namespace kx57

template <>
struct std::hash<kx57::Uuid> {
    std::size_t operator()(const kx57::Uuid& id) const noexcept
    {
        std::size_t h = 1469598103934665603ull;
        for (auto b : id.bytes())
            h = (h ^ b) * 1099511628211ull;
        return h;
    }
};
