#include "base/Base64.h"

#include "base/Memory.h"

#include <array>
#include <cstring>

#include <immintrin.h>

namespace kx57::Base64 {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// '=' keeps -1 like every other character outside the alphabet, which is how decode() refuses
// padding anywhere but at the very end.
constexpr std::array<std::int8_t, 256> makeReverse()
{
    std::array<std::int8_t, 256> table{};
    for (auto& v : table)
        v = -1;
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}

constexpr auto reverse = makeReverse();

} // namespace

// Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters, and none give 0.
std::size_t encodedSize(std::size_t byteCount) { return (byteCount + 2) / 3 * 4; }

std::string encode(const Bytes& bytes)
{
    std::string out;
    out.resize(encodedSize(bytes.size()));
    std::size_t o = 0;
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    for (; i + 3 <= n; i += 3) {
        const std::uint32_t v = (std::uint32_t(bytes[i]) << 16) | (std::uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
        out[o++] = alphabet[(v >> 18) & 63];
        out[o++] = alphabet[(v >> 12) & 63];
        out[o++] = alphabet[(v >> 6) & 63];
        out[o++] = alphabet[v & 63];
    }
    // One byte left over needs two digits: 77 gives the digits 19 and 16, so the group is "TQ==".
    if (n - i == 1) {
        const std::uint32_t v = std::uint32_t(bytes[i]) << 16;
        out[o++] = alphabet[(v >> 18) & 63];
        out[o++] = alphabet[(v >> 12) & 63];
        out[o++] = '=';
        out[o++] = '=';
    } else if (n - i == 2) {
        const std::uint32_t v = (std::uint32_t(bytes[i]) << 16) | (std::uint32_t(bytes[i + 1]) << 8);
        out[o++] = alphabet[(v >> 18) & 63];
        out[o++] = alphabet[(v >> 12) & 63];
        out[o++] = alphabet[(v >> 6) & 63];
        out[o++] = '=';
    }
    return out;
}

std::size_t decodedSize(std::string_view text)
{
    if (text.size() % 4 != 0)
        return 0;
    std::size_t size = text.size() / 4 * 3;
    if (!text.empty() && text.back() == '=')
        --size;
    if (text.size() >= 2 && text[text.size() - 2] == '=')
        --size;
    return size;
}

namespace {

// Sixteen characters to twelve bytes at a time with byte shuffles (the
// nibble-table method): a character's high and low four bits index two small
// tables whose entries share a bit only when it is not in the alphabet.
// Decodes whole blocks of `text`, none of them the last group of four (which
// may hold padding), into `out`, which has room for 16 more bytes than it
// gets; returns how many characters were decoded, or -1 when one was not in
// the alphabet.
__attribute__((target("ssse3"))) std::ptrdiff_t decodeBlocks(const char* text, std::size_t size, std::uint8_t* out)
{
    const __m128i lutLow = _mm_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
    const __m128i lutHigh = _mm_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
    const __m128i lutRoll = _mm_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m128i mask2F = _mm_set1_epi8(0x2F);
    const __m128i pack = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    std::size_t i = 0;
    // The last group of four stays for the scalar code.
    for (; size >= 4 && i + 16 <= size - 4; i += 16, out += 12) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const __m128i lowNibbles = _mm_and_si128(chars, mask2F);
        const __m128i highNibbles = _mm_and_si128(_mm_srli_epi32(chars, 4), mask2F);
        const __m128i low = _mm_shuffle_epi8(lutLow, lowNibbles);
        const __m128i high = _mm_shuffle_epi8(lutHigh, highNibbles);
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(low, high), _mm_setzero_si128())) != 0xFFFF)
            return -1;
        const __m128i roll = _mm_shuffle_epi8(lutRoll, _mm_add_epi8(_mm_cmpeq_epi8(chars, mask2F), highNibbles));
        const __m128i sextets = _mm_add_epi8(chars, roll);
        const __m128i pairs = _mm_maddubs_epi16(sextets, _mm_set1_epi32(0x01400140));
        const __m128i triples = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(triples, pack));
    }
    return static_cast<std::ptrdiff_t>(i);
}

const bool haveSsse3 = __builtin_cpu_supports("ssse3");

} // namespace

std::optional<Bytes> decode(std::string_view text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    const std::size_t size = decodedSize(text);
    Bytes out;
    std::size_t start = 0;
    std::size_t o = 0;
    if (haveSsse3 && text.size() >= 36) {
        // Room for the last block's four spare bytes, given back below.
        out.reserve(size + 16);
        Memory::prefault(out.data(), size + 16);
        out.resize(size + 16);
        const std::ptrdiff_t decoded = decodeBlocks(text.data(), text.size(), out.data());
        if (decoded < 0)
            return std::nullopt;
        start = static_cast<std::size_t>(decoded);
        o = start / 4 * 3;
    } else {
        out.resize(size);
    }
    for (std::size_t i = start; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int pad = 0;
        if (last && text[i + 3] == '=')
            pad = text[i + 2] == '=' ? 2 : 1;
        std::uint32_t v = 0;
        for (int k = 0; k < 4 - pad; ++k) {
            const auto d = reverse[static_cast<unsigned char>(text[i + k])];
            if (d < 0)
                return std::nullopt;
            v |= std::uint32_t(d) << (18 - 6 * k);
        }
        out[o++] = static_cast<std::uint8_t>(v >> 16);
        if (pad < 2)
            out[o++] = static_cast<std::uint8_t>(v >> 8);
        if (pad < 1)
            out[o++] = static_cast<std::uint8_t>(v);
    }
    out.resize(size);
    return out;
}

} // namespace kx57::Base64
