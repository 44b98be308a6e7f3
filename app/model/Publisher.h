#pragma once

#include <string>
#include <utility>

namespace kx57 {

// The signal of its own a field has beside the general announcement.
enum class Announcement { none, studioVisible, notice, selectedCell, window, basicStatus };

// What the parts of the model publish through; the model's façade tells the
// views. Announcements inside a batch reach the views as one change when the
// outermost batch closes, followed by the own signal of each field that has one.
class Publisher {
public:
    // Stores a published field and announces it: the one way fields change.
    template <typename T, typename V>
    void publish(T& field, V&& value, Announcement own = Announcement::none)
    {
        field = std::forward<V>(value);
        announce(own);
    }
    // Changes a published field in place, then announces it.
    template <typename T, typename F>
    void edit(T& field, F&& change)
    {
        change(field);
        announce(Announcement::none);
    }

    virtual void announce(Announcement own) = 0;
    // Shows the user a notice (itself a published field).
    virtual void notify(std::string text) = 0;
    virtual void openBatch() = 0;
    virtual void closeBatch() = 0;

protected:
    ~Publisher() = default;
};

// Everything published while it lives reaches the views as one change, when the
// outermost batch closes.
class ChangeBatch {
public:
    explicit ChangeBatch(Publisher& publisher) : publisher_(publisher) { publisher_.openBatch(); }
    ~ChangeBatch() { publisher_.closeBatch(); }
    ChangeBatch(const ChangeBatch&) = delete;
    ChangeBatch& operator=(const ChangeBatch&) = delete;

private:
    Publisher& publisher_;
};

} // namespace kx57
