/*
 * Creates, reads and writes UUIDs through libuuid, which works directly on the object's bytes.
 */
#include "base/Uuid.h"

#include <uuid/uuid.h>

#include <cctype>
#include <cstring>

namespace kx57 {

Uuid Uuid::random()
{
    Uuid id;
    uuid_generate_random(id.bytes_.data());
    return id;
}

std::optional<Uuid> Uuid::parse(std::string_view text)
{
    // uuid_parse wants a NUL-terminated string of exactly 36 characters.
    if (text.size() != 36)
        return std::nullopt;
    // 36 characters and the terminating NUL; the view itself need not end in one.
    char buffer[37];
    std::memcpy(buffer, text.data(), 36);
    buffer[36] = '\0';
    Uuid id;
    if (uuid_parse(buffer, id.bytes_.data()) != 0)
        return std::nullopt;
    return id;
}

std::string Uuid::string() const
{
    char buffer[37];
    // Writes upper-case digits, so parsing lower-case text and writing it again changes its case.
    uuid_unparse_upper(bytes_.data(), buffer);
    return std::string(buffer, 36);
}

} // namespace kx57
