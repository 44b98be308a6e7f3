#pragma once

#include "core/engine/AngleMode.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

namespace kx57 {

// One recognised statement. Every text is stored as written in the statement,
// trimmed at both ends, string literals and their quotes intact; expression
// texts are evaluated only when the instruction runs. "Variable" is A-Z, θ or
// Str0-Str9; "numeric variable" is A-Z or θ.
struct BasicCommand {
    // Any other statement without a store arrow: the whole statement.
    struct Expression {
        std::string text;
        bool operator==(const Expression&) const = default;
    };
    // value→target
    struct Assign {
        std::string value;  // expression
        std::string target; // variable
        bool operator==(const Assign&) const = default;
    };
    // Disp: 0 to 32 item expressions.
    struct Display {
        std::vector<std::string> items;
        bool operator==(const Display&) const = default;
    };
    // Output(row,column,value): three expressions.
    struct Output {
        std::string row;
        std::string column;
        std::string value;
        bool operator==(const Output&) const = default;
    };
    // Input [prompt,]variable
    struct Input {
        std::optional<std::string> prompt; // expression; absent when only the variable is given
        std::string variable;
        bool operator==(const Input&) const = default;
    };
    // Prompt A,B,...: one or more variables, in order.
    struct Prompt {
        std::vector<std::string> variables;
        bool operator==(const Prompt&) const = default;
    };
    // Pause [expression]
    struct Pause {
        std::optional<std::string> text; // expression to show; absent for a bare Pause
        bool operator==(const Pause&) const = default;
    };
    struct MenuItem {
        std::string text;  // item text expression
        std::string label; // label name (already checked as a label)
        bool operator==(const MenuItem&) const = default;
    };
    // Menu(title,text1,label1,...): 1 to 7 items.
    struct Menu {
        std::string title; // expression
        std::vector<MenuItem> items;
        bool operator==(const Menu&) const = default;
    };
    // If condition. A block If exactly when the next instruction is Then
    // (it then has an entry in BasicCompiled::ends).
    struct Conditional {
        std::string condition;
        bool operator==(const Conditional&) const = default;
    };
    // For(variable,start,end[,step])
    struct ForLoop {
        std::string variable; // numeric variable
        std::string start;    // expression
        std::string end;      // expression
        std::string step;     // expression, "1" when omitted
        bool operator==(const ForLoop&) const = default;
    };
    struct WhileLoop {
        std::string condition;
        bool operator==(const WhileLoop&) const = default;
    };
    struct RepeatLoop {
        std::string condition;
        bool operator==(const RepeatLoop&) const = default;
    };
    // Lbl name
    struct Label {
        std::string name;
        bool operator==(const Label&) const = default;
    };
    // Goto name; the label is looked up only when the jump runs.
    struct Jump {
        std::string label;
        bool operator==(const Jump&) const = default;
    };
    // prgmNAME; the name passed TIBasicStore::validName, but is looked up
    // only when the call runs.
    struct Call {
        std::string program;
        bool operator==(const Call&) const = default;
    };
    // Degree / Radian
    struct Angle {
        AngleMode mode;
        bool operator==(const Angle&) const = default;
    };
    // DelVar variable
    struct Delete {
        std::string variable;
        bool operator==(const Delete&) const = default;
    };
    // IS>(variable,limit) has step +1, DS<(variable,limit) step -1.
    struct Skip {
        std::string variable; // numeric variable
        std::string limit;    // expression
        double step;
        bool operator==(const Skip&) const = default;
    };
    struct Clear { bool operator==(const Clear&) const = default; };           // ClrHome
    struct Then { bool operator==(const Then&) const = default; };             // Then
    struct Otherwise { bool operator==(const Otherwise&) const = default; };   // Else
    struct End { bool operator==(const End&) const = default; };               // End
    struct ReturnCall { bool operator==(const ReturnCall&) const = default; }; // Return
    struct Stop { bool operator==(const Stop&) const = default; };             // Stop

    // The alternatives, in the order of Kind below.
    using Payload = std::variant<Expression, Assign, Display, Output, Input, Prompt, Pause, Menu, Conditional, ForLoop,
                                 WhileLoop, RepeatLoop, Label, Jump, Call, Angle, Delete, Skip, Clear, Then, Otherwise,
                                 End, ReturnCall, Stop>;

    // Same order as Payload, so that kind() is the variant's index.
    enum class Kind {
        expression,
        assign,
        display,
        output,
        input,
        prompt,
        pause,
        menu,
        conditional,
        forLoop,
        whileLoop,
        repeatLoop,
        label,
        jump,
        call,
        angle,
        deleteVariable, // DelVar ("delete" is taken by the language)
        skip,
        clear,
        then,
        otherwise,
        end,
        returnCall,
        stop,
    };

    Payload payload;

    Kind kind() const { return static_cast<Kind>(payload.index()); }
    template <class T>
    bool is() const { return std::holds_alternative<T>(payload); }
    // The payload as T, or nullptr when the command is another kind.
    template <class T>
    const T* as() const { return std::get_if<T>(&payload); }

    bool operator==(const BasicCommand&) const = default;
};

static_assert(std::variant_size_v<BasicCommand::Payload> == static_cast<std::size_t>(BasicCommand::Kind::stop) + 1);
static_assert(std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(BasicCommand::Kind::deleteVariable),
                                                        BasicCommand::Payload>,
                             BasicCommand::Delete>);

struct BasicInstruction {
    std::int64_t line = 0; // 1-based source line of the statement; several instructions may share one
    BasicCommand command;
    bool operator==(const BasicInstruction&) const = default;
};

// A compiled program. Indexes are 0-based positions in `instructions`.
struct BasicCompiled {
    std::string name; // the program's name
    std::vector<BasicInstruction> instructions;
    // Label name -> index of its Lbl.
    std::unordered_map<std::string, std::int64_t> labels;
    // Index of a block opener (an If followed by Then, a For, While or
    // Repeat) -> index of its End; also index of an Else -> the End of its If.
    std::unordered_map<std::int64_t, std::int64_t> ends;
    // Index of an End -> index of the opener it closes (never the Else).
    std::unordered_map<std::int64_t, std::int64_t> starts;
    // Index of a block If -> index of its Else, when it has one.
    std::unordered_map<std::int64_t, std::int64_t> alternatives;

    bool operator==(const BasicCompiled&) const = default;
};

} // namespace kx57
