#pragma once

#include "app/model/ChangeSet.h"

#include <string>
#include <utility>

namespace kx57 {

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
