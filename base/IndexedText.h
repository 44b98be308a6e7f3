#pragma once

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
// Other text is indexed the first time an index is asked for, and ICU is
// asked only about the stretches around characters that can join a
// neighbour: text that is mostly ASCII and calculator symbols is indexed at
// the speed of a byte loop.
//
// Refers to the text, which must outlive it. The index is built lazily, so
// one object is not to be read from two threads at once.
class IndexedText {
public:
    explicit IndexedText(std::string_view text);

    std::string_view text() const { return text_; }
    // One character per byte: ASCII without CR.
    bool isAscii() const { return ascii_; }

    std::size_t size() const { return ascii_ ? text_.size() : index().size() - 1; }
    bool empty() const { return text_.empty(); }
    // Byte offset of character i; size() gives the end of the text.
    std::size_t offset(std::size_t i) const { return ascii_ ? i : index()[i]; }
    std::string_view operator[](std::size_t i) const
    {
        if (ascii_)
            return text_.substr(i, 1);
        const auto& starts = index();
        return text_.substr(starts[i], starts[i + 1] - starts[i]);
    }
    // Characters from..to (exclusive) as text.
    std::string_view slice(std::size_t from, std::size_t to) const
    {
        return text_.substr(offset(from), offset(to) - offset(from));
    }
    // Character i exists and is exactly the ASCII character `c`.
    bool is(std::size_t i, char c) const
    {
        if (ascii_)
            return i < text_.size() && text_[i] == c;
        const auto& starts = index();
        return i + 1 < starts.size() && starts[i + 1] - starts[i] == 1 && text_[starts[i]] == c;
    }
    // Character i exists and is one ASCII digit.
    bool isDigit(std::size_t i) const
    {
        if (i >= size())
            return false;
        const char c = text_[offset(i)];
        return c >= '0' && c <= '9' && is(i, c);
    }
    // The first scalar of character i.
    char32_t scalar(std::size_t i) const
    {
        return ascii_ ? static_cast<char32_t>(text_[i]) : scalarAt(index()[i]);
    }

    // A character starts at byte `offset` (the end of the text counts).
    bool startsCharacter(std::size_t offset) const;

    // Bytes taken by the first `count` characters (the whole text if it has
    // fewer). Walks no further than it must and builds no index.
    std::size_t prefixSize(std::size_t count) const;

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
    const std::vector<std::size_t>& index() const
    {
        if (starts_.empty())
            buildIndex();
        return starts_;
    }
    void buildIndex() const;
    char32_t scalarAt(std::size_t offset) const;

    std::string_view text_;
    bool ascii_;
    mutable std::vector<std::size_t> starts_; // each character's start, then the end
};

} // namespace kx57
