/*
 * Converts bytes to padded Base64 text and back, using one alphabet and a reverse table built from
 * it at compile time. Both directions work on 24-bit groups, three bytes against four six-bit
 * digits. Each sizes its output first and then fills it by index, so the size functions and the
 * loops must count padding the same way.
 */
#include "base/Base64.h"

#include <array>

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

std::optional<Bytes> decode(std::string_view text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    Bytes out(decodedSize(text));
    std::size_t o = 0;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int pad = 0;
        if (last && text[i + 3] == '=')
            pad = text[i + 2] == '=' ? 2 : 1;
        std::uint32_t v = 0;
        for (int k = 0; k < 4 - pad; ++k) {
            const auto d = reverse[static_cast<unsigned char>(text[i + k])];
            if (d < 0)
                return std::nullopt;
            // The first digit lands in bits 18 to 23 and the fourth in bits 0 to 5; digits
            // replaced by padding leave their bits zero.
            v |= std::uint32_t(d) << (18 - 6 * k);
        }
        out[o++] = static_cast<std::uint8_t>(v >> 16);
        if (pad < 2)
            out[o++] = static_cast<std::uint8_t>(v >> 8);
        if (pad < 1)
            out[o++] = static_cast<std::uint8_t>(v);
    }
    return out;
}

} // namespace kx57::Base64
