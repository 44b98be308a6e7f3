/*
 * Checks the built-in example programs twice over: first as source text with names, sizes and ids,
 * then as compiled instructions with their jump tables. Both tests pick programs by index, so the
 * order QUAD, FIB, GUESS is itself fixed here. The tables are compared as whole maps, so an extra
 * entry fails just as a missing one does.
 */
#include "core/basic/TIBasicExamples.h"

#include "core/basic/TIBasicCompiler.h"
#include "core/basic/TIBasicStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unordered_map>

using namespace kx57;
using Table = std::unordered_map<std::int64_t, std::int64_t>;

TEST(TIBasicExamples, NamesSizesAndFreshIdentities)
{
    const auto first = TIBasicExamples::programs();
    const auto second = TIBasicExamples::programs();
    ASSERT_EQ(first.size(), 3u);
    struct Expected {
        const char* name;
        std::size_t lines;
        std::size_t bytes;
    };
    const Expected expected[] = {{"QUAD", 17, 200}, {"FIB", 12, 122}, {"GUESS", 13, 157}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(first[i].name, expected[i].name);
        EXPECT_EQ(first[i].source.size(), expected[i].bytes) << first[i].name;
        // The last line has no newline after it, hence the plus one: the 17 lines of QUAD hold 16
        // newlines.
        EXPECT_EQ(std::count(first[i].source.begin(), first[i].source.end(), '\n') + 1u, expected[i].lines);
        EXPECT_FALSE(first[i].source.ends_with("\n"));
        EXPECT_EQ(first[i].source, second[i].source);
        // The text is the same on both calls but the id is not, so the two programs also compare
        // unequal.
        EXPECT_NE(first[i].id, second[i].id);
        EXPECT_NE(first[i], second[i]);
    }
    EXPECT_NO_THROW(TIBasicStore::validate(first));
}

TEST(TIBasicExamples, CompiledShapes)
{
    const auto programs = TIBasicExamples::programs();

    const auto quad = TIBasicCompiler::compile(programs[0]);
    ASSERT_EQ(quad.instructions.size(), 17u);
    for (std::size_t i = 0; i < 17; ++i)
        EXPECT_EQ(quad.instructions[i].line, static_cast<std::int64_t>(i + 1));
    // Table entries are instruction indices from 0, while the line field counts from 1. The block
    // opened at 9 has its alternative at 12, and both lead to the end at 16; starts leads from 16
    // back to 9, not to 12.
    EXPECT_EQ(quad.ends, (Table{{3, 7}, {9, 16}, {12, 16}}));
    EXPECT_EQ(quad.starts, (Table{{7, 3}, {16, 9}}));
    EXPECT_EQ(quad.alternatives, (Table{{9, 12}}));
    EXPECT_TRUE(quad.labels.empty());
    EXPECT_EQ(quad.instructions[8].command, (BasicCommand{BasicCommand::Assign{"B²-4AC", "D"}}));

    const auto fib = TIBasicCompiler::compile(programs[1]);
    ASSERT_EQ(fib.instructions.size(), 12u);
    EXPECT_EQ(fib.ends, (Table{{5, 10}}));
    EXPECT_EQ(fib.starts, (Table{{10, 5}}));
    EXPECT_EQ(fib.instructions[2].command, (BasicCommand{BasicCommand::Input{"\"HOW MANY?\"", "N"}}));
    EXPECT_EQ(fib.instructions[11].command, (BasicCommand{BasicCommand::Pause{"\"ENTER TO FINISH\""}}));

    const auto guess = TIBasicCompiler::compile(programs[2]);
    ASSERT_EQ(guess.instructions.size(), 13u);
    EXPECT_EQ(guess.ends, (Table{{4, 11}}));
    EXPECT_EQ(guess.starts, (Table{{11, 4}}));
    EXPECT_TRUE(guess.alternatives.empty());
    EXPECT_EQ(guess.instructions[12].command,
              (BasicCommand{BasicCommand::Display{{"\"CORRECT!\"", "\"GUESSES\"", "C"}}}));
}
