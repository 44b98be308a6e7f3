/*
 * Holds the calculator's keys as tables and finds a key by identity or by title. The three groups
 * follow the layout, and all() joins them into one list. Lookup by identity indexes that list
 * directly, so the order of the rows is part of the contract: moving a row or adding one means
 * keeping keyIndex in step. The tables say what a key types and which code it reports; what an
 * action key does is decided where presses are handled, from its identity.
 */
#include "app/model/Keys.h"

#include <stdexcept>
#include <string>

namespace kx57::Keys {

namespace {

using std::nullopt;
using Id = KeyId;

// The order of the arguments matters, because most are strings and a swapped pair would still
// compile. A nullopt input or alternate means that the key types nothing there, which is different
// from a label that is empty.
CalculatorKey k(KeyId id, std::string title, std::string second, std::string alpha,
                std::optional<std::string> input, std::optional<std::string> alternate, std::string shortcut,
                std::int64_t getKeyCode)
{
    return CalculatorKey{id,
                         std::move(title),
                         std::move(second),
                         std::move(alpha),
                         std::move(input),
                         std::move(alternate),
                         std::move(shortcut),
                         getKeyCode};
}

} // namespace

// Each row: identity, title, 2nd label, ALPHA label, input, 2nd input, shortcut, getKey code.
const std::vector<CalculatorKey>& graph()
{
    // A function-local static is built once, on the first call, even when threads race for it.
    // References to the list stay valid until the program ends.
    static const std::vector<CalculatorKey> keys{
        k(Id::yEquals, "Y=", "STAT PLOT", "", nullopt, nullopt, "Y", 11),
        k(Id::window, "WINDOW", "TBLSET", "", nullopt, nullopt, "W", 12),
        k(Id::zoom, "ZOOM", "FORMAT", "", nullopt, nullopt, "F3", 13),
        k(Id::trace, "TRACE", "CALC", "", nullopt, nullopt, "T", 14),
        k(Id::graph, "GRAPH", "TABLE", "", nullopt, nullopt, "G", 15),
    };
    return keys;
}

const std::vector<CalculatorKey>& editing()
{
    // The codes here skip 24 to 26 and 34, which the four arrows report through
    // getKeyCode(Direction).
    static const std::vector<CalculatorKey> keys{
        k(Id::second, "2nd", "", "", nullopt, nullopt, "F2", 21),
        k(Id::mode, "MODE", "QUIT", "", nullopt, nullopt, "M", 22),
        k(Id::del, "DEL", "INS", "", nullopt, nullopt, "\u232B", 23),
        k(Id::alpha, "ALPHA", "A-LOCK", "", nullopt, nullopt, "A", 31),
        k(Id::variable, "X,T,\u03B8,n", "LINK", "", "X", nullopt, "X", 32),
        k(Id::stat, "STAT", "LIST", "", nullopt, nullopt, "E", 33),
    };
    return keys;
}

const std::vector<std::vector<CalculatorKey>>& rows()
{
    // Counting rows and columns from 0, the getKey code is 41 + 10 * row + column: SIN, in row 1
    // and column 1, gives 52, and ENTER, in row 6 and column 4, gives 105. The title is what the
    // key shows and the input what it types, so the multiply key types an asterisk. A 2nd label
    // alone types nothing: 4 is labelled L4 but has no 2nd input, so 2nd then 4 types a plain 4.
    static const std::vector<std::vector<CalculatorKey>> keys{
        {
            k(Id::math, "MATH", "TEST", "A", nullopt, nullopt, "H", 41),
            k(Id::matrix, "MATRX", "ANGLE", "B", nullopt, nullopt, "J", 42),
            k(Id::program, "PRGM", "DRAW", "C", nullopt, nullopt, "P", 43),
            k(Id::vars, "VARS", "Y-VARS", "", nullopt, nullopt, "V", 44),
            k(Id::clear, "CLEAR", "", "", nullopt, nullopt, "esc", 45),
        },
        {
            k(Id::inverse, "x\u207B\u00B9", "x\u221A", "D", "^(-1)", " nRoot ", "I", 51),
            k(Id::sin, "SIN", "SIN\u207B\u00B9", "E", "sin(", "asin(", "F5", 52),
            k(Id::cos, "COS", "COS\u207B\u00B9", "F", "cos(", "acos(", "C", 53),
            k(Id::tan, "TAN", "TAN\u207B\u00B9", "G", "tan(", "atan(", "D", 54),
            k(Id::power, "^", "\u03C0", "H", "^", "\u03C0", "^", 55),
        },
        {
            k(Id::square, "x\u00B2", "\u221A", "I", "^2", "sqrt(", "F4", 61),
            k(Id::comma, ",", "EE", "J", ",", "E", ",", 62),
            k(Id::openParenthesis, "(", "{", "K", "(", "(", "(", 63),
            k(Id::closeParenthesis, ")", "}", "L", ")", ")", ")", 64),
            k(Id::divide, "\u00F7", "e", "M", "/", "e", "/", 65),
        },
        {
            k(Id::log, "LOG", "10\u02E3", "N", "log(", "10^(", "L", 71),
            k(Id::seven, "7", "u", "O", "7", nullopt, "7", 72),
            k(Id::eight, "8", "v", "P", "8", nullopt, "8", 73),
            k(Id::nine, "9", "w", "Q", "9", nullopt, "9", 74),
            k(Id::multiply, "\u00D7", "[", "R", "*", nullopt, "*", 75),
        },
        {
            k(Id::ln, "LN", "e\u02E3", "S", "ln(", "exp(", "N", 81),
            k(Id::four, "4", "L4", "T", "4", nullopt, "4", 82),
            k(Id::five, "5", "L5", "U", "5", nullopt, "5", 83),
            k(Id::six, "6", "L6", "V", "6", nullopt, "6", 84),
            k(Id::subtract, "\u2212", "]", "W", "-", nullopt, "-", 85),
        },
        {
            k(Id::store, "STO\u2192", "RCL", "X", "\u2192", nullopt, "R", 91),
            k(Id::one, "1", "L1", "Y", "1", nullopt, "1", 92),
            k(Id::two, "2", "L2", "Z", "2", nullopt, "2", 93),
            k(Id::three, "3", "L3", "\u03B8", "3", nullopt, "3", 94),
            k(Id::add, "+", "MEM", "\"", "+", nullopt, "+", 95),
        },
        {
            k(Id::on, "ON", "OFF", "", nullopt, nullopt, "F6", 101),
            k(Id::zero, "0", "CATALOG", "SPACE", "0", nullopt, "0", 102),
            k(Id::decimalPoint, ".", "i", ":", ".", nullopt, ".", 103),
            k(Id::negate, "(\u2212)", "ANS", "?", "-", "Ans", "B", 104),
            k(Id::enter, "ENTER", "ENTRY", "", nullopt, nullopt, "\u21A9", 105),
        },
    };
    return keys;
}

const std::vector<CalculatorKey>& all()
{
    static const std::vector<CalculatorKey> keys = [] {
        // The groups are copied, so a key here has another address than its twin in graph(),
        // editing() or rows(); compare keys by keyId, not by pointer.
        std::vector<CalculatorKey> list = graph();
        // The order graph, editing, rows gives 5 + 6 + 35 = 46 entries, with the first of rows()
        // at index 11. Lookup by identity relies on it.
        list.insert(list.end(), editing().begin(), editing().end());
        for (const auto& row : rows())
            list.insert(list.end(), row.begin(), row.end());
        return list;
    }();
    return keys;
}

// The index is not range checked, so keyIndex must yield a position within the list for every
// KeyId.
const CalculatorKey& key(KeyId id) { return all()[keyIndex(id)]; }

const CalculatorKey* find(std::string_view title)
{
    // Titles are compared exactly, including case and symbols: "sin" does not find "SIN". No title
    // occurs twice in the table, so the first match is the only one.
    for (const auto& candidate : all())
        if (candidate.title == title)
            return &candidate;
    return nullptr;
}

const CalculatorKey& key(std::string_view title)
{
    if (const CalculatorKey* found = find(title))
        return *found;
    // For callers that treat an unknown title as an error; find is the variant to use when a miss
    // is expected.
    throw std::out_of_range("no calculator key titled " + std::string(title));
}

} // namespace kx57::Keys
