#include "base/IndexedText.h"

#include "base/Unicode.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>

#include <algorithm>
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

bool isByteAscii(char c) { return static_cast<unsigned char>(c) < 0x80; }

// One character break iterator per thread, reused: creating one costs far
// more than segmenting a short stretch. Only ever used for one stretch at a
// time, with no caller code running in between.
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

// Calls end(position) for each character end in stretch [from, to) of text
// by the full rules, until end returns false; returns false then.
template <class End>
bool segmentStretch(std::string_view text, std::size_t from, std::size_t to, End&& end)
{
    thread_local IcuWalker walker;
    const std::string_view stretch = text.substr(from, to - from);
    UErrorCode status = U_ZERO_ERROR;
    if (walker.iterator) {
        walker.utext = utext_openUTF8(walker.utext, stretch.data(), static_cast<int64_t>(stretch.size()), &status);
        if (U_SUCCESS(status))
            walker.iterator->setText(walker.utext, status);
    }
    if (!walker.iterator || U_FAILURE(status)) { // no ICU: scalars
        for (std::size_t at = 0; at < stretch.size();) {
            Unicode::decodeNext(stretch, at);
            if (!end(from + at))
                return false;
        }
        return true;
    }
    std::size_t at = 0;
    walker.iterator->first();
    while (at < stretch.size()) {
        const int32_t boundary = walker.iterator->following(static_cast<int32_t>(at));
        if (boundary == icu::BreakIterator::DONE || static_cast<std::size_t>(boundary) <= at)
            at = stretch.size();
        else
            at = std::min<std::size_t>(static_cast<std::size_t>(boundary), stretch.size());
        if (!end(from + at))
            return false;
    }
    return true;
}

// Calls end(position) for each character end in text, in order, until end
// returns false. Between two characters that stand alone the boundary is
// certain; only the stretches around the others go to ICU, each from a
// character that stands alone (or the start) up to the next certain
// boundary, so that no rule needs to look past the stretch.
template <class End>
void forEachEnd(std::string_view text, End&& end)
{
    const std::size_t size = text.size();
    std::size_t position = 0;
    while (position < size) {
        const char byte = text[position];
        if (isByteAscii(byte) && byte != '\r' && (position + 1 == size || isByteAscii(text[position + 1]))) {
            if (!end(++position))
                return;
            continue;
        }
        std::size_t second = position;
        char32_t first = Unicode::decodeNext(text, second);
        if (standsAlone(first)) {
            if (second == size) {
                end(size);
                return;
            }
            std::size_t third = second;
            const char32_t next = Unicode::decodeNext(text, third);
            if (first == U'\r' && next == U'\n') {
                if (!end(position = third))
                    return;
                continue;
            }
            if (standsAlone(next)) {
                if (!end(position = second))
                    return;
                continue;
            }
        }
        std::size_t stretchEnd = second;
        while (stretchEnd < size) {
            std::size_t after = stretchEnd;
            const char32_t next = Unicode::decodeNext(text, after);
            if (standsAlone(first) && standsAlone(next) && !(first == U'\r' && next == U'\n'))
                break;
            first = next;
            stretchEnd = after;
        }
        if (!segmentStretch(text, position, stretchEnd, end))
            return;
        position = stretchEnd;
    }
}

} // namespace

IndexedText::IndexedText(std::string_view text) : text_(text), ascii_(true)
{
    for (const char c : text)
        if (!isByteAscii(c) || c == '\r') {
            ascii_ = false;
            break;
        }
}

void IndexedText::buildIndex() const
{
    starts_.reserve(text_.size() / 2 + 2);
    starts_.push_back(0);
    forEachEnd(text_, [this](std::size_t end) {
        starts_.push_back(end);
        return true;
    });
    if (starts_.back() != text_.size()) // never expected: the end is always a boundary
        starts_.push_back(text_.size());
}

char32_t IndexedText::scalarAt(std::size_t offset) const
{
    return Unicode::decodeNext(text_, offset);
}

bool IndexedText::startsCharacter(std::size_t offset) const
{
    if (ascii_)
        return offset <= text_.size();
    const auto& starts = index();
    return std::binary_search(starts.begin(), starts.end(), offset);
}

std::size_t IndexedText::prefixSize(std::size_t count) const
{
    if (ascii_)
        return std::min(count, text_.size());
    if (!starts_.empty())
        return starts_[std::min(count, starts_.size() - 1)];
    if (count == 0)
        return 0;
    std::size_t taken = 0;
    std::size_t last = text_.size();
    forEachEnd(text_, [&](std::size_t end) {
        if (++taken < count)
            return true;
        last = end;
        return false;
    });
    return last;
}

} // namespace kx57
