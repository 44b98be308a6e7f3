#include "base/IndexedText.h"

#include "base/Unicode.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace kx57 {

namespace {

// Scalars that never join a neighbour into one cluster on their own account
// (cluster-break class Other or Control, not prepended): ASCII and the
// symbols calculator and TI-BASIC text is full of. Between two of them a
// boundary is certain, except inside CR LF.
bool standsAlone(char32_t c)
{
    if (c < 0x80)
        return true;
    if (c >= 0xA0 && c <= 0xFF)
        return c != 0xAD; // the soft hyphen is left to the full rules
    if ((c >= 0x391 && c <= 0x3A9) || (c >= 0x3B1 && c <= 0x3C9))
        return true; // Greek letters, θ and π among them
    switch (c) {
    case 0x0387: // Greek ano teleia
    case 0x2014: // —
    case 0x2018: // ‘
    case 0x2019: // ’
    case 0x207B: // ⁻
    case 0x2192: // →
    case 0x2212: // −
    case 0x221A: // √
    case 0x2260: // ≠
    case 0x2264: // ≤
    case 0x2265: // ≥
        return true;
    default: return false;
    }
}

// One character break iterator per thread, reused: creating one costs far
// more than segmenting a short stretch. Used for one stretch at a time, with
// no other code running in between.
struct IcuWalker {
    std::unique_ptr<icu::BreakIterator> iterator;
    UText* utext = nullptr;

    IcuWalker()
    {
        UErrorCode status = U_ZERO_ERROR;
        iterator.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status))
            iterator.reset();
    }
    ~IcuWalker()
    {
        if (utext)
            utext_close(utext);
    }
};

// The first character ends in stretch [from, to) of text by the full rules,
// at most `capacity` of them; returns how many. A stretch may be cut on in
// parts: no rule looks back past a boundary.
std::size_t segmentStretch(std::string_view text, std::size_t from, std::size_t to, std::size_t* ends,
                           std::size_t capacity)
{
    thread_local IcuWalker walker;
    const std::string_view stretch = text.substr(from, to - from);
    UErrorCode status = U_ZERO_ERROR;
    if (walker.iterator) {
        walker.utext = utext_openUTF8(walker.utext, stretch.data(), static_cast<int64_t>(stretch.size()), &status);
        if (U_SUCCESS(status))
            walker.iterator->setText(walker.utext, status);
    }
    std::size_t count = 0;
    std::size_t at = 0;
    if (!walker.iterator || U_FAILURE(status)) { // no ICU: scalars
        while (at < stretch.size() && count < capacity) {
            Unicode::decodeNext(stretch, at);
            ends[count++] = from + at;
        }
        return count;
    }
    walker.iterator->first();
    while (at < stretch.size() && count < capacity) {
        const int32_t boundary = walker.iterator->following(static_cast<int32_t>(at));
        if (boundary == icu::BreakIterator::DONE || static_cast<std::size_t>(boundary) <= at)
            at = stretch.size();
        else
            at = std::min<std::size_t>(static_cast<std::size_t>(boundary), stretch.size());
        ends[count++] = from + at;
    }
    return count;
}

// Unicode::decodeNext, with ASCII answered here.
inline char32_t decode(std::string_view text, std::size_t& at)
{
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
        ++at;
        return byte;
    }
    return Unicode::decodeNext(text, at);
}

} // namespace

// Between two characters that stand alone the boundary is certain, and so
// it is between two ASCII characters but CR LF (the inline path). The
// stretches around the other characters go to ICU from a boundary up to the
// next certain one, or a window of scalars when that is far: a boundary ICU
// finds before the window's end is the text's too, since no rule looks more
// than one scalar ahead. Characters are worked out a few at a time, each
// scalar of a run that stands alone decoded once.
std::string_view IndexedText::Walk::nextSlow()
{
    if (atEnd())
        return {};
    aheadCount_ = aheadAt_ = 0;
    const std::size_t size = text_.size();
    std::size_t second = position_;
    const char32_t opening = decode(text_, second);
    char32_t first = opening;
    while (standsAlone(first) && aheadCount_ < ahead_.size()) {
        // Two ASCII characters ahead: the inline path takes over.
        if (aheadCount_ > 0 && second < size && static_cast<unsigned char>(text_[second - 1]) < 0x80
            && text_[second - 1] != '\r' && static_cast<unsigned char>(text_[second]) < 0x80)
            break;
        if (second == size) {
            ahead_[aheadCount_++] = size;
            break;
        }
        std::size_t third = second;
        const char32_t next = decode(text_, third);
        if (first == U'\r' && next == U'\n') {
            ahead_[aheadCount_++] = third;
            break;
        }
        if (!standsAlone(next))
            break; // `first` opens a stretch
        ahead_[aheadCount_++] = second;
        first = next;
        second = third;
    }
    for (std::size_t window = 64; aheadCount_ == 0; window *= 2) {
        // From position_ (aheadCount_ is 0 only when nothing was taken).
        first = opening;
        std::size_t stretchEnd = second;
        bool certain = true;
        for (std::size_t scalars = 1; stretchEnd < size; ++scalars) {
            if (scalars >= window) {
                certain = false;
                break;
            }
            std::size_t after = stretchEnd;
            const char32_t next = decode(text_, after);
            if (standsAlone(first) && standsAlone(next) && !(first == U'\r' && next == U'\n'))
                break;
            first = next;
            stretchEnd = after;
        }
        aheadCount_ = segmentStretch(text_, position_, stretchEnd, ahead_.data(), ahead_.size());
        if (!certain && aheadCount_ > 0 && ahead_[aheadCount_ - 1] == stretchEnd)
            --aheadCount_; // the window's end is no boundary of the text
    }
    const std::size_t start = position_;
    position_ = ahead_[aheadAt_++];
    return text_.substr(start, position_ - start);
}

namespace {

// ASCII without CR, eight bytes at a time.
bool isAsciiWithoutCr(std::string_view text)
{
    constexpr std::uint64_t high = 0x8080808080808080u;
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t cr = ones * '\r';
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        const std::uint64_t crs = word ^ cr; // a zero byte where a CR stands
        if ((word | ((crs - ones) & ~crs)) & high)
            return false;
    }
    for (; i < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80 || text[i] == '\r')
            return false;
    return true;
}

} // namespace

IndexedText::IndexedText(std::string_view text) : text_(text), ascii_(isAsciiWithoutCr(text))
{
    if (ascii_)
        return;
    starts_.reserve(text.size() / 2 + 2);
    starts_.push_back(0);
    Walk walk(text);
    while (!walk.atEnd()) {
        walk.next();
        starts_.push_back(walk.position());
    }
}

bool IndexedText::startsCharacter(std::size_t offset) const
{
    if (ascii_)
        return offset <= text_.size();
    return std::binary_search(starts_.begin(), starts_.end(), offset);
}

std::size_t IndexedText::prefixSize(std::string_view text, std::size_t count)
{
    Walk walk(text);
    for (std::size_t i = 0; i < count && !walk.atEnd(); ++i)
        walk.next();
    return walk.position();
}

} // namespace kx57
