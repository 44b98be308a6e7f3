#include "core/basic/TIBasicCompiler.h"

#include "base/IndexedText.h"
#include "base/Unicode.h"
#include "core/basic/TIBasicError.h"
#include "core/basic/TIBasicStore.h"
#include "core/basic/TIBasicSyntax.h"
#include "core/engine/CalculatorError.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kx57::TIBasicCompiler {

namespace {

using Command = BasicCommand;

[[noreturn]] void syntaxError(std::string message) { throw CalculatorError::syntax(std::move(message)); }

// True when `text` begins with `prefix` and the prefix ends on a character
// boundary (a combining mark after it would change its last character).
bool startsWithCharacters(std::string_view text, std::string_view prefix)
{
    if (text.empty() || text[0] != prefix[0] || !text.starts_with(prefix))
        return false;
    if (text.size() == prefix.size() || static_cast<unsigned char>(text[prefix.size()]) < 0x80)
        return true;
    return IndexedText(text).startsCharacter(prefix.size());
}

// The keyword's argument text (trimmed) when the statement is that keyword:
// it must be followed by nothing, white space, a double quote or "(".
std::optional<std::string_view> keyword(std::string_view statement, std::string_view word)
{
    if (statement.empty() || statement[0] != word[0] || !statement.starts_with(word))
        return std::nullopt;
    const std::string_view rest = statement.substr(word.size());
    if (rest.empty())
        return rest;
    const std::string_view next = rest.substr(0, IndexedText::prefixSize(rest, 1));
    const bool boundary = next == "\"" || next == "(" || Unicode::isWhiteSpace(Unicode::firstScalar(next));
    if (!boundary)
        return std::nullopt;
    return BasicSyntax::trimmed(rest);
}

std::string text(std::string_view view) { return std::string(view); }

std::string numericVariable(std::string_view argument)
{
    std::string name = BasicSyntax::variable(argument);
    if (!BasicSyntax::isNumericVariable(name))
        syntaxError("Expected a numeric variable.");
    return name;
}

/* statement = bare-keyword
             | "Disp" [expression {"," expression}]
             | "Pause" [expression]
             | ("If" | "While" | "Repeat") expression
             | ("Lbl" | "Goto") label
             | "DelVar" variable
             | "Prompt" variable {"," variable}
             | "Input" [expression ","] variable
             | "prgm" program-name
             | "For(" variable "," expression "," expression ["," expression] [")"]
             | "Output(" expression "," expression "," expression [")"]
             | "Menu(" expression "," expression "," label {"," expression "," label} [")"]
             | ("IS>(" | "DS<(") variable "," expression [")"]
             | expression ("→" | "->") variable
             | expression
   bare-keyword = "Then" | "Else" | "End" | "ClrHome" | "Return" | "Stop" | "Degree" | "Radian"
   A keyword is followed by nothing, white space, a quotation mark or "(";
   the first alternative that matches decides. Disp takes at most 32 items
   and Menu( at most 7 pairs; a missing closing quote or parenthesis of a
   function-style command is supplied. Expressions stay text here. */
Command parse(std::string_view statement)
{
    // An unclosed string literal would swallow the store arrow.
    {
        std::size_t quotes = 0;
        std::size_t afterLastQuote = 0;
        for (IndexedText::Walk walk(statement); !walk.atEnd();) {
            if (BasicSyntax::is(walk.next(), '"')) {
                ++quotes;
                afterLastQuote = walk.position();
            }
        }
        if (quotes % 2 == 1) {
            const std::string_view tail = statement.substr(afterLastQuote);
            if (tail.find(BasicSyntax::storeArrow) != std::string_view::npos || tail.find("->") != std::string_view::npos)
                syntaxError("Close the string's quotation mark before the store arrow.");
        }
    }

    // Keywords that take no arguments.
    struct Bare {
        std::string_view word;
        Command command;
    };
    static const std::array<Bare, 8> bare{{
        {"Then", {Command::Then{}}},
        {"Else", {Command::Otherwise{}}},
        {"End", {Command::End{}}},
        {"ClrHome", {Command::Clear{}}},
        {"Return", {Command::ReturnCall{}}},
        {"Stop", {Command::Stop{}}},
        {"Degree", {Command::Angle{AngleMode::degrees}}},
        {"Radian", {Command::Angle{AngleMode::radians}}},
    }};
    for (const auto& entry : bare) {
        if (auto argument = keyword(statement, entry.word)) {
            if (!argument->empty())
                syntaxError(text(entry.word) + " takes no arguments.");
            return entry.command;
        }
    }

    // Disp with its items, at most 32.
    if (auto argument = keyword(statement, "Disp")) {
        Command::Display display;
        if (!argument->empty())
            display.items = BasicSyntax::arguments(*argument);
        if (display.items.size() > maximumDisplayItems)
            throw CalculatorError::tooComplex();
        return {std::move(display)};
    }
    // Pause, with or without something to show.
    if (auto argument = keyword(statement, "Pause")) {
        if (argument->empty())
            return {Command::Pause{}};
        return {Command::Pause{text(*argument)}};
    }
    // The block openers and If take a condition.
    for (std::string_view word : {"If", "While", "Repeat"}) {
        if (auto argument = keyword(statement, word)) {
            if (argument->empty())
                syntaxError("Command needs an argument.");
            if (word == "If")
                return {Command::Conditional{text(*argument)}};
            if (word == "While")
                return {Command::WhileLoop{text(*argument)}};
            return {Command::RepeatLoop{text(*argument)}};
        }
    }
    // Labels and jumps name a label.
    if (auto argument = keyword(statement, "Lbl"))
        return {Command::Label{BasicSyntax::label(*argument)}};
    if (auto argument = keyword(statement, "Goto"))
        return {Command::Jump{BasicSyntax::label(*argument)}};
    // DelVar names one variable.
    if (auto argument = keyword(statement, "DelVar"))
        return {Command::Delete{BasicSyntax::variable(*argument)}};
    // Prompt names one or more variables.
    if (auto argument = keyword(statement, "Prompt")) {
        if (argument->empty())
            syntaxError("Command needs an argument.");
        Command::Prompt prompt;
        prompt.variables = BasicSyntax::arguments(*argument);
        for (const auto& name : prompt.variables)
            if (!BasicSyntax::isNumericVariable(name) && !BasicSyntax::isStringVariable(name))
                syntaxError("Expected A–Z, θ, or Str0–Str9.");
        return {std::move(prompt)};
    }
    // Input: a variable, after an optional prompt.
    if (auto argument = keyword(statement, "Input")) {
        if (argument->empty())
            syntaxError("Command needs an argument.");
        auto parts = BasicSyntax::arguments(*argument);
        if (parts.size() > 2)
            syntaxError("Input expects a variable, optionally preceded by a prompt.");
        Command::Input input;
        input.variable = BasicSyntax::variable(parts.back());
        if (parts.size() == 2)
            input.prompt = std::move(parts.front());
        return {std::move(input)};
    }
    // A program call needs no keyword boundary: prgmQUAD and prgm QUAD both call QUAD.
    if (startsWithCharacters(statement, "prgm")) {
        const std::string_view name = BasicSyntax::trimmed(statement.substr(4));
        if (!TIBasicStore::validName(name))
            syntaxError("Invalid program name.");
        return {Command::Call{text(name)}};
    }
    // Function-style commands: the name directly followed by "(".
    if (startsWithCharacters(statement, "For(")) {
        auto parts = BasicSyntax::functionArguments(statement.substr(3));
        if (parts.size() != 3 && parts.size() != 4)
            syntaxError("For(variable,start,end[,step]) needs 3 or 4 arguments.");
        Command::ForLoop loop;
        loop.variable = numericVariable(parts[0]);
        loop.start = std::move(parts[1]);
        loop.end = std::move(parts[2]);
        loop.step = parts.size() == 4 ? std::move(parts[3]) : std::string("1");
        return {std::move(loop)};
    }
    if (startsWithCharacters(statement, "Output(")) {
        auto parts = BasicSyntax::functionArguments(statement.substr(6));
        if (parts.size() != 3)
            syntaxError("Output(row,column,value) needs 3 arguments.");
        return {Command::Output{std::move(parts[0]), std::move(parts[1]), std::move(parts[2])}};
    }
    if (startsWithCharacters(statement, "Menu(")) {
        auto parts = BasicSyntax::functionArguments(statement.substr(4));
        if (parts.size() < 3 || parts.size() > 15 || parts.size() % 2 == 0)
            syntaxError("Menu needs a title and 1–7 text,label pairs.");
        Command::Menu menu;
        menu.title = std::move(parts[0]);
        for (std::size_t i = 1; i + 1 < parts.size(); i += 2)
            menu.items.push_back({std::move(parts[i]), BasicSyntax::label(parts[i + 1])});
        return {std::move(menu)};
    }
    for (const bool increment : {true, false}) {
        if (startsWithCharacters(statement, increment ? "IS>(" : "DS<(")) {
            auto parts = BasicSyntax::functionArguments(statement.substr(3));
            if (parts.size() != 2)
                syntaxError(increment ? "IS> needs variable and comparison value." : "DS< needs variable and comparison value.");
            Command::Skip skip;
            skip.variable = numericVariable(parts[0]);
            skip.limit = std::move(parts[1]);
            skip.step = increment ? 1.0 : -1.0;
            return {std::move(skip)};
        }
    }

    // Anything else is an assignment or a bare expression.
    auto parts = BasicSyntax::splitArrow(statement);
    if (parts.size() == 1)
        return {Command::Expression{text(statement)}};
    if (parts.size() > 2)
        syntaxError("Use one store arrow per statement.");
    return {Command::Assign{std::move(parts[0]), BasicSyntax::variable(parts[1])}};
}

// Ties Lbl, Then, Else and End to their partners with one stack of openers.
void linkBlocks(BasicCompiled& compiled)
{
    auto& code = compiled.instructions;
    auto failAt = [&](std::size_t index, std::string message) -> void {
        throw TIBasicError(compiled.name, code[index].line, std::move(message));
    };
    std::vector<std::int64_t> open;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const Command& command = code[i].command;
        const auto index = static_cast<std::int64_t>(i);
        switch (command.kind()) {
        case Command::Kind::conditional:
            if (i + 1 < code.size() && code[i + 1].command.is<Command::Then>())
                open.push_back(index);
            break;
        case Command::Kind::forLoop:
        case Command::Kind::whileLoop:
        case Command::Kind::repeatLoop:
            open.push_back(index);
            break;
        case Command::Kind::label: {
            const std::string& name = command.as<Command::Label>()->name;
            if (!compiled.labels.emplace(name, index).second)
                failAt(i, "ERR:SYNTAX — Duplicate label " + name + ".");
            break;
        }
        case Command::Kind::then:
            if (i == 0 || !code[i - 1].command.is<Command::Conditional>())
                failAt(i, "ERR:SYNTAX — Then must immediately follow If.");
            break;
        case Command::Kind::otherwise:
            if (open.empty() || !code[static_cast<std::size_t>(open.back())].command.is<Command::Conditional>() ||
                compiled.alternatives.contains(open.back()))
                failAt(i, "ERR:SYNTAX — Else needs an unmatched If/Then.");
            compiled.alternatives[open.back()] = index;
            break;
        case Command::Kind::end: {
            if (open.empty())
                failAt(i, "ERR:SYNTAX — End has no opening block.");
            const std::int64_t start = open.back();
            open.pop_back();
            compiled.ends[start] = index;
            compiled.starts[index] = start;
            if (auto alternative = compiled.alternatives.find(start); alternative != compiled.alternatives.end())
                compiled.ends[alternative->second] = index;
            break;
        }
        default:
            break;
        }
    }
    if (!open.empty())
        failAt(static_cast<std::size_t>(open.back()), "ERR:SYNTAX — Missing End for this block.");
}

// Adds the statements of one line, cut at ":" outside string literals.
void compileLine(BasicCompiled& compiled, std::string_view line, std::int64_t number)
{
    for (const std::string& piece : BasicSyntax::split(line, ":", false)) {
        const std::string_view statement = BasicSyntax::trimmed(piece);
        if (statement.empty())
            continue;
        if (statement.size() > maximumStatementBytes)
            throw TIBasicError(compiled.name, number, "ERR:LIMIT — A statement may contain at most 4096 bytes.");
        Command command;
        try {
            command = parse(statement);
        } catch (const CalculatorError& error) {
            throw TIBasicError(compiled.name, number, error.errorDescription());
        }
        if (compiled.instructions.size() == maximumInstructions)
            throw TIBasicError(compiled.name, number, "ERR:MEMORY — Program exceeds 8192 instructions.");
        compiled.instructions.push_back({number, std::move(command)});
    }
}

} // namespace

BasicCompiled compile(const TIBasicProgram& program)
{
    TIBasicStore::validate({program});

    BasicCompiled compiled;
    compiled.name = program.name;

    // CR LF, lone CR and LF all end a line.
    const std::string_view source = program.source;
    std::int64_t number = 1;
    std::size_t start = 0;
    for (std::size_t i = 0;; ++i) {
        if (i < source.size() && source[i] != '\n' && source[i] != '\r')
            continue;
        compileLine(compiled, source.substr(start, i - start), number);
        if (i >= source.size())
            break;
        if (source[i] == '\r' && i + 1 < source.size() && source[i + 1] == '\n')
            ++i;
        start = i + 1;
        ++number;
    }

    linkBlocks(compiled);
    return compiled;
}

} // namespace kx57::TIBasicCompiler
