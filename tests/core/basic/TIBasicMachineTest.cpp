/*
 * Checks one behaviour of the BASIC machine per test, using small programs given as source text. A
 * test builds a machine, drives it in slices with advance or up to a stopping point with run, and
 * then compares status, variables, screen, log and step count. run returns an empty string, or the
 * error with its program and line. The machine keeps its state after a failure, and several tests
 * use this to show how far an instruction got.
 */
#include "BasicRunSupport.h"

#include "core/engine/CalculatorError.h"

#include <gtest/gtest.h>

namespace kx57 {
namespace {

using namespace kx57::test;
using Kind = TIBasicStatus::Kind;

const std::string limitMessage = "ERR:DOMAIN \u2014 Instruction limit reached. Check the program's loop conditions.";

// --- construction and stepping ---

TEST(TIBasicMachineTest, ConstructionSetsUpTheRun)
{
    auto m = machine("Disp 1", {}, {{"A", 3}});
    EXPECT_EQ(m.status(), TIBasicStatus::running());
    EXPECT_EQ(m.variables(), (VariableTable{{"A", 3}, {"Ans", 0}}));
    EXPECT_EQ(m.screen(), Screen(8));
    EXPECT_EQ(m.currentProgram(), "TEST");
    EXPECT_EQ(m.currentLine(), 1);
    EXPECT_EQ(m.steps(), 0);
    EXPECT_FALSE(m.inputRow());
    EXPECT_EQ(machine("", {}, {{"Ans", 7}}).variables().at("Ans"), 7);

    // The limit is held to 1 to 100000, so 0 and -5 become 1 and 100001 becomes 100000.
    EXPECT_EQ(machine("", {}, {}, 0).stepLimit(), 1);
    EXPECT_EQ(machine("", {}, {}, -5).stepLimit(), 1);
    EXPECT_EQ(machine("", {}, {}, 100001).stepLimit(), 100000);
    EXPECT_EQ(machine("", {}, {}, 500).stepLimit(), 500);
}

TEST(TIBasicMachineTest, ConstructionFailures)
{
    // A bad library fails even when the program alone is fine.
    const std::vector<TIBasicProgram> badLibrary{program("lower", "")};
    EXPECT_THROW(machine("Disp 1", badLibrary), CalculatorError);
    EXPECT_THROW(machine("Disp 1", {}, {}, 10, "bad"), CalculatorError);
    EXPECT_THROW(machine("Disp 1", {}, {{"sin", 1}}), CalculatorError);
    // The main program's blocks are matched during construction, so this throws before a step is
    // taken. An open block in a library program is reported only at the call, as ProgramCalls
    // shows.
    try {
        machine("Disp 1\nEnd");
        FAIL();
    } catch (const TIBasicError& error) {
        EXPECT_EQ(error, TIBasicError("TEST", 2, "ERR:SYNTAX \u2014 End has no opening block."));
    }
}

TEST(TIBasicMachineTest, EmptyProgramFinishesWithoutSteps)
{
    auto m = machine("");
    m.advance(100);
    EXPECT_EQ(m.status(), TIBasicStatus::finished());
    EXPECT_EQ(m.steps(), 0);
}

TEST(TIBasicMachineTest, SliceSizeIsClamped)
{
    // The loop never ends by itself, so the count shows the slice size really used. It is held to
    // 1 to 1000: 0 runs one step, 5000 adds 1000 and 7 is taken as given.
    auto m = machine("While 1\nEnd");
    m.advance(0);
    EXPECT_EQ(m.steps(), 1);
    m.advance(5000);
    EXPECT_EQ(m.steps(), 1001);
    m.advance(7);
    EXPECT_EQ(m.steps(), 1008);
}

TEST(TIBasicMachineTest, ClockBudgetEndsSlice)
{
    // Each read moves the fake clock on by tick, and the counts fit one read per step against a
    // budget of 4000000 units. A tick of 1000000 gives 4 steps, and one of 4000000 still gives 1,
    // so the program makes progress. With a tick of 0 the full 1000 steps run.
    for (const auto& [tick, expected] : {std::pair<std::int64_t, std::int64_t>{1000000, 4}, {2000000, 2},
                                         {4000000, 1}, {0, 1000}}) {
        std::int64_t clock = 0;
        // clock is captured by reference, so it must be declared before the machine to outlive it.
        TIBasicMachine m(program("T", "While 1\nEnd"), {}, {}, AngleMode::radians, 100000, [&clock, tick = tick] {
            const std::int64_t now = clock;
            clock += tick;
            return now;
        });
        m.advance(1000);
        EXPECT_EQ(m.steps(), expected) << tick;
    }
}

TEST(TIBasicMachineTest, InstructionLimit)
{
    auto m = machine("1\u2192A\n2\u2192B", {}, {}, 1);
    EXPECT_EQ(run(m), "TEST, line 2: " + limitMessage);
    EXPECT_EQ(m.status(), TIBasicStatus::stopped());
    EXPECT_EQ(m.steps(), 1);
    EXPECT_EQ(m.variables().count("B"), 0u);

    auto endless = machine("While 1\nEnd");
    EXPECT_EQ(run(endless, 200), "TEST, line 1: " + limitMessage);
    EXPECT_EQ(endless.steps(), 100000);
    EXPECT_FALSE(endless.pending());
    EXPECT_FALSE(endless.inputRow());

    // Reading getKey is an interaction: the loop never hits the limit.
    auto polling = machine("While 1\ngetKey\u2192K\nEnd");
    for (int i = 0; i < 40000; ++i)
        polling.advance(100);
    EXPECT_EQ(polling.status(), TIBasicStatus::running());
    EXPECT_GT(polling.steps(), 100000);
}

TEST(TIBasicMachineTest, AdvanceOnlyWhileRunning)
{
    auto m = machine("Pause\nDisp 1");
    m.advance(10);
    EXPECT_EQ(m.status(), TIBasicStatus::paused());
    m.advance(10);
    EXPECT_EQ(m.steps(), 1);
    m.resume();
    m.advance(10);
    EXPECT_EQ(m.status(), TIBasicStatus::finished());
    EXPECT_EQ(m.steps(), 2);
    m.advance(10);
    EXPECT_EQ(m.steps(), 2);
}

TEST(TIBasicMachineTest, RunTimeErrorKeepsWhatWasDone)
{
    // Disp evaluates and prints its values one by one, so 1 is shown before 1/0 fails and 3 is
    // never reached. The failing instruction counts as a step, unlike one refused by the limit.
    auto m = machine("ClrHome\nDisp 1,1/0,3");
    EXPECT_EQ(run(m), "TEST, line 2: ERR:DIVIDE BY 0");
    EXPECT_EQ(m.status(), TIBasicStatus::stopped());
    EXPECT_EQ(m.screen(), (Screen{right("1"), "", "", "", "", "", "", ""}));
    EXPECT_EQ(m.output(), "1\n");
    EXPECT_EQ(m.steps(), 2);
    m.advance(10);
    EXPECT_EQ(m.steps(), 2);
}

// A skip over the last instruction must end the frame, not read past it.
TEST(TIBasicMachineTest, SkipPastTheLastInstructionFinishesTheFrame)
{
    // With A at 1 each tail does skip: IS> raises A to 2, above 0, and DS< lowers it to 0, below
    // 9.
    for (const char* tail : {"If 0", "IS>(A,0)", "DS<(A,9)"}) {
        auto m = machine(std::string("1\u2192A\n") + tail);
        EXPECT_EQ(run(m), "") << tail;
        EXPECT_EQ(m.status(), TIBasicStatus::finished()) << tail;
        EXPECT_EQ(m.steps(), 2) << tail;
    }
    // In a called program the same skip must return to the caller. The call, the store, the If in
    // SUB, Disp B and the last If make 5 steps.
    const std::vector<TIBasicProgram> library{program("SUB", "1\u2192B\nIf 0")};
    auto m = machine("prgmSUB\nDisp B\nIf 0", library);
    EXPECT_EQ(run(m), "");
    EXPECT_EQ(m.status(), TIBasicStatus::finished());
    EXPECT_EQ(m.output(), "1\n");
    EXPECT_EQ(m.steps(), 5);
}

TEST(TIBasicMachineTest, CallsUseThePassedProgramAndCacheCompiledCode)
{
    // The library holds an older MAIN; a recursive call runs the passed text.
    const std::vector<TIBasicProgram> library{program("MAIN", "Disp \"OLD\""), program("SUB", "A+1\u2192A")};
    // A starts undefined and reads as 0. The first MAIN raises it to 2, the second to 4, and the
    // third finds A<3 false, so three levels display 4 as they unwind. SUB is called four times
    // but compiled once.
    TIBasicMachine m(program("MAIN", "If A<3\nThen\nprgmSUB\nprgmSUB\nprgmMAIN\nEnd\nDisp A"), library, {},
                     AngleMode::radians, 100000, [] { return std::int64_t{0}; });
    EXPECT_EQ(run(m), "");
    EXPECT_EQ(m.output(), "4\n4\n4\n");
    EXPECT_EQ(m.compiledCount(), 2u);
}

// --- commands ---

TEST(TIBasicMachineTest, DisplayAlignsNumbersRight)
{
    auto m = machine("Disp 5,\"LEFT\"");
    EXPECT_EQ(run(m), "");
    EXPECT_EQ(m.screen(), (Screen{"               5", "LEFT", "", "", "", "", "", ""}));
    EXPECT_EQ(m.output(), "5\nLEFT\n");
}

TEST(TIBasicMachineTest, DisplayCutsLongTextOnTheScreenOnly)
{
    // The number has 17 characters, so the 16-column screen shows E-10 where the log has E-100.
    auto m = machine("Disp -1.234567891/10^100,\"ABCDEFGHIJKLMNOPQRST\",\"\u00E9\u03B8\"");
    EXPECT_EQ(run(m), "");
    EXPECT_EQ(m.screen(), (Screen{"-1.234567891E-10", "ABCDEFGHIJKLMNOP", "\u00E9\u03B8", "", "", "", "", ""}));
    EXPECT_EQ(m.output(), "-1.234567891E-100\nABCDEFGHIJKLMNOPQRST\n\u00E9\u03B8\n");
}

TEST(TIBasicMachineTest, NinthLineScrolls)
{
    auto m = machine("For(I,1,9)\nDisp I\nEnd");
    EXPECT_EQ(run(m), "");
    EXPECT_EQ(m.screen(), (Screen{right("2"), right("3"), right("4"), right("5"), right("6"), right("7"), right("8"),
                                  right("9")}));
    // displayRow counts the rows in use, so it stays at 8 while further lines push the top one
    // out.
    EXPECT_EQ(m.displayRow(), 8);
    EXPECT_EQ(m.variables().at("I"), 10);
}

TEST(TIBasicMachineTest, OutputWritesInPlaceAndWraps)
{
    // ABC at column 15 runs on into row 2, but the Y after the last cell of row 8 is dropped
    // without scrolling. A row that is written to is filled with spaces to 16 columns, while the
    // empty text leaves row 5 untouched. Numbers start at the given column instead of being
    // aligned right.
    auto m = machine("Disp \"TOP\"\nOutput(1,15,\"ABC\")\nOutput(8,16,\"XY\")\nOutput(4,1,12)\nOutput(5,2,\"\")\n"
                     "Output(4,3,\"\u00E9\")");
    EXPECT_EQ(run(m), "");
    EXPECT_EQ(m.screen(), (Screen{"TOP           AB", "C               ", "", "12\u00E9             ", "", "", "",
                                  "               X"}));
    EXPECT_EQ(m.output(), "TOP\nABC\nXY\n12\n\n\u00E9\n");
    EXPECT_EQ(m.displayRow(), 1);

    const std::string coordinates = "ERR:DOMAIN \u2014 Output coordinates must be row 1\u20138, column 1\u201316.";
    for (const char* bad : {"Output(0,1,1)", "Output(9,1,1)", "Output(1,17,1)", "Output(1,2.5,1)"}) {
        auto n = machine(bad);
        EXPECT_EQ(run(n), "TEST, line 1: " + coordinates) << bad;
    }
}

TEST(TIBasicMachineTest, ForLoops)
{
    // The end value is included and the sign of the increment sets the direction: 10 to 1 by -3
    // runs for 10, 7, 4 and 1, and 1 to 3 by -1 not at all.
    const std::pair<const char*, double> cases[] = {
        {"For(I,1,3)\nC+1\u2192C\nEnd", 3},
        {"For(I,3,1)\nC+1\u2192C\nEnd", 0},
        {"For(I,1,3,-1)\nC+1\u2192C\nEnd", 0},
        {"For(I,10,1,-3)\nC+1\u2192C\nEnd", 4},
        {"For(I,0,1,0.25)\nC+1\u2192C\nEnd", 5},
    };
    for (const auto& [source, count] : cases) {
        auto m = machine(source);
        EXPECT_EQ(run(m), "") << source;
        EXPECT_EQ(m.variables().count("C") ? m.variables().at("C") : 0, count) << source;
    }
    // A finished loop leaves the first value beyond its end, here 4, but a loop that is never
    // entered leaves the start value.
    auto up = machine("For(I,1,3)\nEnd");
    run(up);
    EXPECT_EQ(up.variables().at("I"), 4);
    auto skipped = machine("For(I,3,1)\nEnd");
    run(skipped);
    EXPECT_EQ(skipped.variables().at("I"), 3);

    auto tiny = machine("For(I,10^20,10^21)\nEnd");
    EXPECT_EQ(run(tiny), "TEST, line 2: ERR:DOMAIN \u2014 For increment is too small to change the variable.");
    auto zero = machine("For(I,1,2,0)\nEnd");
    EXPECT_EQ(run(zero), "TEST, line 1: ERR:DOMAIN \u2014 For increment cannot be zero.");
    auto text = machine("For(I,1,\"A\")\nEnd");
    EXPECT_EQ(run(text), "TEST, line 1: ERR:DOMAIN \u2014 A numeric expression is required.");
}

TEST(TIBasicMachineTest, WhileAndRepeat)
{
    auto falseWhile = machine("While 0\nDisp 1\nEnd\nDisp 2");
    run(falseWhile);
    EXPECT_EQ(falseWhile.output(), "2\n");

    auto counting = machine("While A<3\nA+1\u2192A\nEnd");
    run(counting);
    EXPECT_EQ(counting.variables().at("A"), 3);
    EXPECT_TRUE(counting.frames().empty());

    auto once = machine("Repeat 1\nA+1\u2192A\nEnd");
    run(once);
    EXPECT_EQ(once.variables().at("A"), 1);
    auto repeat = machine("Repeat A\u22655\nA+1\u2192A\nEnd");
    run(repeat);
    EXPECT_EQ(repeat.variables().at("A"), 5);
    // Repeat is one step, and each of the five passes adds a store and an End. End tests the
    // condition without executing Repeat again.
    EXPECT_EQ(repeat.steps(), 1 + 5 * 2);
}

TEST(TIBasicMachineTest, IfThenElse)
{
    // Without Then, an If governs just the next instruction. In the last case the false If skips
    // only the inner If, so its Disp runs.
    const std::pair<const char*, const char*> cases[] = {
        {"If 1\nThen\nDisp 1\nElse\nDisp 2\nEnd\nDisp 3", "1\n3\n"},
        {"If 0\nThen\nDisp 1\nElse\nDisp 2\nEnd\nDisp 3", "2\n3\n"},
        {"If 0:Then:Disp 1:End:Disp 3", "3\n"},
        {"If 0\nDisp 1\nDisp 2", "2\n"},
        {"If 5\nDisp 1\nDisp 2", "1\n2\n"},
        {"If 0\nIf 1\nDisp 1", "1\n"},
    };
    for (const auto& [source, output] : cases) {
        auto m = machine(source);
        EXPECT_EQ(run(m), "") << source;
        EXPECT_EQ(m.output(), output) << source;
    }
    auto text = machine("If \"A\"\nDisp 1");
    EXPECT_EQ(run(text), "TEST, line 1: ERR:DOMAIN \u2014 A numeric expression is required.");
}

TEST(TIBasicMachineTest, GotoAndLoops)
{
    // Leaving a loop by Goto drops it.
    auto out = machine("For(I,1,5)\nIf I=2\nGoto X\nEnd\nLbl X\nDisp I");
    EXPECT_EQ(run(out), "");
    EXPECT_EQ(out.output(), "2\n");
    EXPECT_TRUE(out.frames().empty());

    // Entering a body by Goto fails at its End.
    auto in = machine("Goto IN\nFor(I,1,5)\nLbl IN\nDisp 1\nEnd");
    EXPECT_EQ(run(in), "TEST, line 5: ERR:SYNTAX \u2014 Cannot enter a loop body through Goto without its opening "
                       "instruction.");
    EXPECT_EQ(in.output(), "1\n");

    // A backwards Goto inside the body keeps the loop.
    auto inside = machine("For(I,1,2)\nLbl A\nB+1\u2192B\nIf B=1\nGoto A\nEnd");
    EXPECT_EQ(run(inside), "");
    // The first pass stores B twice because B=1 jumps back, and the second pass once. Had the jump
    // dropped the loop, End would fail.
    EXPECT_EQ(inside.variables().at("B"), 3);

    auto unknown = machine("Goto Q");
    EXPECT_EQ(run(unknown), "TEST, line 1: ERR:SYNTAX \u2014 Unknown label Q.");
}

TEST(TIBasicMachineTest, SkipCommands)
{
    // The variable is changed first and then compared strictly: IS> takes 5 to 6 and skips, but 4
    // to 5 is not above 5. An undefined A counts as 0, so DS< takes it to -1 and skips.
    const struct {
        const char* source;
        double value;
        double answer; // the skip commands leave Ans alone
        const char* output;
    } cases[] = {
        {"5\u2192A\nIS>(A,5)\nDisp 1\nDisp 2", 6, 5, "2\n"},
        {"4\u2192A\nIS>(A,5)\nDisp 1\nDisp 2", 5, 4, "1\n2\n"},
        {"DS<(A,0)\nDisp 1\nDisp 2", -1, 0, "2\n"},
        {"5\u2192A\nDS<(A,3)\nDisp 1", 4, 5, "1\n"},
    };
    for (const auto& c : cases) {
        auto m = machine(c.source);
        EXPECT_EQ(run(m), "") << c.source;
        EXPECT_EQ(m.variables().at("A"), c.value) << c.source;
        EXPECT_EQ(m.variables().at("Ans"), c.answer) << c.source;
        EXPECT_EQ(m.output(), c.output) << c.source;
    }
}

TEST(TIBasicMachineTest, SkipValueFailureKeepsTheStep)
{
    // A is stored before the bound is evaluated, so it stays at 6 although the instruction fails.
    auto m = machine("5\u2192A\nIS>(A,\"X\")");
    EXPECT_EQ(run(m), "TEST, line 2: ERR:DOMAIN \u2014 A numeric expression is required.");
    EXPECT_EQ(m.variables().at("A"), 6);
}

TEST(TIBasicMachineTest, StoresAndAnswer)
{
    auto m = machine("3\u2192A\n\"HI\"\u2192Str1\n\"X\"\n7\nDelVar A\nDelVar Str1\nDelVar Q");
    EXPECT_EQ(run(m), "");
    EXPECT_EQ(m.variables(), (VariableTable{{"Ans", 7}}));
    EXPECT_TRUE(m.strings().empty());

    auto strings = machine("\"AB\"\u2192Str1\nStr1+Str1\u2192Str2\n\"\"\u2192Str0");
    run(strings);
    EXPECT_EQ(strings.strings(), (StringVariables{{"Str0", ""}, {"Str1", "AB"}, {"Str2", "ABAB"}}));
    EXPECT_EQ(strings.variables().at("Ans"), 0); // strings leave Ans alone

    const std::pair<const char*, std::string> failures[] = {
        {"5\u2192Str1", "ERR:DOMAIN \u2014 String variables require a string."},
        {"\"A\"\u2192A", "ERR:DOMAIN \u2014 A numeric expression is required."},
    };
    for (const auto& [source, message] : failures) {
        auto f = machine(source);
        EXPECT_EQ(run(f), "TEST, line 1: " + message) << source;
    }

    // String variables stop at 4096 bytes.
    std::string doubling = "\"" + std::string(2048, 'x') + "\"\u2192Str1\nStr1+Str1\u2192Str1\nStr1+\"y\"\u2192Str1";
    auto big = machine(doubling);
    EXPECT_EQ(run(big), "TEST, line 3: ERR:LIMIT \u2014 Expression is too long or deeply nested.");
    EXPECT_EQ(big.strings().at("Str1").size(), 4096u);
}

TEST(TIBasicMachineTest, AngleModeCommands)
{
    auto m = machine("Degree\nsin(90)\u2192A\nRadian\nsin(0)\u2192B");
    EXPECT_EQ(run(m), "");
    EXPECT_EQ(m.variables().at("A"), 1);
    EXPECT_EQ(m.angleMode(), AngleMode::radians);
    auto d = machine("Degree");
    run(d);
    EXPECT_EQ(d.angleMode(), AngleMode::degrees);
}

TEST(TIBasicMachineTest, ProgramCalls)
{
    const std::vector<TIBasicProgram> library{
        program("R", "D+1\u2192D\nprgmR"),
        program("RET", "Disp 1\nReturn\nDisp 2"),
        program("STOPS", "Stop\nDisp 2"),
        program("BAD", "Disp 1\nFor(I,1,2)"),
        program("FAILS", "\n1/0"),
    };
    // The main program holds one of the 32 frames, so R gets 31 and adds 1 to D in each. An error
    // does not unwind the frames, so all 32 can still be counted.
    auto deep = machine("prgmR", library);
    EXPECT_EQ(run(deep), "R, line 2: ERR:DOMAIN \u2014 Program call depth exceeds 32.");
    EXPECT_EQ(deep.variables().at("D"), 31);
    EXPECT_EQ(deep.frames().size(), 32u);

    auto ret = machine("prgmRET\nDisp 3", library);
    EXPECT_EQ(run(ret), "");
    EXPECT_EQ(ret.output(), "1\n3\n");

    auto mainReturn = machine("Disp 1\nReturn\nDisp 2");
    run(mainReturn);
    EXPECT_EQ(mainReturn.status(), TIBasicStatus::finished());
    EXPECT_EQ(mainReturn.output(), "1\n");

    auto stops = machine("prgmSTOPS\nDisp 3", library);
    EXPECT_EQ(run(stops), "");
    EXPECT_EQ(stops.status(), TIBasicStatus::finished());
    EXPECT_EQ(stops.output(), "");

    auto missing = machine("prgmNOPE", library);
    EXPECT_EQ(run(missing), "TEST, line 1: ERR:UNDEFINED \u2014 prgmNOPE has no value.");

    // BAD is compiled at the call and fails before it gets a frame, so its Disp 1 does not run and
    // TEST stays current. FAILS below does get its frame and is current when it stops.
    auto bad = machine("Disp 0\nprgmBAD", library);
    EXPECT_EQ(run(bad), "BAD, line 2: ERR:SYNTAX \u2014 Missing End for this block.");
    EXPECT_EQ(bad.currentProgram(), "TEST");

    auto fails = machine("prgmFAILS", library);
    EXPECT_EQ(run(fails), "FAILS, line 2: ERR:DIVIDE BY 0");
    EXPECT_EQ(fails.currentProgram(), "FAILS");
    EXPECT_EQ(fails.currentLine(), 2);
}

TEST(TIBasicMachineTest, MenuShowsChoices)
{
    // Menu clears the screen, so the 1 disappears there but stays in the log.
    auto m = machine("Disp 1\nMenu(\"CHOOSE\",\"ONE\",A,\"TWO\",B)\nLbl A\nLbl B");
    run(m);
    EXPECT_EQ(m.status(), waiting("CHOOSE", "", {"ONE", "TWO"}));
    EXPECT_EQ(m.screen(), (Screen{"CHOOSE", "1:ONE", "2:TWO", "", "", "", "", ""}));
    EXPECT_EQ(m.displayRow(), 3);
    EXPECT_EQ(m.output(), "1\nCHOOSE\n1:ONE\n2:TWO\n");
    EXPECT_FALSE(m.inputRow());

    // The labels are checked before the menu is drawn, so a missing one leaves the earlier screen
    // in place.
    auto missing = machine("Disp 1\nMenu(\"T\",\"A\",A,\"B\",B,\"C\",C)\nLbl A\nLbl B");
    EXPECT_EQ(run(missing), "TEST, line 2: ERR:SYNTAX \u2014 Unknown label C.");
    EXPECT_EQ(missing.screen()[0], right("1"));
    auto number = machine("Menu(1,\"A\",A)\nLbl A");
    EXPECT_EQ(run(number), "TEST, line 1: ERR:DOMAIN \u2014 A string expression is required.");
}

TEST(TIBasicMachineTest, OutputLogDropsOldestCharacters)
{
    // 4000 bytes a line (3999 characters and the line feed).
    auto m = machine("\"" + std::string(3999, 'x') + "\"\u2192Str1\nFor(I,1,17)\nDisp Str1\nEnd\nDisp \"END\"");
    EXPECT_EQ(run(m), "");
    const std::string& log = m.output();
    EXPECT_LE(log.size(), 65536u);
    // The seventeenth line brings the log to 68000 bytes, 2464 over 65536. A block of 4096 goes
    // rather than just the excess, leaving 63904, and END with its line feed makes 63908.
    EXPECT_EQ(log.size(), 17 * 4000 + 4 - 4096u);
    EXPECT_TRUE(log.ends_with("x\nEND\n"));
}

} // namespace
} // namespace kx57
