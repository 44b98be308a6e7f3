/*
 * Reads a whole file under a byte limit by checking it twice: a stat first turns away wrong kinds
 * and sizes without reading any content, then the bounded read reports on what it met itself,
 * since the file can change between the two.
 */
#include "core/workspace/BoundedFile.h"

#include "base/Error.h"
#include "base/Files.h"
#include "core/engine/CalculatorError.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace kx57::BoundedFile {

namespace {

[[noreturn]] void unreadable(const std::filesystem::path& path, int error)
{
    std::string text = "Could not read \"" + path.filename().string() + "\"";
    if (error != 0)
        text += std::string(": ") + std::strerror(error);
    throw FileError(text + ".");
}

} // namespace

std::string read(const std::filesystem::path& path, std::size_t limit, std::string_view sizeMessage)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        unreadable(path, errno);
    if (!S_ISREG(info.st_mode) || static_cast<std::uintmax_t>(info.st_size) > limit)
        throw CalculatorError::domain(std::string(sizeMessage));

    // Cleared so that a failure that sets no errno does not report a stale reason; the value is
    // copied right after the call, before other library calls can overwrite it.
    errno = 0;
    auto read = Files::readBounded(path, limit);
    const int error = errno;
    switch (read.outcome) {
    case Files::BoundedRead::Outcome::ok: break;
    case Files::BoundedRead::Outcome::notRegularFile: throw CalculatorError::domain(std::string(sizeMessage));
    case Files::BoundedRead::Outcome::unreadable: unreadable(path, error);
    }
    if (read.overLimit)
        throw CalculatorError::domain(std::string(sizeMessage));
    return std::move(read.bytes);
}

} // namespace kx57::BoundedFile
