/*
 * Checks how the data folder is chosen: an absolute XDG_DATA_HOME wins, then .local/share below an
 * absolute home, else the path is empty. The first test passes both values as arguments; the
 * second changes the process environment and calls the overload that reads it.
 */
#include "base/UserFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kx57 {
namespace {

TEST(UserFolders, DataHomeFollowsTheXdgRule)
{
    struct Case {
        std::optional<std::string> xdg;
        std::filesystem::path home;
        std::filesystem::path expected;
    };
    const Case cases[] = {
        {std::nullopt, "/home/u", "/home/u/.local/share"},
        {"/data", "/home/u", "/data"},
        {"", "/home/u", "/home/u/.local/share"},
        {"data", "/home/u", "/home/u/.local/share"},       // relative: ignored
        {"./data", "/home/u", "/home/u/.local/share"},
        {"../data", "/home/u", "/home/u/.local/share"},
        {"/data", "", "/data"},
        {std::nullopt, "", ""},                              // no place at all
        {"data", "home/u", ""},                              // a relative home is no place either
    };
    for (const Case& c : cases)
        EXPECT_EQ(UserFolders::dataHome(c.xdg, c.home), c.expected) << c.xdg.value_or("(unset)") << " " << c.home;
}

TEST(UserFolders, TheProcessEnvironmentGoesThroughTheSameRule)
{
    const char* savedHome = std::getenv("HOME");
    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    // Copied before the first setenv(), which may invalidate the pointers getenv() returned.
    const std::string home = savedHome ? savedHome : "";
    const std::optional<std::string> xdg = savedXdg ? std::optional<std::string>(savedXdg) : std::nullopt;

    ::setenv("HOME", "/home/someone", 1);
    ::setenv("XDG_DATA_HOME", "relative/share", 1);
    // The relative value is set but ignored, so HOME decides.
    EXPECT_EQ(UserFolders::dataHome(), "/home/someone/.local/share");
    ::setenv("XDG_DATA_HOME", "/srv/share", 1);
    EXPECT_EQ(UserFolders::dataHome(), "/srv/share");

    ::setenv("HOME", home.c_str(), 1);
    // An unset variable can't be restored with setenv(), which would leave it present but empty.
    if (xdg)
        ::setenv("XDG_DATA_HOME", xdg->c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

} // namespace
} // namespace kx57
