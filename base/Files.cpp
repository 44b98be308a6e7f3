/*
 * Replaces a file by filling a temporary beside it and renaming that over the target, sweeps up
 * temporaries left behind, and reads regular files up to a size limit. Writing and sweeping both
 * resolve symbolic links and build the temporary's name through the same helpers, so a change to
 * the naming pattern must reach the matcher too. The write steps run in a fixed order, and a
 * failure before the rename ends in an unlink and a FileError built from errno. A per-thread
 * setting can make a chosen write step fail.
 */
#include "base/Files.h"

#include "base/Memory.h"
#include "base/Unicode.h"
#include "base/Uuid.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx57::Files {

namespace {

// Stays set until failNextWritesAt changes it, so each later write on this thread fails at that
// step too.
thread_local std::optional<WriteStep> injectedFailure;

// Sets errno because the callers report it just as they would after a failed system call.
bool injected(WriteStep step)
{
    if (injectedFailure == step) {
        errno = EIO;
        return true;
    }
    return false;
}

// The error number comes in as an argument because building the message could itself change errno.
[[noreturn]] void fail(const std::filesystem::path& path, std::string_view what, int error)
{
    throw FileError("Could not " + std::string(what) + " \"" + path.filename().string() + "\": " + std::strerror(error) + ".");
}

// Owns one descriptor and closes it on every way out, exceptions included. Copying is deleted
// because two owners would close the same number twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

} // namespace

void failNextWritesAt(std::optional<WriteStep> step) { injectedFailure = step; }

namespace {

constexpr std::string_view temporarySuffix = ".tmp";
// Keeps the longest temporary name at 170 bytes: two dots, 128 bytes of stem, 36 of UUID and 4 of
// suffix.
constexpr std::size_t temporaryStemBytes = 128;

// Only a prefix of the name goes into the temporary's name, so that a target
// whose name is near the system's limit can still be written.
std::string temporaryPrefix(const std::filesystem::path& target)
{
    return "." + std::string(Unicode::utf8Prefix(target.filename().string(), temporaryStemBytes)) + ".";
}

// Stays in the target's own folder because rename cannot cross file systems.
std::filesystem::path temporaryFor(const std::filesystem::path& target)
{
    return target.parent_path() / (temporaryPrefix(target) + Uuid::random().string() + std::string(temporarySuffix));
}

bool isTemporaryName(std::string_view name, std::string_view prefix)
{
    // For "notes.txt" the prefix takes 11 bytes, so a match is exactly 11 + 36 + 4 = 51 bytes
    // long.
    constexpr std::size_t uuidLength = 36;
    if (name.size() != prefix.size() + uuidLength + temporarySuffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(temporarySuffix))
        return false;
    const std::string_view id = name.substr(prefix.size(), uuidLength);
    const auto parsed = Uuid::parse(id);
    // Comparing with the re-printed UUID refuses any spelling that parses but that temporaryFor
    // would not have written.
    return parsed && parsed->string() == id;
}

// A bare file name has an empty parent path, which can be neither opened nor listed as a folder;
// "." stands in for it.
std::filesystem::path withFolder(const std::filesystem::path& path)
{
    return path.parent_path().empty() ? std::filesystem::path(".") / path : path;
}

// The file a write to `path` replaces: `path` itself, or where a symbolic link
// there finally leads.
std::filesystem::path destination(const std::filesystem::path& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return withFolder(path);
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        fail(path, "follow the symbolic link", errno);
    std::filesystem::path target(resolved);
    std::free(resolved);
    return target;
}

} // namespace

void writeAtomically(const std::filesystem::path& path, std::string_view bytes, unsigned newFileMode)
{
    const std::filesystem::path target = destination(path);
    const std::filesystem::path folder = target.parent_path();
    const std::filesystem::path temporary = temporaryFor(target);

    struct stat existing {};
    const bool replacing = ::stat(target.c_str(), &existing) == 0;
    // A replacement starts out private, so its content is not exposed before fchmod copies the old
    // file's bits. That call also sidesteps the umask, which open applies.
    const mode_t createMode = replacing ? privateFileMode : static_cast<mode_t>(newFileMode);
    Descriptor fd(injected(WriteStep::create) ? -1 : ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode));
    if (fd.get() < 0)
        fail(path, "create a temporary file for", errno);

    const auto discard = [&](std::string_view what) {
        // Saved first, since unlink may overwrite errno.
        const int error = errno;
        ::unlink(temporary.c_str());
        fail(path, what, error);
    };

    if (replacing && ::fchmod(fd.get(), existing.st_mode & 0777) != 0)
        discard("keep the permissions of");
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = injected(WriteStep::write) ? -1 : ::write(fd.get(), bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            discard("write");
        }
        written += static_cast<std::size_t>(n);
    }
    // Must come before the rename, or a crash could leave the target's name on incomplete content.
    if (injected(WriteStep::sync) || ::fsync(fd.get()) != 0)
        discard("flush");
    // release() gives up ownership before close runs, so the destructor does not close the number
    // again even when close reports an error.
    if (injected(WriteStep::close) || ::close(fd.release()) != 0)
        discard("close");
    if (injected(WriteStep::rename) || ::rename(temporary.c_str(), target.c_str()) != 0)
        discard("replace");

    // Make the rename itself durable; the new content is already in place.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Errors are ignored from here on: the target is already replaced, and throwing would suggest
    // that the old file is still there.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

std::size_t removeStaleTemporaries(const std::filesystem::path& path)
{
    std::vector<std::filesystem::path> targets{withFolder(path)};
    try {
        const std::filesystem::path resolved = destination(path);
        if (resolved != targets.front())
            targets.push_back(resolved);
    } catch (const FileError&) {
        // A broken link: only the folder of the link itself.
    }
    std::size_t removed = 0;
    for (const auto& target : targets) {
        const std::string prefix = temporaryPrefix(target);
        std::error_code error;
        for (std::filesystem::directory_iterator entry(target.parent_path(), error), end; !error && entry != end;
             entry.increment(error)) {
            const std::filesystem::path& candidate = entry->path();
            struct stat info {};
            // lstat: a link of that name is not ours, whatever it leads to.
            if (isTemporaryName(candidate.filename().string(), prefix) && ::lstat(candidate.c_str(), &info) == 0 &&
                S_ISREG(info.st_mode) && ::unlink(candidate.c_str()) == 0)
                ++removed;
        }
    }
    return removed;
}

BoundedRead readBounded(const std::filesystem::path& path, std::size_t limit)
{
    BoundedRead result;
    // O_NONBLOCK so that opening a FIFO without a writer does not wait.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        return result;
    struct stat info {};
    // Examines the opened descriptor rather than the path, so the file checked is the one that
    // gets read.
    if (::fstat(fd.get(), &info) != 0)
        return result;
    if (!S_ISREG(info.st_mode)) {
        result.outcome = BoundedRead::Outcome::notRegularFile;
        return result;
    }
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);

    const std::size_t cap = limit + 1;
    std::string bytes;
    // One byte beyond the reported size lets the loop meet the end of the file without growing the
    // buffer. With a limit of 100, a 40-byte file gets 41 bytes and a 500-byte file gets 101. A
    // reported size of 0 is not taken as empty.
    const std::size_t first = std::min<std::size_t>(cap, info.st_size > 0 ? static_cast<std::size_t>(info.st_size) + 1 : 65536);
    bytes.reserve(first);
    Memory::prefault(bytes.data(), first);
    bytes.resize(first);
    std::size_t size = 0;
    while (size < cap) {
        if (size == bytes.size())
            bytes.resize(std::min(cap, bytes.size() * 2));
        const ssize_t n = ::read(fd.get(), bytes.data() + size, bytes.size() - size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // The outcome is still unreadable here, and the bytes read so far are dropped.
            return result;
        }
        if (n == 0)
            break;
        size += static_cast<std::size_t>(n);
    }
    bytes.resize(size);
    result.outcome = BoundedRead::Outcome::ok;
    result.overLimit = size > limit;
    result.bytes = std::move(bytes);
    return result;
}

} // namespace kx57::Files
