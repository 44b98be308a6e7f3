#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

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

// The fields whose listeners need to know that this very field was stored, not
// only its part: they get a signal of their own beside changed().
enum class Announcement { none, studioVisible, selectedCell };

// What the parts of the model publish through; the model's façade tells the
// views. Announcements inside a batch reach the views as one change, with every
// part they came from, when the outermost batch closes, followed by the own
// signal of each field that has one.
class Publisher {
public:
    // Stores a published field of `part` and announces it: the one way fields change.
    template <typename T, typename V>
    void publish(Part part, T& field, V&& value, Announcement own = Announcement::none)
    {
        field = std::forward<V>(value);
        announce(part, own);
    }
    // Changes a published field in place, then announces it.
    template <typename T, typename F>
    void edit(Part part, T& field, F&& change)
    {
        change(field);
        announce(part, Announcement::none);
    }

    virtual void announce(Part part, Announcement own) = 0;
    // Shows the user a notice (itself a published field).
    virtual void notify(std::string text) = 0;
    virtual void openBatch() = 0;
    virtual void closeBatch() = 0;

protected:
    ~Publisher() = default;
};

// One part's way to publish: what the part changes is announced under its name.
class Outlet {
public:
    Outlet(Publisher& publisher, Part part) : publisher_(publisher), part_(part) {}

    template <typename T, typename V>
    void publish(T& field, V&& value, Announcement own = Announcement::none)
    {
        publisher_.publish(part_, field, std::forward<V>(value), own);
    }
    template <typename T, typename F>
    void edit(T& field, F&& change)
    {
        publisher_.edit(part_, field, std::forward<F>(change));
    }
    // Shows a notice, mostly a refusal: the part is told too, in the same
    // change, so that a view showing what the user typed goes back to the
    // part's own value.
    void notify(std::string text);
    Publisher& publisher() const { return publisher_; }

private:
    Publisher& publisher_;
    Part part_;
};

// Everything published while it lives reaches the views as one change, when the
// outermost batch closes.
class ChangeBatch {
public:
    explicit ChangeBatch(Publisher& publisher) : publisher_(publisher) { publisher_.openBatch(); }
    explicit ChangeBatch(const Outlet& outlet) : ChangeBatch(outlet.publisher()) {}
    ~ChangeBatch() { publisher_.closeBatch(); }
    ChangeBatch(const ChangeBatch&) = delete;
    ChangeBatch& operator=(const ChangeBatch&) = delete;

private:
    Publisher& publisher_;
};

inline void Outlet::notify(std::string text)
{
    ChangeBatch batch(publisher_);
    publisher_.notify(std::move(text));
    publisher_.announce(part_, Announcement::none);
}

} // namespace kx57
