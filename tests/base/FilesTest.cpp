#include "base/Files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

using namespace kx57;
namespace fs = std::filesystem;

namespace {

fs::path freshFolder(const std::string& name)
{
    const fs::path dir = fs::temp_directory_path() / ("kx57-files-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string contents(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(Files, AtomicWriteReplacesAndKeepsOldOnEveryFailure)
{
    const fs::path dir = freshFolder("atomic");
    const fs::path file = dir / "w.json";
    Files::writeAtomically(file, "old");
    EXPECT_EQ(contents(file), "old");
    for (auto step : {Files::WriteStep::create, Files::WriteStep::write, Files::WriteStep::sync, Files::WriteStep::close,
                      Files::WriteStep::rename}) {
        Files::failNextWritesAt(step);
        EXPECT_THROW(Files::writeAtomically(file, "new content"), FileError);
        Files::failNextWritesAt(std::nullopt);
        EXPECT_EQ(contents(file), "old");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "temporary left behind";
    }
    Files::writeAtomically(file, "new");
    EXPECT_EQ(contents(file), "new");
    // A parent that is a regular file cannot hold the temporary.
    EXPECT_THROW(Files::writeAtomically(file / "x", "y"), FileError);
    // A name near the system's 255-byte limit still leaves room for the temporary.
    const fs::path longName = dir / (std::string(240, 'n') + ".json");
    Files::writeAtomically(longName, "long");
    EXPECT_EQ(contents(longName), "long");
    fs::remove(longName);
    fs::remove_all(dir);
}

TEST(Files, BoundedReadNeverTrustsTheSize)
{
    const fs::path dir = freshFolder("bounded");
    const fs::path file = dir / "f";
    Files::writeAtomically(file, "12345");
    auto r = Files::readBounded(file, 5);
    EXPECT_EQ(r.outcome, Files::BoundedRead::Outcome::ok);
    EXPECT_EQ(r.bytes, "12345");
    EXPECT_FALSE(r.overLimit);
    r = Files::readBounded(file, 4);
    EXPECT_TRUE(r.overLimit);
    EXPECT_EQ(r.bytes.size(), 5u);

    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(Files::readBounded(fifo, 10).outcome, Files::BoundedRead::Outcome::notRegularFile);
    EXPECT_EQ(Files::readBounded("/dev/zero", 10).outcome, Files::BoundedRead::Outcome::notRegularFile);
    EXPECT_EQ(Files::readBounded(dir, 10).outcome, Files::BoundedRead::Outcome::notRegularFile);
    EXPECT_EQ(Files::readBounded(dir / "missing", 10).outcome, Files::BoundedRead::Outcome::unreadable);
    fs::remove_all(dir);
}
