/*
 * Compiles short program texts and compares the instructions, line numbers, block tables and error
 * messages that come out. Statements are cut and parsed first and blocks matched afterwards, so a
 * statement error wins over a block error on an earlier line. Instruction indexes count from 0 and
 * source lines from 1. The helpers turn a failed compilation into a line and a message that can be
 * compared like any other value.
 */
#include "core/basic/TIBasicCompiler.h"

#include "base/Uuid.h"
#include "core/basic/TIBasicError.h"
#include "core/engine/CalculatorError.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

using namespace kx57;
using Command = BasicCommand;
using Table = std::unordered_map<std::int64_t, std::int64_t>;

namespace {

BasicCompiled compileText(std::string source, std::string name = "T")
{
    return TIBasicCompiler::compile({Uuid::random(), std::move(name), std::move(source)});
}

// Compiles one statement that needs no block around it. On a wrong count the test fails, but an
// empty result still gives a default Command instead of reading past the end.
Command single(const std::string& statement)
{
    const auto compiled = compileText(statement);
    EXPECT_EQ(compiled.instructions.size(), 1u) << statement;
    return compiled.instructions.empty() ? Command{} : compiled.instructions[0].command;
}

struct Failure {
    std::int64_t line;
    std::string message;
    bool operator==(const Failure&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Failure& f) { return out << f.line << ": " << f.message; }

// Catches TIBasicError alone; any other exception passes through and fails the test. The program
// name is checked here, so each error case covers it too.
Failure failure(std::string source)
{
    try {
        compileText(std::move(source), "PROG");
    } catch (const TIBasicError& error) {
        EXPECT_EQ(error.program(), "PROG");
        return {error.line(), error.message()};
    }
    return {0, "compiled"};
}

std::string syntax(const std::string& message) { return "ERR:SYNTAX — " + message; }

std::vector<std::int64_t> lines(const BasicCompiled& compiled)
{
    std::vector<std::int64_t> result;
    for (const auto& instruction : compiled.instructions)
        result.push_back(instruction.line);
    return result;
}

// Puts the separator between the copies, not after the last: three times "1" with ":" gives 1:1:1.
std::string repeated(const std::string& statement, int count, const std::string& separator = "\n")
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i ? separator : "") + statement;
    return text;
}

} // namespace

// Compares each statement form with the command it becomes. Arguments stay as source text, to be
// evaluated later.
TEST(TIBasicCompiler, StatementKinds)
{
    struct Case {
        const char* statement;
        Command command;
    };
    // Some rows differ only in spelling: -> is stored like →, a closing parenthesis at the end may
    // be missing, and For without a step gets "1". An arrow inside quotes does not store. LblA and
    // EndIf lack the boundary or the name of a keyword, so they are expressions.
    const std::vector<Case> cases{
        {"1+2", {Command::Expression{"1+2"}}},
        {"LblA", {Command::Expression{"LblA"}}},
        {"EndIf", {Command::Expression{"EndIf"}}},
        {"\"X→A\"", {Command::Expression{"\"X→A\""}}},
        {"  A+1  ->  B ", {Command::Assign{"A+1", "B"}}},
        {"\"HI\"→Str1", {Command::Assign{"\"HI\"", "Str1"}}},
        {"Disp", {Command::Display{}}},
        {"Disp\"A,B\",(1,2), X", {Command::Display{{"\"A,B\"", "(1,2)", "X"}}}},
        {"Output(1,2,\"HI\")", {Command::Output{"1", "2", "\"HI\""}}},
        {"Input A", {Command::Input{std::nullopt, "A"}}},
        {"Input \"N?\", Str2", {Command::Input{"\"N?\"", "Str2"}}},
        {"Prompt A,θ,Str0", {Command::Prompt{{"A", "θ", "Str0"}}}},
        {"Pause", {Command::Pause{}}},
        {"Pause \"WAIT\"", {Command::Pause{"\"WAIT\""}}},
        {"Menu(\"M\",\"ONE\",A,\"TWO\",θ1)", {Command::Menu{"\"M\"", {{"\"ONE\"", "A"}, {"\"TWO\"", "θ1"}}}}},
        {"If A=1", {Command::Conditional{"A=1"}}},
        {"If(A)", {Command::Conditional{"(A)"}}},
        {"For(I,1,10", {Command::ForLoop{"I", "1", "10", "1"}}},
        {"For( θ ,10,1,-1)", {Command::ForLoop{"θ", "10", "1", "-1"}}},
        {"While X<5", {Command::WhileLoop{"X<5"}}},
        {"Repeat K", {Command::RepeatLoop{"K"}}},
        {"Lbl 99", {Command::Label{"99"}}},
        {"Goto B", {Command::Jump{"B"}}},
        {"prgmQUAD", {Command::Call{"QUAD"}}},
        {"prgm  θ2", {Command::Call{"θ2"}}},
        {"Degree", {Command::Angle{AngleMode::degrees}}},
        {"Radian", {Command::Angle{AngleMode::radians}}},
        {"DelVar Str9", {Command::Delete{"Str9"}}},
        {"IS>(A,5)", {Command::Skip{"A", "5", 1.0}}},
        {"DS<(B,0", {Command::Skip{"B", "0", -1.0}}},
        {"ClrHome", {Command::Clear{}}},
        {"Then", {Command::Then{}}},
        {"Else", {Command::Otherwise{}}},
        {"End", {Command::End{}}},
        {"Return", {Command::ReturnCall{}}},
        {"Stop", {Command::Stop{}}},
        // Keywords need a boundary; function forms need "(" right after the name.
        {"Disp\u0301", {Command::Expression{"Disp\u0301"}}},
        {"For (I,1,2)", {Command::Expression{"For (I,1,2)"}}},
        {"prgm\u0301A", {Command::Expression{"prgm\u0301A"}}},
    };
    for (const auto& c : cases) {
        if (c.command.is<Command::Then>() || c.command.is<Command::Otherwise>() || c.command.is<Command::End>())
            continue; // need their blocks; covered below
        // A loop without its End would not compile, so one is added and only the first instruction
        // compared.
        if (c.command.is<Command::ForLoop>() || c.command.is<Command::WhileLoop>() || c.command.is<Command::RepeatLoop>()) {
            auto compiled = compileText(std::string(c.statement) + "\nEnd");
            EXPECT_EQ(compiled.instructions[0].command, c.command) << c.statement;
            continue;
        }
        EXPECT_EQ(single(c.statement), c.command) << c.statement;
    }
    // The If is instruction 0, so the three words that need a block are at 1 to 3.
    const auto block = compileText("If 1:Then:Else:End");
    EXPECT_EQ(block.instructions[1].command, (Command{Command::Then{}}));
    EXPECT_EQ(block.instructions[2].command, (Command{Command::Otherwise{}}));
    EXPECT_EQ(block.instructions[3].command, (Command{Command::End{}}));
}

// Line numbers follow the source, so blank lines count although they make no instruction, and
// statements joined by a colon share a line.
TEST(TIBasicCompiler, LinesAndStatements)
{
    EXPECT_TRUE(compileText("").instructions.empty());
    EXPECT_EQ(lines(compileText("1\n\n2:3\n4")), (std::vector<std::int64_t>{1, 3, 3, 4}));
    EXPECT_EQ(lines(compileText("1\r\r2:3\r4")), (std::vector<std::int64_t>{1, 3, 3, 4}));
    EXPECT_EQ(lines(compileText("1\r\n\r\n2:3\r\n4")), (std::vector<std::int64_t>{1, 3, 3, 4}));
    EXPECT_EQ(lines(compileText("1\n\r2")), (std::vector<std::int64_t>{1, 3}));
    // Colons inside strings do not cut; empty and blank statements are skipped.
    const auto compiled = compileText(" : Disp \"A:B\" ::\t:");
    ASSERT_EQ(compiled.instructions.size(), 1u);
    EXPECT_EQ(compiled.instructions[0].command, (Command{Command::Display{{"\"A:B\""}}}));
}

// Each case gives a source text with the line and full message expected. The first statement that
// fails decides the result.
TEST(TIBasicCompiler, StatementErrorsNameTheirLine)
{
    struct Case {
        std::string source;
        Failure expected;
    };
    const std::string takes = " takes no arguments.";
    const std::vector<Case> cases{
        {"1\n\"A->B", {2, syntax("Close the string's quotation mark before the store arrow.")}},
        {"\"A\"\"→B", {1, syntax("Close the string's quotation mark before the store arrow.")}},
        {"End(1)", {1, syntax("End" + takes)}},
        {"ClrHome 1", {1, syntax("ClrHome" + takes)}},
        {"Radian\"X\"", {1, syntax("Radian" + takes)}},
        {"\n\nDisp " + repeated("1", 33, ","), {3, "ERR:LIMIT — Expression is too long or deeply nested."}},
        {"If ", {1, syntax("Command needs an argument.")}},
        {"While", {1, syntax("Command needs an argument.")}},
        {"Repeat\t", {1, syntax("Command needs an argument.")}},
        {"Lbl", {1, syntax("Labels use one or two uppercase letters or digits.")}},
        {"Goto ABC", {1, syntax("Labels use one or two uppercase letters or digits.")}},
        {"DelVar a", {1, syntax("Expected A–Z, θ, or Str0–Str9.")}},
        {"Prompt", {1, syntax("Command needs an argument.")}},
        {"Prompt A,1", {1, syntax("Expected A–Z, θ, or Str0–Str9.")}},
        {"Input", {1, syntax("Command needs an argument.")}},
        {"Input \"A\",B,C", {1, syntax("Input expects a variable, optionally preceded by a prompt.")}},
        {"Input \"A\"", {1, syntax("Expected A–Z, θ, or Str0–Str9.")}},
        {"prgm", {1, syntax("Invalid program name.")}},
        {"prgmquad", {1, syntax("Invalid program name.")}},
        {"For(Str1,1,10)", {1, syntax("Expected a numeric variable.")}},
        {"For(I,1)", {1, syntax("For(variable,start,end[,step]) needs 3 or 4 arguments.")}},
        {"For(I,1,2)+1", {1, syntax("Expected parentheses.")}},
        {"For(" + std::string(65, '('), {1, syntax("Unbalanced or deeply nested parentheses.")}},
        {"Output(1,2)", {1, syntax("Output(row,column,value) needs 3 arguments.")}},
        {"Menu(\"T\",\"A\")", {1, syntax("Menu needs a title and 1–7 text,label pairs.")}},
        {"Menu(\"T\"" + repeated(",\"X\",A", 8, ""), {1, syntax("Menu needs a title and 1–7 text,label pairs.")}},
        {"Menu(\"T\",\"A\",A,\"B\",bad)", {1, syntax("Labels use one or two uppercase letters or digits.")}},
        {"IS>(A)", {1, syntax("IS> needs variable and comparison value.")}},
        {"DS<(A,1,2)", {1, syntax("DS< needs variable and comparison value.")}},
        {"IS>(Str1,2)", {1, syntax("Expected a numeric variable.")}},
        {"1→A→B", {1, syntax("Use one store arrow per statement.")}},
        {"1→AB", {1, syntax("Expected A–Z, θ, or Str0–Str9.")}},
        // A statement error wins over a later block error, and the first statement error wins.
        {"End\nGoto\nIf", {2, syntax("Labels use one or two uppercase letters or digits.")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failure(c.source), c.expected) << c.source;

    // The largest accepted counts: seven menu pairs and 32 Disp arguments. The table above refuses
    // eight and 33.
    EXPECT_EQ(failure("Menu(\"T\"" + repeated(",\"X\",A", 7, "") + ")"), (Failure{0, "compiled"}));
    EXPECT_EQ(failure("Disp " + repeated("1", 32, ",")), (Failure{0, "compiled"}));
}

TEST(TIBasicCompiler, BlockErrorsNameTheirLine)
{
    struct Case {
        std::string source;
        Failure expected;
    };
    const std::vector<Case> cases{
        {"Then", {1, syntax("Then must immediately follow If.")}},
        {"If 1\nDisp 1\nThen", {3, syntax("Then must immediately follow If.")}},
        {"If 1\nElse", {2, syntax("Else needs an unmatched If/Then.")}},
        {"While 1\nElse\nEnd", {2, syntax("Else needs an unmatched If/Then.")}},
        {"If 1:Then\nElse\nElse\nEnd", {3, syntax("Else needs an unmatched If/Then.")}},
        {"Disp 1\n\nEnd", {3, syntax("End has no opening block.")}},
        {"For(I,1,2", {1, syntax("Missing End for this block.")}},
        {"While 1\nRepeat 0\nDisp 1", {2, syntax("Missing End for this block.")}},
        {"Lbl A\nLbl B\nLbl A", {3, syntax("Duplicate label A.")}},
        {"Lbl θ:Lbl θ", {1, syntax("Duplicate label θ.")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failure(c.source), c.expected) << c.source;
    // Targets are not looked up while compiling.
    EXPECT_EQ(failure("Goto B\nprgmNOWHERE\nMenu(\"T\",\"X\",Z)"), (Failure{0, "compiled"}));
}

// The tables link instructions by index, not by line: ends leads from a block's opening to its
// End, starts leads back, and alternatives leads from an If to its Else.
TEST(TIBasicCompiler, BlockTables)
{
    // If A:Then on one line or across lines opens a block; If then anything else does not.
    const auto a = compileText("If A:Then\nEnd\nIf B\nThen\nEnd\nIf C\nDisp 1");
    // The instructions are If 0, Then 1, End 2, If 3, Then 4, End 5, If 6 and Disp 7. The last If
    // has no Then, so it appears in no table.
    EXPECT_EQ(a.ends, (Table{{0, 2}, {3, 5}}));
    EXPECT_EQ(a.starts, (Table{{2, 0}, {5, 3}}));
    EXPECT_TRUE(a.alternatives.empty());

    const auto b = compileText("Lbl A\nFor(I,1,3)\nWhile 1\nIf 0:Then:Else\nRepeat 1:End\nEnd:End\nEnd\nLbl B");
    EXPECT_EQ(b.labels, (std::unordered_map<std::string, std::int64_t>{{"A", 0}, {"B", 11}}));
    EXPECT_EQ(b.alternatives, (Table{{3, 5}}));
    // If 3, Then 4 and Else 5 share the End at 8. The Else has its own entry in ends, so that the
    // first branch can jump from there past the block, while starts leads from 8 back to the If
    // alone.
    EXPECT_EQ(b.ends, (Table{{6, 7}, {3, 8}, {5, 8}, {2, 9}, {1, 10}}));
    EXPECT_EQ(b.starts, (Table{{7, 6}, {8, 3}, {9, 2}, {10, 1}}));
}

// Four thousand nested blocks must not use up the call stack. The 8000 instructions stay below the
// limit of 8192, so it is the nesting that is tested.
TEST(TIBasicCompiler, DeepNestingNeedsNoRecursion)
{
    const int depth = 8000 / 2;
    const auto compiled = compileText(repeated("While 1", depth) + "\n" + repeated("End", depth));
    ASSERT_EQ(compiled.instructions.size(), static_cast<std::size_t>(2 * depth));
    // The outermost While at 0 closes with the last End at 7999, and the innermost at 3999 with
    // the first End at 4000.
    EXPECT_EQ(compiled.ends.at(0), 2 * depth - 1);
    EXPECT_EQ(compiled.ends.at(depth - 1), depth);
    EXPECT_EQ(failure(repeated("If 1:Then", depth)), (Failure{depth, syntax("Missing End for this block.")}));
}

// Each limit is tried at its last accepted value and one step beyond it.
TEST(TIBasicCompiler, Limits)
{
    EXPECT_EQ(compileText(repeated("1", 8192, ":")).instructions.size(), 8192u);
    EXPECT_EQ(failure(repeated("1", 8191, "\n") + "\n2:3"), (Failure{8192, "ERR:MEMORY — Program exceeds 8192 instructions."}));

    // Disp, the space and the two quotes take 7 bytes, leaving 4089 for the letters.
    const std::string longest = "Disp \"" + std::string(4096 - 7, 'x') + "\"";
    ASSERT_EQ(longest.size(), 4096u);
    // Spaces around a statement do not count towards its length, including the wide space U+3000.
    EXPECT_EQ(compileText(" \t" + longest + "\u3000 ").instructions.size(), 1u);
    EXPECT_EQ(failure("1\n" + longest + "x"), (Failure{2, "ERR:LIMIT — A statement may contain at most 4096 bytes."}));
    // A long line of short statements is fine, and one huge statement fails fast.
    EXPECT_EQ(compileText(repeated("A", 8000, ":")).instructions.size(), 8000u);
    // The source has the largest accepted size, 65,536 bytes, so it is the statement limit that
    // stops it, before the parentheses are looked at.
    EXPECT_EQ(failure(std::string(65536, '(')), (Failure{1, "ERR:LIMIT — A statement may contain at most 4096 bytes."}));
}

// Name and source are checked as a whole before compiling. Such an error belongs to no line, so it
// arrives as a CalculatorError and not as a TIBasicError.
TEST(TIBasicCompiler, ProgramCheckComesFirstAndIsNotWrapped)
{
    // A lowercase name, a zero byte in the source and a source of 65,537 bytes. The length 7 keeps
    // the zero byte, which a plain C string would lose. The colons make only empty statements, so
    // nothing but the size can be refused.
    for (const auto& [name, source] : std::vector<std::pair<std::string, std::string>>{
             {"bad", "Disp 1"}, {"A", std::string("Disp 1\0", 7)}, {"A", std::string(65537, ':')}}) {
        try {
            compileText(source, name);
            ADD_FAILURE() << name;
        } catch (const CalculatorError& error) {
            EXPECT_EQ(error.kind(), CalculatorError::Kind::domain);
        }
    }
}
