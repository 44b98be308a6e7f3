#pragma once

#include "base/Unicode.h"

#include <array>
#include <cstddef>
#include <iterator>
#include <string_view>
#include <vector>

namespace kx57 {

// A UTF-8 text by its user-perceived characters (extended grapheme clusters):
// how many, where each starts, each by index, and a walk over them. Invalid
// bytes form characters of their own and never fail.
//
// ASCII text without CR is one character per byte and is never segmented.
// Other text is indexed once, and ICU is asked only about the stretches
// around characters that can join a neighbour: text that is mostly ASCII and
// calculator symbols is indexed at the speed of a byte loop.
//
// Refers to the text, which must outlive it.
class IndexedText {
public:
    explicit IndexedText(std::string_view text);

    std::string_view text() const { return text_; }
    // One character per byte: ASCII without CR.
    bool isAscii() const { return ascii_; }

    // What the text holds, for loops that read many characters: visit()
    // calls f once, with Bytes for ASCII text without CR, else with Clusters.
    // Both read like IndexedText itself, without asking which kind each time.
    struct Bytes {
        std::string_view text;

        std::size_t size() const { return text.size(); }
        std::size_t offset(std::size_t i) const { return i; }
        std::string_view operator[](std::size_t i) const { return {text.data() + i, 1}; }
        bool is(std::size_t i, char c) const { return i < text.size() && text[i] == c; }
        bool isDigit(std::size_t i) const { return i < text.size() && text[i] >= '0' && text[i] <= '9'; }
        char32_t scalar(std::size_t i) const { return static_cast<unsigned char>(text[i]); }
    };
    struct Clusters {
        std::string_view text;
        const std::size_t* starts; // each character's start, then the end
        std::size_t count;

        std::size_t size() const { return count; }
        std::size_t offset(std::size_t i) const { return starts[i]; }
        std::string_view operator[](std::size_t i) const { return {text.data() + starts[i], starts[i + 1] - starts[i]}; }
        bool is(std::size_t i, char c) const { return i < count && starts[i + 1] - starts[i] == 1 && text[starts[i]] == c; }
        bool isDigit(std::size_t i) const
        {
            return i < count && starts[i + 1] - starts[i] == 1 && text[starts[i]] >= '0' && text[starts[i]] <= '9';
        }
        char32_t scalar(std::size_t i) const
        {
            std::size_t at = starts[i];
            const auto byte = static_cast<unsigned char>(text[at]);
            return byte < 0x80 ? byte : Unicode::decodeNext(text, at);
        }
    };
    template <class F>
    decltype(auto) visit(F&& f) const
    {
        if (ascii_)
            return f(Bytes{text_});
        return f(clusters());
    }

    std::size_t size() const { return ascii_ ? text_.size() : starts_.size() - 1; }
    bool empty() const { return text_.empty(); }
    // Byte offset of character i; size() gives the end of the text.
    std::size_t offset(std::size_t i) const { return ascii_ ? i : starts_[i]; }
    std::string_view operator[](std::size_t i) const { return ascii_ ? Bytes{text_}[i] : clusters()[i]; }
    // Characters from..to (exclusive) as text.
    std::string_view slice(std::size_t from, std::size_t to) const
    {
        return text_.substr(offset(from), offset(to) - offset(from));
    }
    // Character i exists and is exactly the ASCII character `c`.
    bool is(std::size_t i, char c) const { return ascii_ ? Bytes{text_}.is(i, c) : clusters().is(i, c); }
    // Character i exists and is one ASCII digit.
    bool isDigit(std::size_t i) const { return ascii_ ? Bytes{text_}.isDigit(i) : clusters().isDigit(i); }
    // The first scalar of character i.
    char32_t scalar(std::size_t i) const { return ascii_ ? Bytes{text_}.scalar(i) : clusters().scalar(i); }

    // A character starts at byte `offset` (the end of the text counts).
    bool startsCharacter(std::size_t offset) const;

    // Bytes taken by the first `count` characters of text (all of it if it
    // has fewer). Walks no further than it must and builds no index.
    static std::size_t prefixSize(std::string_view text, std::size_t count);

    // The characters of a text in order, without an index: for one pass over
    // a text that may be long, such as cutting a line at its separators.
    class Walk {
    public:
        explicit Walk(std::string_view text) : text_(text) {}

        bool atEnd() const { return position_ >= text_.size(); }
        // Byte offset of the next character.
        std::size_t position() const { return position_; }
        // The next character, advancing past it; empty at the end.
        std::string_view next()
        {
            const std::size_t start = position_;
            if (aheadAt_ < aheadCount_) {
                position_ = ahead_[aheadAt_++];
                return {text_.data() + start, position_ - start};
            }
            if (start < text_.size()) {
                const auto byte = static_cast<unsigned char>(text_[start]);
                if (byte < 0x80 && byte != '\r'
                    && (start + 1 == text_.size() || static_cast<unsigned char>(text_[start + 1]) < 0x80)) {
                    position_ = start + 1;
                    return {text_.data() + start, 1};
                }
            }
            return nextSlow();
        }

    private:
        std::string_view nextSlow();

        std::string_view text_;
        std::size_t position_ = 0;
        // Ends of the characters after position_ worked out ahead, from aheadAt_ on.
        std::array<std::size_t, 16> ahead_;
        std::size_t aheadCount_ = 0;
        std::size_t aheadAt_ = 0;
    };

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        const_iterator() = default;
        std::string_view operator*() const { return (*text_)[i_]; }
        std::string_view operator[](difference_type n) const { return (*text_)[i_ + n]; }
        const_iterator& operator++() { ++i_; return *this; }
        const_iterator operator++(int) { auto old = *this; ++i_; return old; }
        const_iterator& operator--() { --i_; return *this; }
        const_iterator operator--(int) { auto old = *this; --i_; return old; }
        const_iterator& operator+=(difference_type n) { i_ += n; return *this; }
        const_iterator& operator-=(difference_type n) { i_ -= n; return *this; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const_iterator a, const_iterator b)
        {
            return static_cast<difference_type>(a.i_) - static_cast<difference_type>(b.i_);
        }
        friend bool operator==(const_iterator a, const_iterator b) { return a.i_ == b.i_; }
        friend auto operator<=>(const_iterator a, const_iterator b) { return a.i_ <=> b.i_; }
        // The character's index.
        std::size_t index() const { return i_; }

    private:
        friend class IndexedText;
        const_iterator(const IndexedText* text, std::size_t i) : text_(text), i_(i) {}
        const IndexedText* text_ = nullptr;
        std::size_t i_ = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    Clusters clusters() const { return {text_, starts_.data(), starts_.size() - 1}; }

    std::string_view text_;
    bool ascii_;
    std::vector<std::size_t> starts_; // other than ASCII: each character's start, then the end
};

} // namespace kx57
