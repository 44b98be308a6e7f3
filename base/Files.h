#pragma once

#include "base/Error.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kx57::Files {

// Replaces the file at `path` with `bytes` atomically: a temporary file in the
// same folder is written in full, flushed to disk, closed and renamed over the
// target, then the folder is flushed. When any step fails the temporary file is
// removed, an existing file stays byte-for-byte intact and FileError is thrown.
void writeAtomically(const std::filesystem::path& path, std::string_view bytes);

// The steps of writeAtomically, for tests that inject a failure.
enum class WriteStep { create, write, sync, close, rename };
// While set (on this thread), writeAtomically fails at that step as the
// system would. Tests only.
void failNextWritesAt(std::optional<WriteStep> step);

// Reads a regular file without trusting its size attribute: at most
// `limit` + 1 bytes are read, so callers can tell "over the limit" from
// "exactly at it". A FIFO, device or folder is never opened for reading.
struct BoundedRead {
    enum class Outcome { ok, notRegularFile, unreadable };
    Outcome outcome = Outcome::unreadable;
    std::string bytes;
    bool overLimit = false; // more than `limit` bytes were there
};
BoundedRead readBounded(const std::filesystem::path& path, std::size_t limit);

} // namespace kx57::Files
