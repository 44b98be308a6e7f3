#pragma once

#include "base/Error.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kx57::Files {

// Permission bits of a file that only its owner may read and write.
constexpr unsigned privateFileMode = 0600;
constexpr unsigned sharedFileMode = 0644;

// Replaces the file at `path` with `bytes` atomically: a temporary file in the
// same folder is written in full, flushed to disk, closed and renamed over the
// target, then the folder is flushed. When any step fails the temporary file is
// removed, an existing file stays byte-for-byte intact and FileError is thrown.
// An existing file keeps its permission bits; a new one gets `newFileMode`
// (less the process's umask). When `path` is a symbolic link, the file it
// leads to is replaced, beside itself, and the link stays; a link that leads
// nowhere or in a loop fails.
void writeAtomically(const std::filesystem::path& path, std::string_view bytes, unsigned newFileMode = sharedFileMode);

// Removes the temporaries that writeAtomically(path, ...) leaves when the
// process dies mid-write: regular files of exactly its naming pattern beside
// `path` (and beside the file a link at `path` leads to). Never anything
// else; failures are ignored. Returns how many were removed.
std::size_t removeStaleTemporaries(const std::filesystem::path& path);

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
