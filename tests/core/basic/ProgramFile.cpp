/*
 * Turns the text of a TI-BASIC program test into a ProgramFile: the programs to load and an
 * ordered list of closures that drive a TIBasicMachine and check its state. The text is cut once
 * into numbered lines, the lines are grouped into sections at their "== " headers, and the steps
 * section is read line by line. Arguments are parsed and checked before a closure is built, so a
 * format error throws during parsing, while a missed expectation shows up when the step is
 * applied. Program or example sections come first and the steps section last. The result owns its
 * strings, so the text may go away once parsing returns.
 */
#include "ProgramFile.h"

#include "BasicRunSupport.h"

#include "core/basic/TIBasicExamples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <optional>

namespace kx57::test {
namespace {

// The text is a view into the string given to the parser, so a Line is valid just as long as that
// string. Numbers start at 1, as editors show them.
struct Line {
    int number = 0;
    std::string_view text;
};

// A line feed ends a line rather than starting another one: "A\n" gives one line, "A\n\n" gives
// "A" and an empty line, and an empty text gives none. A last line without a line feed is still
// kept.
std::vector<Line> splitLines(std::string_view text)
{
    std::vector<Line> lines;
    for (int number = 1; !text.empty(); ++number) {
        const std::size_t end = text.find('\n');
        lines.push_back({number, text.substr(0, end)});
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

bool isBlank(std::string_view text)
{
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

// The # must be the first character. An indented one is not a comment and is rejected as an
// unknown step.
bool isBlankOrComment(std::string_view text)
{
    return isBlank(text) || text.starts_with('#');
}

// The space belongs to the mark, so a line such as "==" or "==x" stays part of the section it
// stands in.
bool isHeader(std::string_view text)
{
    return text.starts_with("== ");
}

// What follows `command` and one space, when the line is that command.
std::optional<std::string_view> after(std::string_view text, std::string_view command)
{
    if (!text.starts_with(command))
        return std::nullopt;
    text.remove_prefix(command.size());
    // "run" and "run " both give an empty view, which is not the same as no match: callers test
    // the optional first and the text afterwards.
    if (text.empty())
        return text;
    // Keeps a command from matching a longer word: "variables A=1" is not "variable", because an s
    // follows where the space should be. The order in which the two are tried therefore does not
    // matter.
    if (text.front() != ' ')
        return std::nullopt;
    return text.substr(1);
}

// Looks the name up with find, so a missing entry is reported by name and the end iterator is not
// dereferenced. Both failures are non-fatal, and later steps can still run.
template <class Table, class Value>
void expectEntry(const Table& table, const std::string& name, const Value& value)
{
    const auto found = table.find(name);
    if (found == table.end())
        ADD_FAILURE() << "no variable " << name;
    else
        EXPECT_EQ(found->second, value) << name;
}

// The flag keeps "5" in quotes apart from a bare 5 once the quotes are gone, so a caller can
// demand or refuse quotes.
struct Token {
    std::string text;
    bool quoted = false;
};

// One pass over one file. It keeps views into the text it was built from, so it must not outlive
// that text.
class Parser {
public:
    Parser(std::string_view text, const std::string& file) : lines_(splitLines(text)), file_(file) {}

    ProgramFile parse()
    {
        // Rows and texts are compared to the byte, so a carriage return would
        // only surface as a puzzling mismatch later.
        for (const Line& line : lines_)
            if (line.text.ends_with('\r'))
                fail(line, "the line ends in a carriage return: write the file with line feeds only");
        // Before the first header there may be comments and blank lines, nothing else. The index
        // then stands on a header or at the end.
        std::size_t i = 0;
        for (; i < lines_.size() && !isHeader(lines_[i].text); ++i)
            if (!isBlankOrComment(lines_[i].text))
                fail(lines_[i], "expected a # comment or a section header such as \"== program NAME\"");
        ProgramFile result;
        // These flags record which kinds of section have been seen and enforce the order and the
        // mix of sections below.
        bool programs = false;
        bool example = false;
        bool steps = false;
        while (i < lines_.size()) {
            const Line& header = lines_[i];
            // The body is the half-open range from begin to end. It stops at the next header or at
            // the end of the file and may be empty.
            const std::size_t begin = i + 1;
            std::size_t end = begin;
            while (end < lines_.size() && !isHeader(lines_[end].text))
                ++end;
            // Checked before the header is read, so whatever follows the steps is refused, a
            // second steps section included.
            if (steps)
                fail(header, "the \"== steps\" section comes last");
            const std::vector<Token> words = tokens(header, header.text.substr(3));
            const std::string kind = words.empty() ? std::string() : words[0].text;
            if (kind == "program" || kind == "example") {
                if (words.size() != 2 || words[1].quoted)
                    fail(header, "expected \"== " + kind + " NAME\"");
                // After an example, both kinds are refused; after a program, just an example is,
                // since further programs are the ones it can call.
                if (example || (programs && kind == "example"))
                    fail(header, "a file runs one shipped example or its own programs, not both");
                if (kind == "program") {
                    TIBasicProgram program{Uuid::random(), words[1].text, source(begin, end)};
                    // Order matters here: the first program section is the one under test, and the
                    // later ones go to the library in file order.
                    if (!programs)
                        result.program = std::move(program);
                    else
                        result.library.push_back(std::move(program));
                    programs = true;
                } else {
                    for (std::size_t j = begin; j < end; ++j)
                        if (!isBlankOrComment(lines_[j].text))
                            fail(lines_[j], "an example's source is the shipped one: its section has no body");
                    // The library is filled before the search because the iterator points into it.
                    // The chosen example is then copied out, so it is both the program under test
                    // and still a library entry.
                    result.library = TIBasicExamples::programs();
                    const auto found = std::find_if(result.library.begin(), result.library.end(),
                                                    [&](const TIBasicProgram& p) { return p.name == words[1].text; });
                    if (found == result.library.end())
                        fail(header, "no shipped example is named " + words[1].text);
                    result.program = *found;
                    example = true;
                }
            } else if (kind == "steps") {
                if (words.size() != 1)
                    fail(header, "expected \"== steps\"");
                if (!programs && !example)
                    fail(header, "a program or example section comes before the steps");
                parseSteps(begin, end, result);
                steps = true;
            } else {
                fail(header, "unknown section \"" + std::string(header.text) +
                                 "\": expected program NAME, example NAME or steps");
            }
            // Moves on to the next header, or to the end of the file, which ends the loop.
            i = end;
        }
        if (!steps)
            fail(lines_.empty() ? Line{1, {}} : lines_.back(), "the file has no \"== steps\" section");
        return result;
    }

private:
    // Being noreturn, it lets the checks read as preconditions: code after a failed check is not
    // reached, and parseStatus can end without a return.
    [[noreturn]] void fail(const Line& line, const std::string& reason) const
    {
        throw ProgramFileError(file_ + ":" + std::to_string(line.number) + ": " + reason);
    }

    // The section's lines as they are, without the blank lines before the
    // next header.
    std::string source(std::size_t begin, std::size_t end) const
    {
        // Just trailing blank lines go. Leading and inner ones stay, and so do lines starting with
        // #, so the source's own line numbers match the file's order: "A", "", "B", "" gives
        // "A\n\nB".
        while (end > begin && isBlank(lines_[end - 1].text))
            --end;
        std::string text;
        for (std::size_t i = begin; i < end; ++i) {
            if (i > begin)
                text.push_back('\n');
            text.append(lines_[i].text);
        }
        return text;
    }

    // Words split at spaces; a word that opens with a double quote runs to
    // the next one (TI-BASIC strings cannot hold one).
    std::vector<Token> tokens(const Line& line, std::string_view text) const
    {
        std::vector<Token> words;
        while (true) {
            const std::size_t start = text.find_first_not_of(' ');
            if (start == std::string_view::npos)
                return words;
            text.remove_prefix(start);
            // A quote counts just at the start of a word: in a"b it is an ordinary character. Tabs
            // do not separate words.
            if (text.front() == '"') {
                const std::size_t close = text.find('"', 1);
                if (close == std::string_view::npos)
                    fail(line, "a quoted text is not closed");
                // A quoted empty text still gives a token, with empty text and the flag set, so an
                // empty prompt can be written as "".
                words.push_back({std::string(text.substr(1, close - 1)), true});
                text.remove_prefix(close + 1);
                if (!text.empty() && text.front() != ' ')
                    fail(line, "a space follows a quoted text");
            } else {
                // With no further space, find gives npos, and the minimum turns that into the rest
                // of the text.
                const std::size_t stop = std::min(text.find(' '), text.size());
                words.push_back({std::string(text.substr(0, stop)), false});
                text.remove_prefix(stop);
            }
        }
    }

    template <class T>
    T number(const Line& line, std::string_view text) const
    {
        T value{};
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole text must be used up, so "12x" fails although 12 was read. A value out of the
        // type's range fails as well, and from_chars takes neither leading spaces nor a plus sign.
        if (text.empty() || error != std::errc() || end != text.data() + text.size())
            fail(line, "\"" + std::string(text) + "\" is not a number");
        return value;
    }

    // The "|row|" lines right below line i; i moves to the last of them.
    std::vector<std::string> rows(std::size_t& i, std::size_t end) const
    {
        std::vector<std::string> rows;
        // Looks one line ahead and moves on just for a row, so the caller's own loop increment
        // lands on the first line after the rows.
        while (i + 1 < end && lines_[i + 1].text.starts_with('|')) {
            const Line& row = lines_[++i];
            // A lone | both starts and ends with the bar, hence the length check. "||" is an empty
            // row, and "|A|B|" is the row A|B.
            if (row.text.size() < 2 || !row.text.ends_with('|'))
                fail(row, "a row is written between two | and ends with the second");
            rows.emplace_back(row.text.substr(1, row.text.size() - 2));
        }
        return rows;
    }

    void parseSteps(std::size_t begin, std::size_t end, ProgramFile& result) const
    {
        for (std::size_t i = begin; i < end; ++i) {
            const Line& line = lines_[i];
            if (isBlankOrComment(line.text))
                continue;
            // Uses the reference taken at the top of the loop rather than the index, so the step
            // keeps its own line number even after rows or an error line have moved the index on.
            auto add = [&](std::function<void(TIBasicMachine&)> apply) {
                result.steps.push_back({line.number, std::string(line.text), std::move(apply)});
            };
            auto none = [&](std::string_view rest) {
                if (!rest.empty())
                    fail(line, "this step takes nothing after it");
            };
            // The error text that the line below expects, or empty.
            auto expectedError = [&] {
                // Looks just at the line directly below and consumes it if it is an error line.
                // Without one the empty result means that the step must succeed. After a blank
                // line or a comment, an error line is on its own and is rejected further down.
                if (i + 1 < end)
                    if (const auto text = after(lines_[i + 1].text, "error")) {
                        if (text->empty())
                            fail(lines_[i + 1], "an error line gives the error's text");
                        ++i;
                        return std::string(*text);
                    }
                return std::string();
            };
            const std::string_view text = line.text;
            if (const auto rest = after(text, "run")) {
                none(*rest);
                // The capture is evaluated now, during parsing, which is when the error line must
                // be consumed. The closure itself runs much later.
                add([error = expectedError()](TIBasicMachine& m) { EXPECT_EQ(run(m), error); });
            } else if (const auto rest = after(text, "answer")) {
                add([answerText = std::string(*rest), error = expectedError()](TIBasicMachine& m) {
                    EXPECT_EQ(answer(m, answerText), error);
                });
            } else if (after(text, "error")) {
                fail(line, "an error line follows the run or answer that fails");
            } else if (const auto rest = after(text, "resume")) {
                none(*rest);
                add([](TIBasicMachine& m) { m.resume(); });
            } else if (const auto rest = after(text, "key")) {
                add([code = number<std::int64_t>(line, *rest)](TIBasicMachine& m) { m.enqueueKey(code); });
            } else if (const auto rest = after(text, "status")) {
                add([status = parseStatus(line, *rest)](TIBasicMachine& m) { EXPECT_EQ(m.status(), status); });
            } else if (const auto rest = after(text, "screen")) {
                none(*rest);
                const int at = line.number;
                Screen screen = rows(i, end);
                // The row count is a matter of format and fails here. The width and content of the
                // rows are compared when the step is applied.
                if (screen.size() != TIBasicMachine::rowCount)
                    fail(line, "a screen has " + std::to_string(TIBasicMachine::rowCount) + " rows, this one " +
                                   std::to_string(screen.size()) + " (from line " + std::to_string(at + 1) + ")");
                add([screen = std::move(screen)](TIBasicMachine& m) { EXPECT_EQ(m.screen(), screen); });
            } else if (const auto rest = after(text, "output")) {
                none(*rest);
                std::string output;
                // A line feed follows each row, the last one too: the rows A and B expect
                // "A\nB\n", and output without rows expects no output at all.
                for (const std::string& row : rows(i, end))
                    output += row + "\n";
                add([output = std::move(output)](TIBasicMachine& m) { EXPECT_EQ(m.output(), output); });
            } else if (const auto rest = after(text, "variables")) {
                // Compares the whole table, so a variable that is set but not listed fails the
                // step; the "variable" step below looks at one entry and ignores the rest.
                VariableTable table;
                for (const Token& word : tokens(line, *rest)) {
                    const std::size_t equals = word.text.find('=');
                    // The first = separates name and value, so "A=1=2" passes this check and fails
                    // as the number "1=2". A name given twice keeps its last value.
                    if (word.quoted || equals == 0 || equals == std::string::npos)
                        fail(line, "expected NAME=VALUE, not \"" + word.text + "\"");
                    table[word.text.substr(0, equals)] = number<double>(line, std::string_view(word.text).substr(equals + 1));
                }
                add([table = std::move(table)](TIBasicMachine& m) { EXPECT_EQ(m.variables(), table); });
            } else if (const auto rest = after(text, "variable")) {
                const std::vector<Token> words = tokens(line, *rest);
                if (words.size() != 2)
                    fail(line, "expected \"variable NAME VALUE\"");
                // The value is compared exactly, without a tolerance.
                add([name = words[0].text, value = number<double>(line, words[1].text)](TIBasicMachine& m) {
                    expectEntry(m.variables(), name, value);
                });
            } else if (const auto rest = after(text, "no variable")) {
                if (rest->empty() || rest->find(' ') != std::string_view::npos)
                    fail(line, "expected \"no variable NAME\"");
                add([name = std::string(*rest)](TIBasicMachine& m) { EXPECT_EQ(m.variables().count(name), 0u) << name; });
            } else if (const auto rest = after(text, "string")) {
                // Everything after the space that ends the name is the value, with its spaces and
                // quotes: "string Str1 A B" expects "A B". This is why the line is not split into
                // tokens. "string Str1" alone expects an empty string.
                const std::size_t space = rest->find(' ');
                if (rest->empty() || space == 0)
                    fail(line, "expected \"string NAME TEXT\"");
                const std::string name(rest->substr(0, space));
                const std::string value(space == std::string_view::npos ? std::string_view() : rest->substr(space + 1));
                add([name, value](TIBasicMachine& m) { expectEntry(m.strings(), name, value); });
            } else if (const auto rest = after(text, "steps")) {
                add([steps = number<std::int64_t>(line, *rest)](TIBasicMachine& m) { EXPECT_EQ(m.steps(), steps); });
            } else if (const auto rest = after(text, "line")) {
                add([at = number<std::int64_t>(line, *rest)](TIBasicMachine& m) { EXPECT_EQ(m.currentLine(), at); });
            } else if (const auto rest = after(text, "input row")) {
                add([row = number<std::int64_t>(line, *rest)](TIBasicMachine& m) { EXPECT_EQ(m.inputRow(), row); });
            } else if (const auto rest = after(text, "current program")) {
                if (rest->empty() || rest->find(' ') != std::string_view::npos)
                    fail(line, "expected \"current program NAME\"");
                add([name = std::string(*rest)](TIBasicMachine& m) { EXPECT_EQ(m.currentProgram(), name); });
            } else if (const auto rest = after(text, "angle")) {
                const auto mode = parseAngleMode(*rest);
                if (!mode)
                    fail(line, "expected \"angle radians\" or \"angle degrees\"");
                add([mode = *mode](TIBasicMachine& m) { EXPECT_EQ(m.angleMode(), mode); });
            } else if (text.starts_with('|')) {
                // Rows in their place have been consumed by the screen or output step, so one that
                // arrives here is stray, for instance after a blank line.
                fail(line, "a row belongs right below screen or output");
            } else {
                fail(line, "unknown step \"" + std::string(text) + "\"");
            }
        }
    }

    TIBasicStatus parseStatus(const Line& line, std::string_view text) const
    {
        const std::vector<Token> words = tokens(line, text);
        const std::string kind = words.empty() ? std::string() : words[0].text;
        if (words.size() == 1 && kind == "running")
            return TIBasicStatus::running();
        if (words.size() == 1 && kind == "paused")
            return TIBasicStatus::paused();
        if (words.size() == 1 && kind == "finished")
            return TIBasicStatus::finished();
        if (words.size() == 1 && kind == "stopped")
            return TIBasicStatus::stopped();
        // The prompt must be quoted and the variable bare, as in waiting "N?" N.
        if (kind == "waiting" && words.size() == 3 && words[1].quoted && !words[2].quoted)
            return waiting(words[1].text, words[2].text);
        // The first quoted word is the title and the rest are choices, so a menu with a title
        // alone is accepted with an empty list. It is expressed as a waiting status whose variable
        // is empty.
        if (kind == "menu" && words.size() >= 2 &&
            std::all_of(words.begin() + 1, words.end(), [](const Token& word) { return word.quoted; })) {
            std::vector<std::string> choices;
            for (std::size_t i = 2; i < words.size(); ++i)
                choices.push_back(words[i].text);
            return waiting(words[1].text, "", std::move(choices));
        }
        fail(line, "expected status running, paused, finished, stopped, waiting \"PROMPT\" VARIABLE"
                   " or menu \"TITLE\" \"CHOICE\"...");
    }

    // Views into the caller's text; the file name below is a copy and serves the error messages.
    std::vector<Line> lines_;
    std::string file_;
};

} // namespace

// The parser lives just for this expression, while the text is still there. What it returns holds
// copies, not views.
ProgramFile parseProgramFile(std::string_view text, const std::string& file)
{
    return Parser(text, file).parse();
}

} // namespace kx57::test
