/*
 * Character-by-character search for text that is not pure ASCII, and parenthesis matching built on
 * Walk, which passes string literals by.
 */
#include "core/basic/BasicScanner.h"

namespace kx57 {

bool BasicScanner::containsCharacters(std::string_view ascii) const
{
    for (std::size_t i = 0; i + ascii.size() <= size(); ++i)
        if (spells(i, ascii))
            return true;
    return false;
}

std::optional<std::size_t> BasicScanner::closing(std::size_t open) const
{
    Walk walk(*this, open);
    while (walk.next())
        if (walk.depth() == 0)
            return walk.index();
    return std::nullopt;
}

bool BasicScanner::enclosed() const
{
    const std::size_t n = size();
    // "(1)+(2)" fails here: the first parenthesis closes at index 2, not 6.
    return n > 0 && is(0, '(') && is(n - 1, ')') && closing(0) == n - 1;
}

} // namespace kx57
