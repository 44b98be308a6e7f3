// Whole programs driven through their inputs to the end.
#include "BasicRunSupport.h"

#include "core/basic/TIBasicExamples.h"

#include <gtest/gtest.h>

namespace kx57 {
namespace {

using namespace kx57::test;

// FAIL() cannot be used in a function that returns a value, so an unknown name records a failure
// and yields an empty program.
TIBasicProgram example(const std::string& name)
{
    for (const auto& p : TIBasicExamples::programs())
        if (p.name == name)
            return p;
    ADD_FAILURE() << name;
    return {};
}

TIBasicMachine exampleMachine(const std::string& name)
{
    const auto library = TIBasicExamples::programs();
    // The clock stands still, so no slice ends for lack of time and the step counts do not depend
    // on the speed of the host.
    return TIBasicMachine(example(name), library, {}, AngleMode::radians, 100000, [] { return std::int64_t{0}; });
}

TEST(TIBasicProgramsTest, QuadWithTwoRoots)
{
    // One Prompt asks for three values and the machine waits anew for each. run returns an empty
    // string both when the machine waits and when it finishes, so the status needs its own check.
    auto m = exampleMachine("QUAD");
    EXPECT_EQ(run(m), "");
    EXPECT_EQ(m.status(), waiting("A=?", "A"));
    EXPECT_EQ(answer(m, "1"), "");
    EXPECT_EQ(answer(m, "-3"), "");
    // Input rows are counted from 0: the title is row 0, which puts the third prompt on row 3.
    EXPECT_EQ(m.inputRow(), 3);
    EXPECT_EQ(answer(m, "2"), "");
    EXPECT_EQ(run(m), "");
    EXPECT_EQ(m.status(), TIBasicStatus::finished());
    EXPECT_EQ(m.screen(), (Screen{
                              "QUADRATIC ROOTS",
                              "A=?1",
                              "B=?-3",
                              "C=?2",
                              "ROOTS",
                              "               2",
                              "               1",
                              "",
                          }));
    EXPECT_EQ(m.output(), "QUADRATIC ROOTS\nA=?\n1\nB=?\n-3\nC=?\n2\nROOTS\n2\n1\n");
    // D is the discriminant, 9-8=1, so the roots are (3+1)/2=2 and (3-1)/2=1. Ans is 1 because Y
    // was stored last.
    EXPECT_EQ(m.variables(),
              (VariableTable{{"A", 1}, {"Ans", 1}, {"B", -3}, {"C", 2}, {"D", 1}, {"X", 2}, {"Y", 1}}));
    // ClrHome, Disp, Prompt, If, store D, If, store X, store Y, Disp, End.
    EXPECT_EQ(m.steps(), 10);
    EXPECT_EQ(m.currentLine(), 17);
}

TEST(TIBasicProgramsTest, QuadRefusesAZeroLeadingTerm)
{
    auto m = exampleMachine("QUAD");
    run(m);
    for (const char* value : {"0", "1", "1"})
        EXPECT_EQ(answer(m, value), "");
    EXPECT_EQ(run(m), "");
    EXPECT_EQ(m.status(), TIBasicStatus::finished());
    EXPECT_EQ(m.screen(), (Screen{"QUADRATIC ROOTS", "A=?0", "B=?1", "C=?1", "A MUST NOT BE 0", "", "", ""}));
    EXPECT_EQ(m.steps(), 6); // ClrHome, Disp, Prompt, If (true: past the Then), Disp, Stop
    EXPECT_EQ(m.currentLine(), 7);
}

TEST(TIBasicProgramsTest, QuadWithoutRealRoots)
{
    auto m = exampleMachine("QUAD");
    run(m);
    for (const char* value : {"1", "0", "4"})
        EXPECT_EQ(answer(m, value), "");
    EXPECT_EQ(run(m), "");
    EXPECT_EQ(m.screen(), (Screen{"QUADRATIC ROOTS", "A=?1", "B=?0", "C=?4", "NO REAL ROOTS", "", "", ""}));
    // The discriminant is 0-4*1*4=-16, so the branch that stores the roots is not taken and X
    // never exists.
    EXPECT_EQ(m.variables().at("D"), -16);
    EXPECT_EQ(m.variables().count("X"), 0u);
    // Else closes the taken branch by jumping past the End, which therefore adds no step.
    EXPECT_EQ(m.steps(), 8); // ClrHome, Disp, Prompt, If, store D, If, Disp, Else
}

TEST(TIBasicProgramsTest, FibShowsFiveNumbersThenPauses)
{
    auto m = exampleMachine("FIB");
    EXPECT_EQ(run(m), "");
    EXPECT_EQ(m.status(), waiting("HOW MANY?", "N"));
    // An answer of the wrong type returns an error, but the machine goes on waiting and takes the
    // next one. The refused text reaches neither the screen nor the log.
    EXPECT_EQ(answer(m, "\"FIVE\""), "FIB, line 3: ERR:DOMAIN \u2014 A numeric expression is required.");
    EXPECT_EQ(answer(m, "5"), "");
    EXPECT_EQ(run(m), "");
    EXPECT_EQ(m.status(), TIBasicStatus::paused());
    EXPECT_EQ(m.screen(), (Screen{
                              "FIBONACCI",
                              "HOW MANY?5",
                              "               0",
                              "               1",
                              "               1",
                              "               2",
                              "               3",
                              "ENTER TO FINISH",
                          }));
    EXPECT_EQ(m.steps(), 32); // 6 before the loop, 5 passes of 5, the Pause
    m.resume();
    EXPECT_EQ(run(m), "");
    EXPECT_EQ(m.status(), TIBasicStatus::finished());
    EXPECT_EQ(m.steps(), 32);
    EXPECT_EQ(m.output(), "FIBONACCI\nHOW MANY?\n5\n0\n1\n1\n2\n3\nENTER TO FINISH\n");
    EXPECT_EQ(m.variables(),
              (VariableTable{{"A", 5}, {"Ans", 8}, {"B", 8}, {"C", 8}, {"I", 6}, {"N", 5}}));
}

TEST(TIBasicProgramsTest, FibScrollsPastTheEighthRow)
{
    // The title, the prompt, ten numbers and the closing text make 13 rows, so the first five
    // scroll off, down to the second 1.
    auto m = exampleMachine("FIB");
    run(m);
    EXPECT_EQ(answer(m, "10"), "");
    run(m);
    EXPECT_EQ(m.screen(), (Screen{
                              "               2",
                              "               3",
                              "               5",
                              "               8",
                              "              13",
                              "              21",
                              "              34",
                              "ENTER TO FINISH",
                          }));
    EXPECT_EQ(m.steps(), 6 + 10 * 5 + 1);
}

TEST(TIBasicProgramsTest, GuessCountsTheGuesses)
{
    auto m = exampleMachine("GUESS");
    EXPECT_EQ(run(m), "");
    EXPECT_EQ(m.status(), waiting("YOUR GUESS?", "G"));
    EXPECT_EQ(answer(m, "50"), "");
    EXPECT_EQ(run(m), "");
    // The refused answer does not count as a guess: C ends at 3, for 50, 10 and 42.
    EXPECT_EQ(answer(m, "\"TEN\""), "GUESS, line 6: ERR:DOMAIN \u2014 A numeric expression is required.");
    EXPECT_EQ(answer(m, "10"), "");
    EXPECT_EQ(run(m), "");
    EXPECT_EQ(m.inputRow(), 5);
    // A numeric answer may be an expression, and its value, not the typed text, is shown and
    // logged.
    EXPECT_EQ(answer(m, "6*7"), "");
    EXPECT_EQ(run(m), "");
    EXPECT_EQ(m.status(), TIBasicStatus::finished());
    EXPECT_EQ(m.screen(), (Screen{
                              "YOUR GUESS?50",
                              "LOWER",
                              "YOUR GUESS?10",
                              "HIGHER",
                              "YOUR GUESS?42",
                              "CORRECT!",
                              "GUESSES",
                              "               3",
                          }));
    EXPECT_EQ(m.output(), "GUESS MY NUMBER\nYOUR GUESS?\n50\nLOWER\nYOUR GUESS?\n10\nHIGHER\nYOUR GUESS?\n42\n"
                          "CORRECT!\nGUESSES\n3\n");
    EXPECT_EQ(m.variables(), (VariableTable{{"Ans", 3}, {"C", 3}, {"G", 42}, {"N", 42}}));
    EXPECT_EQ(m.steps(), 5 + 6 + 6 + 5 + 1);
}

TEST(TIBasicProgramsTest, StringsWithNonAsciiText)
{
    // Lengths and positions are counted in characters from 1: Str1 has 13, with the emoji as one,
    // and sub from 7 for 5 gives the second word. An arrow inside quotes is text, not a store. The
    // comparison writes its accent as a separate combining character and still holds, so both
    // Unicode forms match.
    auto m = machine("ClrHome\n"
                     "\"h\u00E9llo w\u00F6rld \U0001F600\"\u2192Str1\n"
                     "Disp length(Str1),sub(Str1,7,5)\n"
                     "sub(Str1,1,5)+\"\u2192\u03B8\"\u2192Str2\n"
                     "Disp Str2,Str1\n"
                     "If Str2=\"he\u0301llo\u2192\u03B8\":Disp \"SAME\"\n"
                     "Input \"NAME?\",Str3\n"
                     "Disp \"HI \"+Str3+\"!\"\n"
                     "Output(8,12,Str3)");
    EXPECT_EQ(run(m), "");
    EXPECT_EQ(m.status(), waiting("NAME?", "Str3"));
    EXPECT_EQ(answer(m, "Z\u00FCrich"), "");
    EXPECT_EQ(run(m), "");
    // Output at column 12 has room for five characters in the last row, so the final h is dropped.
    EXPECT_EQ(m.screen(), (Screen{
                              "              13",
                              "w\u00F6rld",
                              "h\u00E9llo\u2192\u03B8",
                              "h\u00E9llo w\u00F6rld \U0001F600",
                              "SAME",
                              "NAME?Z\u00FCrich",
                              "HI Z\u00FCrich!",
                              "           Z\u00FCric",
                          }));
    EXPECT_EQ(m.strings().at("Str3"), "Z\u00FCrich");
}

TEST(TIBasicProgramsTest, MenuWithARejectedAnswer)
{
    auto m = machine("ClrHome\n"
                     "Menu(\"PICK A COLOUR\",\"RED\",R,\"BLUE\",B)\n"
                     "Lbl R\n"
                     "Disp \"RED CHOSEN\"\n"
                     "Stop\n"
                     "Lbl B\n"
                     "Disp \"BLUE CHOSEN\"",
                     {}, {}, 100000, "COLOUR");
    EXPECT_EQ(run(m), "");
    EXPECT_EQ(m.status(), waiting("PICK A COLOUR", "", {"RED", "BLUE"}));
    // A refused choice leaves the menu open with the same items, so the next answer can still pick
    // one.
    EXPECT_EQ(answer(m, "3"), "COLOUR, line 2: ERR:DOMAIN \u2014 Choose a menu item from 1 to 2.");
    EXPECT_EQ(m.status(), waiting("PICK A COLOUR", "", {"RED", "BLUE"}));
    EXPECT_EQ(answer(m, "2"), "");
    EXPECT_EQ(run(m), "");
    EXPECT_EQ(m.status(), TIBasicStatus::finished());
    EXPECT_EQ(m.screen(), (Screen{"PICK A COLOUR", "1:RED", "2:BLUE", "BLUE CHOSEN", "", "", "", ""}));
    // ClrHome, Menu and Disp are the three steps; the choice and its jump to the label add none.
    EXPECT_EQ(m.steps(), 3);
}

TEST(TIBasicProgramsTest, SubprogramWithReturn)
{
    // Caller and callee share their variables. With A at 2, B is 4 and SMALL comes before it; with
    // A at 5, B is 25 and Return leaves before the Disp.
    const std::vector<TIBasicProgram> library{
        program("SQUARE", "A\u00B2\u2192B\nIf B>10\nReturn\nDisp \"SMALL\""),
    };
    auto m = machine("For(A,2,5,3)\nprgmSQUARE\nDisp B\nEnd\nDisp \"DONE\"", library, {}, 100000, "MAIN");
    EXPECT_EQ(run(m), "");
    EXPECT_EQ(m.screen(), (Screen{"SMALL", "               4", "              25", "DONE", "", "", "", ""}));
    EXPECT_EQ(m.currentProgram(), "MAIN");
}

TEST(TIBasicProgramsTest, RunTimeErrorNamesItsProgramAndLine)
{
    const std::vector<TIBasicProgram> library{program("SQUARE", "Disp \"IN\"\n1/B\u2192C")};
    auto m = machine("ClrHome\n0\u2192B\nprgmSQUARE\nDisp \"NEVER\"", library, {}, 100000, "MAIN");
    const std::string error = run(m);
    EXPECT_EQ(error, "SQUARE, line 2: ERR:DIVIDE BY 0");
    EXPECT_EQ(m.status(), TIBasicStatus::stopped());
    EXPECT_EQ(m.screen(), (Screen{"IN", "", "", "", "", "", "", ""}));
    // Steps inside a call go to the same total: ClrHome, the store, the call, the Disp and the
    // failing division.
    EXPECT_EQ(m.steps(), 5);
}

// Every statement kind at least once.
TEST(TIBasicProgramsTest, EveryStatementKind)
{
    // In the Repeat K becomes 1, 2 and 3, and IS> skips the Disp from 2 on, so SKIPPED appears
    // once. The While then lowers K from 3 to 1, and DS< does not skip the End because K never
    // falls below 0. That leaves K at 1, so the If shows ONE.
    auto m = machine("ClrHome:Degree\n"
                     "Prompt A,Str1\n"
                     "round(sin(A),4)\u2192S\n"
                     "Radian\n"
                     "0\u2192K\n"
                     "Repeat K=3\n"
                     "IS>(K,1)\n"
                     "Disp \"SKIPPED\"\n"
                     "End\n"
                     "While K>1\n"
                     "DS<(K,0)\n"
                     "End\n"
                     "If K=1:Then\n"
                     "Disp \"ONE\"\n"
                     "Else\n"
                     "Disp \"OTHER\"\n"
                     "End\n"
                     "Goto Z\n"
                     "Disp \"NEVER\"\n"
                     "Lbl Z\n"
                     "DelVar K\n"
                     "Output(1,10,Str1)\n"
                     "Pause\n"
                     "getKey\u2192G\n"
                     "Input \"N?\",N\n"
                     "Menu(\"END\",\"YES\",Y)\n"
                     "Lbl Y\n"
                     "Disp S,G,N\n"
                     "S+G\n"
                     "Stop\n"
                     "Disp \"NEVER\"");
    EXPECT_EQ(run(m), "");
    EXPECT_EQ(answer(m, "30"), "");
    EXPECT_EQ(answer(m, "OK"), "");
    EXPECT_EQ(run(m), "");
    EXPECT_EQ(m.status(), TIBasicStatus::paused());
    EXPECT_EQ(m.screen(), (Screen{"A=?30    OK     ", "Str1=?OK", "SKIPPED", "ONE", "", "", "", ""}));
    // The key is queued before the run goes on, so getKey finds 105 waiting.
    m.enqueueKey(105);
    m.resume();
    EXPECT_EQ(run(m), "");
    EXPECT_EQ(answer(m, "7"), "");
    EXPECT_EQ(run(m), "");
    EXPECT_EQ(m.status(), waiting("END", "", {"YES"}));
    EXPECT_EQ(answer(m, "1"), "");
    EXPECT_EQ(run(m), "");
    EXPECT_EQ(m.status(), TIBasicStatus::finished());
    // The menu cleared the earlier rows, and the results follow below its own two. S is 0.5
    // because Degree was still in force when the sine of 30 was taken.
    EXPECT_EQ(m.screen(), (Screen{"END", "1:YES", "             0.5", "             105", "               7", "", "",
                                  ""}));
    // K is absent because DelVar removed it, and the bare S+G left 105.5 in Ans.
    EXPECT_EQ(m.variables(), (VariableTable{{"A", 30}, {"Ans", 105.5}, {"G", 105}, {"N", 7}, {"S", 0.5}}));
    EXPECT_EQ(m.angleMode(), AngleMode::radians);
    EXPECT_EQ(m.currentLine(), 30);
}

} // namespace
} // namespace kx57
