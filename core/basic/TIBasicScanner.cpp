#include "core/basic/TIBasicScanner.h"

#include "core/basic/TIBasicSyntax.h"

namespace kx57 {

// A CR LF pair is one character, so only ASCII text without CR is indexed by byte.
BasicScanner::BasicScanner(std::string_view text)
    : text_(text), ascii_(Unicode::isAscii(text) && text.find('\r') == std::string_view::npos)
{
    if (ascii_)
        return;
    // Statements are mostly ASCII; the statement walk asks ICU only about the rest.
    BasicSyntax::Characters characters(text);
    while (!characters.atEnd()) {
        offsets_.push_back(characters.position());
        characters.next();
    }
    offsets_.push_back(text.size());
}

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
    return n > 0 && is(0, '(') && is(n - 1, ')') && closing(0) == n - 1;
}

} // namespace kx57
