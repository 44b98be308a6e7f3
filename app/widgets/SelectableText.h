#pragma once

#include <QString>

namespace kx57 {

// A read-only text the user selects in and copies from, as the Edit menu
// reaches it: the least the menu needs of such a view.
class SelectableText {
public:
    virtual const QString& text() const = 0;
    virtual bool hasSelectedText() const = 0;
    virtual void copy() const = 0;
    virtual void selectAll() = 0;

protected:
    ~SelectableText() = default;
};

} // namespace kx57
