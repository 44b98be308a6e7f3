#pragma once

#include "base/Bytes.h"

#include <optional>
#include <string>
#include <string_view>

namespace kx57::Base64 {

// Standard alphabet with "+" and "/", "=" padding, no line breaks.
std::string encode(const Bytes& bytes);
std::size_t encodedSize(std::size_t byteCount);

// Strict: the length is a multiple of four, only alphabet characters, padding
// only at the end. Anything else (line breaks and spaces included) is refused.
std::optional<Bytes> decode(std::string_view text);
// The decoded size of text that decode() would accept, without decoding.
std::size_t decodedSize(std::string_view text);

} // namespace kx57::Base64
