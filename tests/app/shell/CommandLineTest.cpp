/*
 * Pins how the argument list is read: a switch counts only as a whole argument in exact case,
 * wherever it stands, and the start keeps its state unless a switch asks for a special run.
 */
#include "app/shell/CommandLine.h"

#include <gtest/gtest.h>

namespace kx57 {
namespace {

using Arguments = std::vector<std::string>;

TEST(CommandLine, ScreenshotPathIsTheArgumentAfterTheFirstSwitch)
{
    struct Case {
        Arguments arguments;
        std::optional<std::string> path;
    };
    // The path is taken as it comes, even when it looks like a switch, as in the case with
    // --graph.
    const Case cases[] = {
        {{"kx57"}, std::nullopt},
        {{"kx57", "--screenshot"}, std::nullopt}, // last argument: no path
        {{"kx57", "--screenshot", "shot.png"}, "shot.png"},
        {{"kx57", "--screenshot", "a.png", "--screenshot", "b.png"}, "a.png"},
        {{"kx57", "--screenshot", "--graph"}, "--graph"},
        {{"kx57", "--Screenshot", "shot.png"}, std::nullopt}, // exact, case-sensitive
        {{"kx57", "--screenshot=shot.png"}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommandLine::screenshotPath(c.arguments), c.path) << c.arguments.size();
}

TEST(CommandLine, PersistsOnlyInAPlainStart)
{
    struct Case {
        Arguments arguments;
        bool persists;
    };
    // A bare --screenshot has no path and so counts as a plain start, and the last case shows that
    // a longer argument is not the switch it begins with.
    const Case cases[] = {
        {{"kx57"}, true},
        {{"kx57", "--graph", "--basic", "--shortcuts"}, true},
        {{"kx57", "--screenshot"}, true},
        {{"kx57", "--screenshot", "shot.png"}, false},
        {{"kx57", "--science-smoke-test"}, false},
        {{"kx57", "--basic-smoke-test"}, false},
        {{"kx57", "--basic-smoke-test-x"}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommandLine::persists(c.arguments), c.persists) << c.arguments.back();
}

TEST(CommandLine, SwitchesMatchWholeArgumentsAnywhere)
{
    // There is no program name here, so a match at index 0 counts as well.
    const Arguments arguments{"--graph", "x", "--basic"};
    EXPECT_TRUE(CommandLine::has(arguments, CommandLine::graph));
    EXPECT_TRUE(CommandLine::has(arguments, CommandLine::basic));
    EXPECT_FALSE(CommandLine::has(arguments, CommandLine::shortcuts));
    EXPECT_FALSE(CommandLine::has({"--graphs"}, CommandLine::graph));
}

} // namespace
} // namespace kx57
