/*
 * Checks how the small value types for a program, its error and its run status compare and how an
 * error reads as text.
 */
#include "core/basic/TIBasicError.h"
#include "core/basic/TIBasicProgram.h"
#include "core/basic/TIBasicStatus.h"

#include <gtest/gtest.h>

using namespace kx57;

TEST(TIBasicValueTypes, ProgramEquality)
{
    const TIBasicProgram a{Uuid::random(), "A", "Disp 1"};
    TIBasicProgram b = a;
    EXPECT_EQ(a, b);
    // The id is part of equality: the same name and source under another id is a different
    // program.
    b.id = Uuid::random();
    EXPECT_NE(a, b);
    b = a;
    b.source = "Disp 2";
    EXPECT_NE(a, b);
}

TEST(TIBasicValueTypes, ErrorDescription)
{
    const TIBasicError e("A", 12, "ERR:DIVIDE BY 0");
    EXPECT_STREQ(e.what(), "A, line 12: ERR:DIVIDE BY 0");
    // The line number is printed without digit grouping, so 1000 has no separator.
    EXPECT_EQ(TIBasicError("QUAD", 1000, "m").errorDescription(), "QUAD, line 1000: m");
    EXPECT_EQ(e, TIBasicError("A", 12, "ERR:DIVIDE BY 0"));
    EXPECT_FALSE(e == TIBasicError("A", 13, "ERR:DIVIDE BY 0"));
}

TEST(TIBasicValueTypes, StatusEqualityAndActivity)
{
    const auto menu = TIBasicStatus::waitingForInput({"MENU", "", {"A", "B"}});
    EXPECT_EQ(menu, TIBasicStatus::waitingForInput({"MENU", "", {"A", "B"}}));
    // The order of the choices counts, not just their set.
    EXPECT_NE(menu, TIBasicStatus::waitingForInput({"MENU", "", {"B", "A"}}));
    EXPECT_NE(menu, TIBasicStatus::running());
    EXPECT_TRUE(TIBasicStatus::paused().isActive());
    EXPECT_TRUE(menu.isActive());
    // A default status counts as active, as do paused and waiting for input; finished and stopped
    // do not.
    EXPECT_TRUE(TIBasicStatus().isActive());
    EXPECT_FALSE(TIBasicStatus::finished().isActive());
    EXPECT_FALSE(TIBasicStatus::stopped().isActive());
}
