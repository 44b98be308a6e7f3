// Whole programs driven through their inputs to the end: one text file each
// in tests/core/basic/programs, every file found there is a test.
#include "BasicRunSupport.h"
#include "ProgramFile.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace kx57 {
namespace {

using namespace kx57::test;
namespace fs = std::filesystem;

// The error code makes a directory that cannot be opened yield an empty list rather than an
// exception, which matters because this runs while tests are being registered, outside any test
// body. Only the extension is checked, so a directory named like "x.txt" would be listed too; the
// test body tells the two apart.
std::vector<fs::path> programFiles()
{
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(KX57_SOURCE_DIR "/tests/core/basic/programs", error))
        if (entry.path().extension() == ".txt")
            files.push_back(entry.path());
    // Directory iteration has no specified order, so sorting keeps the order of the tests the same
    // on every file system.
    std::sort(files.begin(), files.end());
    return files;
}

// GoogleTest accepts only letters, digits and underscores in a parameter name, and the names must
// be unique. "a-b.txt" becomes "a_b", so a second file called "a_b.txt" would collide with it;
// stems have to differ in more than punctuation.
std::string testName(const testing::TestParamInfo<fs::path>& info)
{
    std::string name = info.param.stem().string();
    // The cast is needed because isalnum is undefined for a negative char, which the bytes of a
    // non-ASCII file name can be.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

// Both the program files and the tests below start their machine here, so they share one fixed
// setup: radians, the same numeric limit and a callable that returns 0 each time. Nothing in it
// varies from run to run. Errors thrown while constructing pass through to the caller.
TIBasicMachine start(const ProgramFile& file)
{
    return TIBasicMachine(file.program, file.library, {}, AngleMode::radians, 100000, [] { return std::int64_t{0}; });
}

class TIBasicProgramsTest : public testing::TestWithParam<fs::path> {};

// Reading, parsing and starting each need the result of the stage before, so a failure there ends
// the test. Steps differ: they act on one machine, each seeing the state the previous one left,
// and a failed expectation in one does not keep the loop from applying the next. The first failure
// reported is therefore the one to look at, as later ones may follow from it.
TEST_P(TIBasicProgramsTest, RunsAsWritten)
{
    const std::string path = GetParam().string();
    // Binary mode keeps carriage returns in the text on every platform. The parser rejects them by
    // line, which it could not do if the stream had already translated them.
    std::ifstream in(GetParam(), std::ios::binary);
    // On some platforms a directory opens as a stream without complaint, so the file type is
    // checked as well as the stream.
    ASSERT_TRUE(in && fs::is_regular_file(GetParam())) << "cannot read " << path;
    std::ostringstream text;
    text << in.rdbuf();

    // The optional lets the value be made inside the try block and still be used after it. The
    // same pattern serves the machine below.
    std::optional<ProgramFile> file;
    try {
        file = parseProgramFile(text.str(), path);
    } catch (const ProgramFileError& error) {
        FAIL() << error.what();
    }
    std::optional<TIBasicMachine> m;
    try {
        m.emplace(start(*file));
    } catch (const std::exception& error) {
        FAIL() << path << ": the program does not start: " << error.what();
    }
    for (const ProgramFile::Step& step : file->steps) {
        // Failures are raised inside the step's own code, so the trace adds the text file, line
        // and wording of the step being applied. It is rebuilt on each pass and ends with it. The
        // path is a local of the test, so the pointer handed over stays valid throughout.
        const testing::ScopedTrace trace(path.c_str(), step.line, step.text);
        step.apply(*m);
    }
}

// The directory is read when the test program registers its tests, not when it is compiled, so a
// new text file is picked up without a rebuild. The tests are named
// Files/TIBasicProgramsTest.RunsAsWritten/ followed by the cleaned stem.
INSTANTIATE_TEST_SUITE_P(Files, TIBasicProgramsTest, testing::ValuesIn(programFiles()), testName);

TEST(TIBasicProgramFileTest, SectionsKeepTheirSourceAsWritten)
{
    const ProgramFile file = parseProgramFile("# what it shows\n"
                                              "== program MAIN\n"
                                              "# a source line, not a comment\n"
                                              "Disp 1  \n"
                                              "\n"
                                              "== program SUB\n"
                                              "Disp 2\n"
                                              "== steps\n"
                                              "# a comment\n"
                                              "run\n"
                                              "error SUB, line 1: ERR\n"
                                              "\n"
                                              "screen\n"
                                              "|1  |\n"
                                              "||\n||\n||\n||\n||\n||\n||\n"
                                              "steps 2",
                                              "t.txt");
    // The first program section is the one that runs; the one after it goes to the library.
    EXPECT_EQ(file.program.name, "MAIN");
    // Within a source, a leading # and the two trailing spaces survive, while the blank line
    // before the next section and the final line feed are dropped.
    EXPECT_EQ(file.program.source, "# a source line, not a comment\nDisp 1  ");
    ASSERT_EQ(file.library.size(), 1u);
    EXPECT_EQ(file.library[0].name, "SUB");
    EXPECT_EQ(file.library[0].source, "Disp 2");
    // The error line belongs to the run above it and the rows belong to the screen step, so three
    // steps remain.
    ASSERT_EQ(file.steps.size(), 3u);
    // A step carries the number of its own first line, counted from 1 over the whole file with
    // comments and blanks included. The screen stands at 13 and its eight rows fill 14 to 21,
    // which puts the last step at 22; that step is read although no line feed ends it.
    EXPECT_EQ(file.steps[0].line, 10);
    EXPECT_EQ(file.steps[1].line, 13);
    EXPECT_EQ(file.steps[2].line, 22);
    EXPECT_EQ(file.steps[2].text, "steps 2");
}

TEST(TIBasicProgramFileTest, AnExampleIsTheShippedOne)
{
    const ProgramFile file = parseProgramFile("== example FIB\n== steps\n", "t.txt");
    EXPECT_EQ(file.program.name, "FIB");
    // Just the first 28 characters are compared: 8 for the first line, 17 for the second and 3 of
    // the third, line feeds included. The rest of the example can change without touching this
    // test.
    EXPECT_EQ(file.program.source.substr(0, 28), "ClrHome\nDisp \"FIBONACCI\"\nInp");
    ASSERT_EQ(file.library.size(), 3u);
    EXPECT_TRUE(file.steps.empty());
}

// Every kind of expectation, given a wrong value, fails once; so does a run or
// an answer that was expected to fail and did not.
TEST(TIBasicProgramFileTest, EveryExpectationCatchesAWrongValue)
{
    // The program stores "X" and 7, then waits at Input, and the steps in between are wrong about
    // that state: N has no value yet, Q and Str9 were never stored, B does exist. The run and the
    // final answer both succeed, so their error lines are what fails. The answer has to stay last,
    // because it ends the wait the status steps are about.
    const ProgramFile file = parseProgramFile("== program TEST\n"
                                              "Disp \"A\"\n"
                                              "\"X\"\u2192Str1\n"
                                              "7\u2192B\n"
                                              "Input \"N?\",N\n"
                                              "== steps\n"
                                              "run\n"
                                              "error NOT THIS\n"
                                              "status finished\n"
                                              "status waiting \"N?\" M\n"
                                              "status menu \"N?\"\n"
                                              "screen\n"
                                              "|A|\n|N? |\n||\n||\n||\n||\n||\n||\n"
                                              "output\n"
                                              "|A|\n"
                                              "variables B=7 N=0\n"
                                              "variable B 8\n"
                                              "variable Q 1\n"
                                              "no variable B\n"
                                              "string Str1 Y\n"
                                              "string Str9 X\n"
                                              "steps 99\n"
                                              "line 1\n"
                                              "input row 5\n"
                                              "current program OTHER\n"
                                              "angle degrees\n"
                                              "answer 1\n"
                                              "error NOT THIS\n",
                                              "t.txt");
    auto m = start(file);
    for (const ProgramFile::Step& step : file.steps) {
        // A fresh array for each step keeps the count per step. Zero would mean a wrong value went
        // unnoticed, two that one mistake was reported twice.
        testing::TestPartResultArray results;
        {
            // The inner block ends the interception before the count is checked. Otherwise a
            // failure of that check would itself be caught in the array and never reach the real
            // report.
            const testing::ScopedFakeTestPartResultReporter reporter(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
            step.apply(m);
        }
        EXPECT_EQ(results.size(), 1) << step.text;
    }
}

TEST(TIBasicProgramFileTest, MalformedFilesNameTheirLine)
{
    struct Case {
        const char* text;
        const char* message;
    };
    const std::string steps = "== program A\nDisp 1\n== steps\n";
    const Case cases[] = {
        {"Disp 1\n", "t.txt:1: expected a # comment or a section header such as \"== program NAME\""},
        {"", "t.txt:1: the file has no \"== steps\" section"},
        {"== program A\r\nDisp 1\r\n== steps\r\n",
         "t.txt:1: the line ends in a carriage return: write the file with line feeds only"},
        {"# only\n== program A\nDisp 1\n", "t.txt:3: the file has no \"== steps\" section"},
        {"== steps\nrun\n", "t.txt:1: a program or example section comes before the steps"},
        {"== program A\n== steps\n== program B\n", "t.txt:3: the \"== steps\" section comes last"},
        {"== program\n== steps\n", "t.txt:1: expected \"== program NAME\""},
        {"== program A B\n== steps\n", "t.txt:1: expected \"== program NAME\""},
        {"== programs A\n", "t.txt:1: unknown section \"== programs A\": expected program NAME, example NAME or steps"},
        {"== steps now\n", "t.txt:1: expected \"== steps\""},
        {"== example NOPE\n== steps\n", "t.txt:1: no shipped example is named NOPE"},
        {"== example QUAD\nDisp 1\n== steps\n", "t.txt:2: an example's source is the shipped one: its section has no body"},
        {"== program A\n== example QUAD\n== steps\n",
         "t.txt:2: a file runs one shipped example or its own programs, not both"},
        {"== example QUAD\n== program A\n== steps\n",
         "t.txt:2: a file runs one shipped example or its own programs, not both"},
    };
    const Case stepCases[] = {
        {"run now\n", "t.txt:4: this step takes nothing after it"},
        {"error X\n", "t.txt:4: an error line follows the run or answer that fails"},
        {"run\n\nerror X\n", "t.txt:6: an error line follows the run or answer that fails"},
        {"answer 1\nerror\n", "t.txt:5: an error line gives the error's text"},
        {"screen\n|1|\n|2|\n", "t.txt:4: a screen has 8 rows, this one 2 (from line 5)"},
        {"screen\n||\n||\n||\n||\n||\n||\n||\n||\n||\n", "t.txt:4: a screen has 8 rows, this one 9 (from line 5)"},
        {"output\n|ab\n", "t.txt:5: a row is written between two | and ends with the second"},
        {"output\n|\n", "t.txt:5: a row is written between two | and ends with the second"},
        {"run\n|x|\n", "t.txt:5: a row belongs right below screen or output"},
        {"steps 1.5\n", "t.txt:4: \"1.5\" is not a number"},
        {"line\n", "t.txt:4: \"\" is not a number"},
        {"key 1e2\n", "t.txt:4: \"1e2\" is not a number"},
        {"variable A 1x\n", "t.txt:4: \"1x\" is not a number"},
        {"variable A\n", "t.txt:4: expected \"variable NAME VALUE\""},
        {"variables A\n", "t.txt:4: expected NAME=VALUE, not \"A\""},
        {"variables =1\n", "t.txt:4: expected NAME=VALUE, not \"=1\""},
        {"no variable\n", "t.txt:4: expected \"no variable NAME\""},
        {"string\n", "t.txt:4: expected \"string NAME TEXT\""},
        {"current program A B\n", "t.txt:4: expected \"current program NAME\""},
        {"status waiting \"A=?\n", "t.txt:4: a quoted text is not closed"},
        {"status waiting \"A\"B C\n", "t.txt:4: a space follows a quoted text"},
        {"status waiting A=? A\n", "t.txt:4: expected status running, paused, finished, stopped, waiting \"PROMPT\" "
                                   "VARIABLE or menu \"TITLE\" \"CHOICE\"..."},
        {"status\n", "t.txt:4: expected status running, paused, finished, stopped, waiting \"PROMPT\" VARIABLE or "
                     "menu \"TITLE\" \"CHOICE\"..."},
        {"angle gradians\n", "t.txt:4: expected \"angle radians\" or \"angle degrees\""},
        {"jump 3\n", "t.txt:4: unknown step \"jump 3\""},
        {"runs\n", "t.txt:4: unknown step \"runs\""},
    };
    // The whole message is compared, line number included. An accepted text adds a failure without
    // ending the test, so the remaining cases still run.
    auto expectFailure = [](const std::string& text, const std::string& message) {
        try {
            parseProgramFile(text, "t.txt");
            ADD_FAILURE() << "accepted: " << text;
        } catch (const ProgramFileError& error) {
            EXPECT_EQ(error.what(), message) << text;
        }
    };
    for (const Case& c : cases)
        expectFailure(c.text, c.message);
    for (const Case& c : stepCases)
        expectFailure(steps + c.text, c.message);
}

} // namespace
} // namespace kx57
