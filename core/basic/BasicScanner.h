#pragma once

#include "base/IndexedText.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace kx57 {

// The characters of one TI-BASIC expression by index, and walks over them
// that know string literals and parenthesis depth. A character is a
// quotation mark or a parenthesis only when it is that one ASCII character
// alone: a combining mark on it makes it another character.
class BasicScanner : public IndexedText {
public:
    explicit BasicScanner(std::string_view text) : IndexedText(text) {}

    // Consecutive characters, each one ASCII character, spell `ascii`
    // somewhere in the text.
    bool contains(std::string_view ascii) const
    {
        if (!isAscii())
            return containsCharacters(ascii);
        return ascii.size() == 1 ? text().find(ascii[0]) != std::string_view::npos
                                 : text().find(ascii) != std::string_view::npos;
    }
    // The same from character i on.
    bool spells(std::size_t i, std::string_view ascii) const
    {
        if (i + ascii.size() > size())
            return false;
        for (std::size_t k = 0; k < ascii.size(); ++k)
            if (!is(i + k, ascii[k]))
                return false;
        return true;
    }

    // The quotation mark that closes the literal opened at `open`; absent
    // when the literal runs to the end of the text.
    std::optional<std::size_t> literalEnd(std::size_t open) const
    {
        for (std::size_t i = open + 1; i < size(); ++i)
            if (is(i, '"'))
                return i;
        return std::nullopt;
    }
    // The ")" that closes the "(" at `open`, literals passed by; absent when
    // the text ends first.
    std::optional<std::size_t> closing(std::size_t open) const;
    // The text is "(" ... ")" and the first parenthesis closes at the end.
    bool enclosed() const;

    // Visits the characters outside string literals from `from` on, in order,
    // with the parenthesis depth after each ("(" counts one up, ")" one
    // down). The quotation marks and everything between them are passed by;
    // an unclosed literal runs to the end.
    class Walk {
    public:
        explicit Walk(const BasicScanner& scanner, std::size_t from = 0) : scanner_(scanner), next_(from) {}

        // To the next character outside literals; false at the end.
        bool next()
        {
            const std::size_t n = scanner_.size();
            while (next_ < n) {
                const std::size_t i = next_++;
                if (scanner_.is(i, '"')) {
                    const auto end = scanner_.literalEnd(i);
                    next_ = end ? *end + 1 : n;
                    continue;
                }
                if (scanner_.is(i, '('))
                    ++depth_;
                else if (scanner_.is(i, ')'))
                    --depth_;
                index_ = i;
                return true;
            }
            return false;
        }
        std::size_t index() const { return index_; }
        long depth() const { return depth_; }
        // Goes on at character i; the characters passed hold no quotation
        // mark and no parenthesis.
        void resumeAt(std::size_t i) { next_ = i; }

    private:
        const BasicScanner& scanner_;
        std::size_t next_;
        std::size_t index_ = 0;
        long depth_ = 0;
    };

private:
    bool containsCharacters(std::string_view ascii) const;
};

} // namespace kx57
