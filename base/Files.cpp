#include "base/Files.h"

#include "base/Unicode.h"
#include "base/Uuid.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx57::Files {

namespace {

thread_local std::optional<WriteStep> injectedFailure;

bool injected(WriteStep step)
{
    if (injectedFailure == step) {
        errno = EIO;
        return true;
    }
    return false;
}

[[noreturn]] void fail(const std::filesystem::path& path, std::string_view what, int error)
{
    throw FileError("Could not " + std::string(what) + " \"" + path.filename().string() + "\": " + std::strerror(error) + ".");
}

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

void writeAtomically(const std::filesystem::path& path, std::string_view bytes)
{
    std::filesystem::path folder = path.parent_path();
    if (folder.empty())
        folder = ".";
    // Only a prefix of the name goes into the temporary's name, so that a
    // target whose name is near the system's limit can still be written.
    const std::string name = path.filename().string();
    const std::string_view stem = Unicode::utf8Prefix(name, 128);
    const std::filesystem::path temporary = folder / ("." + std::string(stem) + "." + Uuid::random().string() + ".tmp");

    Descriptor fd(injected(WriteStep::create) ? -1 : ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (fd.get() < 0)
        fail(path, "create a temporary file for", errno);

    const auto discard = [&](std::string_view what) {
        const int error = errno;
        ::unlink(temporary.c_str());
        fail(path, what, error);
    };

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
    if (injected(WriteStep::sync) || ::fsync(fd.get()) != 0)
        discard("flush");
    if (injected(WriteStep::close) || ::close(fd.release()) != 0)
        discard("close");
    if (injected(WriteStep::rename) || ::rename(temporary.c_str(), path.c_str()) != 0)
        discard("replace");

    // Make the rename itself durable; the new content is already in place.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

BoundedRead readBounded(const std::filesystem::path& path, std::size_t limit)
{
    BoundedRead result;
    // O_NONBLOCK so that opening a FIFO without a writer does not wait.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        return result;
    struct stat info {};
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
    bytes.resize(std::min<std::size_t>(cap, info.st_size > 0 ? static_cast<std::size_t>(info.st_size) + 1 : 65536));
    std::size_t size = 0;
    while (size < cap) {
        if (size == bytes.size())
            bytes.resize(std::min(cap, bytes.size() * 2));
        const ssize_t n = ::read(fd.get(), bytes.data() + size, bytes.size() - size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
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
