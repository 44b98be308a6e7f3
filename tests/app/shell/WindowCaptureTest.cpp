/*
 * Checks that a widget, or the application's whole window, is saved as a PNG and that failures
 * come back as a line of text. The first tests call the writer directly; the later ones start the
 * application with its screenshot switch and look at the exit code, the printed line and the file.
 * The PNG is examined by its raw bytes, without an image decoder.
 */
#include "ShellTestSupport.h"

#include "app/shell/WindowCapture.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>

namespace kx57 {
namespace {

using testing::ProcessRun;
using testing::runApplication;
using testing::TempFolder;

std::string readFile(const std::filesystem::path& path)
{
    // A file that cannot be opened reads as an empty string, which then fails the signature check.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

const std::string pngSignature = "\x89PNG\r\n\x1a\n";

// Width and height from a PNG's header chunk, which follows the signature.
std::pair<std::uint32_t, std::uint32_t> pngSize(const std::string& png)
{
    // PNG numbers are big-endian: the bytes 00 00 04 B0 give 0x04B0, which is 1200. A file too
    // short makes at() throw.
    auto word = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = (value << 8) | static_cast<unsigned char>(png.at(at + i));
        return value;
    };
    // 8 bytes of signature, 4 of chunk length and 4 of chunk type put the width at 16 and the
    // height at 20.
    return {word(16), word(20)};
}

TEST(WindowCapture, WritesPngReplacingAnExistingFile)
{
    TempFolder folder;
    const auto path = folder.path() / "shot.png";
    // The unnamed stream closes at the end of this statement, so the old content is on disk before
    // the capture.
    std::ofstream(path) << "old content";
    QLabel view(QStringLiteral("KX57"));
    view.resize(120, 40);
    EXPECT_EQ(WindowCapture::write(&view, path.string()), "");
    EXPECT_TRUE(readFile(path).starts_with(pngSignature));
}

TEST(WindowCapture, FailuresAreReportedLines)
{
    TempFolder folder;
    EXPECT_EQ(WindowCapture::write(nullptr, (folder.path() / "a.png").string()), "Screenshot failed: no view");

    QLabel view(QStringLiteral("KX57"));
    const auto missing = folder.path() / "missing" / "shot.png";
    const std::string failure = WindowCapture::write(&view, missing.string());
    EXPECT_TRUE(failure.starts_with("Screenshot failed: ")) << failure;
    // A reason must follow the prefix.
    EXPECT_GT(failure.size(), std::string("Screenshot failed: ").size());
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(ScreenshotSwitch, CapturesTheWindowAndQuitsWithoutTouchingTheWorkspace)
{
    TempFolder data;
    const ProcessRun run = runApplication({"--screenshot", "shot.png"}, data.path());
    ASSERT_TRUE(run.finished) << run.err;
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "Screenshot saved: shot.png\n");
    const std::string png = readFile(data.path() / "shot.png");
    ASSERT_TRUE(png.starts_with(pngSignature));
    // The window's content alone: 1200 by 900, without the menu bar.
    EXPECT_EQ(pngSize(png), std::make_pair(std::uint32_t{1200}, std::uint32_t{900}));
    EXPECT_FALSE(std::filesystem::exists(data.workspace()));
}

TEST(ScreenshotSwitch, UnwritablePathExitsWithStatusOne)
{
    TempFolder data;
    const ProcessRun run = runApplication({"--screenshot", "missing/shot.png"}, data.path());
    ASSERT_TRUE(run.finished) << run.err;
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.starts_with("Screenshot failed: ")) << run.out;
    EXPECT_EQ(run.out.back(), '\n');
}

} // namespace
} // namespace kx57
