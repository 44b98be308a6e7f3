#pragma once

#include <cstdint>
#include <initializer_list>

namespace kx57 {

// The parts of the model a change is published under. The calculator holds the
// entry line, answer, variables and history and the key road's fields (page,
// 2nd, ALPHA, shortcut badges, power); the window holds the studio's tab and
// visibility, the notice, the data lists and the time of the last save.
enum class Part : std::uint8_t { calculator, graph, notebook, library, runner, window };

// The parts one operation changed: what changed() tells the views, so that a
// view returns at once for parts it does not show.
class ChangeSet {
public:
    constexpr ChangeSet() = default;
    constexpr ChangeSet(std::initializer_list<Part> parts)
    {
        for (Part part : parts)
            bits_ |= bit(part);
    }
    static constexpr ChangeSet all() { return fromBits(bit(Part::window) * 2 - 1); }

    constexpr bool has(Part part) const { return (bits_ & bit(part)) != 0; }
    // True when any of `parts` changed.
    constexpr bool hasAny(ChangeSet parts) const { return (bits_ & parts.bits_) != 0; }
    constexpr bool empty() const { return bits_ == 0; }

    constexpr ChangeSet& operator|=(ChangeSet other)
    {
        bits_ |= other.bits_;
        return *this;
    }
    friend constexpr ChangeSet operator|(ChangeSet a, ChangeSet b) { return a |= b; }
    friend constexpr bool operator==(ChangeSet, ChangeSet) = default;

private:
    static constexpr std::uint8_t bit(Part part) { return std::uint8_t(1u << static_cast<unsigned>(part)); }
    static constexpr ChangeSet fromBits(unsigned bits)
    {
        ChangeSet set;
        set.bits_ = std::uint8_t(bits);
        return set;
    }
    std::uint8_t bits_ = 0;
};

} // namespace kx57
