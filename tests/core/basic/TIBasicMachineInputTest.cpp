/*
 * Drives whole programs to the points where a run stops for the user: questions, menus, key reads,
 * pauses and a stop. The usual path is to run until the machine waits, check its status and
 * screen, submit an answer and run again. The answer helper returns the failure text, or an empty
 * string if nothing failed. A refused answer leaves the wait in place, so a test can go on to
 * answer the same question.
 */
#include "BasicRunSupport.h"

#include "core/engine/CalculatorError.h"

#include <gtest/gtest.h>

namespace kx57 {
namespace {

using namespace kx57::test;
using Kind = TIBasicStatus::Kind;

// --- input, menus, keys, pause, stop ---

TEST(TIBasicMachineTest, InputIntoNumbersAndStrings)
{
    auto m = machine("Input A\nInput \"NAME\",Str1\nInput Str2\nInput Str3");
    run(m);
    EXPECT_EQ(m.status(), waiting("?", "A"));
    EXPECT_EQ(m.inputRow(), 0);
    EXPECT_EQ(answer(m, "\"X\""), "TEST, line 1: ERR:DOMAIN \u2014 A numeric expression is required.");
    EXPECT_EQ(m.status(), waiting("?", "A"));
    // An answer for a numeric variable is evaluated as an expression, and its value goes to Ans as
    // well as to the variable.
    EXPECT_EQ(answer(m, "2+3"), "");
    EXPECT_EQ(m.variables().at("A"), 5);
    EXPECT_EQ(m.variables().at("Ans"), 5);
    EXPECT_EQ(m.status(), TIBasicStatus::running());

    run(m);
    EXPECT_EQ(m.status(), waiting("NAME", "Str1"));
    EXPECT_EQ(m.inputRow(), 1);
    // For a string variable, text without quotes is stored exactly as typed, leading spaces
    // included, so 1+1 further down stays three characters. An answer that opens with a quote is
    // evaluated instead, and "A"+"B" is stored as AB.
    EXPECT_EQ(answer(m, "  HELLO"), "");
    run(m);
    EXPECT_EQ(answer(m, "\"A\"+\"B\""), "");
    run(m);
    EXPECT_EQ(answer(m, "1+1"), "");
    run(m);
    EXPECT_EQ(m.status(), TIBasicStatus::finished());
    EXPECT_EQ(m.strings(), (StringVariables{{"Str1", "  HELLO"}, {"Str2", "AB"}, {"Str3", "1+1"}}));
    EXPECT_EQ(m.screen(), (Screen{"?5", "NAME  HELLO", "?AB", "?1+1", "", "", "", ""}));
    // The screen shows question and answer on one row, while the output log gives each its own
    // line.
    EXPECT_EQ(m.output(), "?\n5\nNAME\n  HELLO\n?\nAB\n?\n1+1\n");
    EXPECT_EQ(m.variables().at("Ans"), 5); // strings leave Ans alone

    auto prompt = machine("Input 5,A");
    EXPECT_EQ(run(prompt), "TEST, line 1: ERR:DOMAIN \u2014 A string expression is required.");
    auto number = machine("Input \"S\",Str1");
    run(number);
    EXPECT_EQ(answer(number, "\"\"+1"), "TEST, line 1: ERR:DOMAIN \u2014 String concatenation requires strings on both sides.");
    // This answer opens with a quote and is therefore evaluated, but the comparison yields the
    // number 1, which a string variable cannot take.
    EXPECT_EQ(answer(number, "\"5\"=\"5\""), "TEST, line 1: ERR:DOMAIN \u2014 String variables require a string.");
    EXPECT_EQ(number.status(), waiting("S", "Str1"));
}

TEST(TIBasicMachineTest, PromptAsksEachName)
{
    auto m = machine("Disp \"P\"\nPrompt A,B\nDisp A+B");
    run(m);
    EXPECT_EQ(m.status(), waiting("A=?", "A"));
    EXPECT_EQ(m.inputRow(), 1);
    EXPECT_EQ(answer(m, "4"), "");
    EXPECT_EQ(m.status(), waiting("B=?", "B"));
    EXPECT_EQ(m.inputRow(), 2);
    EXPECT_EQ(m.screen(), (Screen{"P", "A=?4", "B=?", "", "", "", "", ""}));
    m.advance(10); // still waiting: nothing runs
    // Disp and Prompt are one step each, however many names Prompt asks for.
    EXPECT_EQ(m.steps(), 2);
    // The answer to A was stored before B was asked, so this one can use it: 4*2 gives 8.
    EXPECT_EQ(answer(m, "A*2"), "");
    EXPECT_EQ(m.status(), TIBasicStatus::running());
    run(m);
    EXPECT_EQ(m.screen(), (Screen{"P", "A=?4", "B=?8", right("12"), "", "", "", ""}));
    EXPECT_EQ(m.output(), "P\nA=?\n4\nB=?\n8\n12\n");
}

TEST(TIBasicMachineTest, PromptOnAFullScreenEchoesOnTheBottomRow)
{
    auto m = machine("For(I,1,8)\nDisp I\nEnd\nPrompt A");
    run(m);
    // The eight values fill the screen, so the question scrolls it up by one row. It lands on row
    // 7, and the last value moves up to row 6.
    EXPECT_EQ(m.inputRow(), 7);
    EXPECT_EQ(answer(m, "123456789012345678"), "");
    // The echo shows the stored value in display form and not the 18 digits that were typed.
    EXPECT_EQ(m.screen()[7], "A=?1.23456789E17");
    EXPECT_EQ(m.screen()[6], right("8"));
}

TEST(TIBasicMachineTest, MenuAnswers)
{
    auto m = machine("Menu(\"M\",\"A\",A,\"B\",B,\"C\",C)\nLbl A\nDisp 1\nLbl B\nDisp 2\nLbl C\nDisp 3");
    run(m);
    const Screen menuScreen{"M", "1:A", "2:B", "3:C", "", "", "", ""};
    const std::string choose = "TEST, line 1: ERR:DOMAIN \u2014 Choose a menu item from 1 to 3.";
    for (const char* bad : {"0", "4", "1.5"})
        EXPECT_EQ(answer(m, bad), choose) << bad;
    EXPECT_EQ(answer(m, "\"2\""), "TEST, line 1: ERR:DOMAIN \u2014 A numeric expression is required.");
    EXPECT_EQ(m.status(), waiting("M", "", {"A", "B", "C"}));
    const std::string outputBefore = m.output();
    // A menu answer is evaluated too, so 1+1 picks item 2. Unlike Input, it leaves no echo on the
    // screen or in the output. The run goes on from Lbl B and falls through Lbl C, which prints 2
    // and then 3.
    EXPECT_EQ(answer(m, "1+1"), "");
    EXPECT_EQ(m.screen(), menuScreen);
    EXPECT_EQ(m.output(), outputBefore);
    run(m);
    EXPECT_EQ(m.output(), outputBefore + "2\n3\n");
}

TEST(TIBasicMachineTest, OversizedAnswerFailsWhateverWaits)
{
    // One byte over the longest expression. The limit holds even for Str1, where an answer without
    // quotes would otherwise be stored without being evaluated.
    const std::string huge(4097, '1');
    const std::string limit = "ERR:LIMIT \u2014 Expression is too long or deeply nested.";
    for (const char* source : {"Input A", "Prompt Str1", "Menu(\"M\",\"A\",A)\nLbl A"}) {
        auto m = machine(source);
        run(m);
        EXPECT_EQ(answer(m, huge), "TEST, line 1: " + limit) << source;
        EXPECT_EQ(m.status().kind(), Kind::waitingForInput) << source;
    }
}

TEST(TIBasicMachineTest, SubmitOutsideAWaitDoesNothing)
{
    auto paused = machine("Pause 7");
    run(paused);
    EXPECT_EQ(answer(paused, "1"), "");
    EXPECT_EQ(paused.status(), TIBasicStatus::paused());
    auto running = machine("Disp 1");
    // A new machine is already running before its first step, so there is no wait to answer.
    EXPECT_EQ(answer(running, "1"), "");
    auto done = machine("");
    run(done);
    EXPECT_EQ(answer(done, "1"), "");
    EXPECT_EQ(done.status(), TIBasicStatus::finished());
    auto stopped = machine("Input A");
    run(stopped);
    stopped.stop();
    EXPECT_EQ(answer(stopped, "1"), "");
    EXPECT_EQ(stopped.variables().count("A"), 0u);
}

TEST(TIBasicMachineTest, KeysAreHeldOneAtATime)
{
    auto m = machine("getKey\u2192K");
    m.enqueueKey(105);
    EXPECT_EQ(m.lastKey(), 105);
    m.enqueueKey(106);
    // The code 106 is not held, and it also drops the 105 that was waiting.
    EXPECT_EQ(m.lastKey(), 0);
    m.enqueueKey(-1);
    EXPECT_EQ(m.lastKey(), 0);
    m.enqueueKey(24);
    // The second key replaces the first before the program reads either, so K becomes 25.
    m.enqueueKey(25);
    run(m);
    EXPECT_EQ(m.variables().at("K"), 25);
    EXPECT_EQ(m.lastKey(), 0);
}

TEST(TIBasicMachineTest, GetKeyWithoutKeyEndsTheSlice)
{
    auto m = machine("Lbl A\n1\u2192X\ngetKey\u2192K\nIf K=0\nGoto A\nDisp K");
    m.advance(100);
    // The three steps are Lbl, the store and getKey. The empty read gives up the rest of the 100
    // and sets the compute count back to 0, so a loop that polls for a key does not build it up.
    EXPECT_EQ(m.steps(), 3); // ended right after the getKey
    EXPECT_EQ(m.computeSteps(), 0);
    m.advance(100);
    EXPECT_EQ(m.steps(), 7); // If, Goto (past the Lbl), store, getKey
    // K is still 0 from the last read, so the loop goes round once more before getKey takes 45 and
    // the program reaches Disp.
    m.enqueueKey(45);
    run(m);
    EXPECT_EQ(m.status(), TIBasicStatus::finished());
    EXPECT_EQ(m.output(), "45\n");
}

TEST(TIBasicMachineTest, PauseAndResume)
{
    auto m = machine("While 1\nPause \"WAIT\"\nEnd", {}, {}, 3);
    for (int i = 0; i < 5; ++i) {
        run(m);
        EXPECT_EQ(m.status(), TIBasicStatus::paused()) << i;
        // Neither an answer nor more steps get past a pause; only resume does.
        m.submit("1");
        m.advance(10);
        m.resume();
        // Resuming clears the compute count, so the endless loop starts each round from 0. The
        // second resume finds the machine running and changes nothing.
        EXPECT_EQ(m.computeSteps(), 0);
        m.resume();
        EXPECT_EQ(m.status(), TIBasicStatus::running());
    }
    // Five rounds print five rows, the fifth of which has index 4.
    EXPECT_EQ(m.screen()[4], "WAIT");
}

TEST(TIBasicMachineTest, StopKeepsTheScreen)
{
    auto m = machine("Disp 1\nInput A");
    run(m);
    EXPECT_EQ(m.inputRow(), 1);
    m.stop();
    EXPECT_EQ(m.status(), TIBasicStatus::stopped());
    // Stopping drops the wait, the pending work and the open frames, but what was on the screen
    // stays readable.
    EXPECT_FALSE(m.inputRow());
    EXPECT_FALSE(m.pending());
    EXPECT_TRUE(m.frames().empty());
    EXPECT_EQ(m.screen(), (Screen{right("1"), "?", "", "", "", "", "", ""}));
    // A stopped run is final, so neither call may bring it back.
    m.resume();
    m.advance(10);
    EXPECT_EQ(m.status(), TIBasicStatus::stopped());

    auto done = machine("Disp 1");
    run(done);
    // A stop also replaces the finished status.
    done.stop();
    EXPECT_EQ(done.status(), TIBasicStatus::stopped());
}

TEST(TIBasicMachineTest, CopiesAreIndependentRuns)
{
    auto m = machine("Input A\nDisp A");
    run(m);
    // The copy is made in the middle of a wait and carries that wait with it, so each machine
    // takes its own answer without touching the other's variables or output.
    auto copy = m;
    EXPECT_EQ(answer(m, "1"), "");
    EXPECT_EQ(answer(copy, "2"), "");
    run(m);
    run(copy);
    EXPECT_EQ(m.output(), "?\n1\n1\n");
    EXPECT_EQ(copy.output(), "?\n2\n2\n");
}

} // namespace
} // namespace kx57
