#include "app/model/Keys.h"

#include <stdexcept>
#include <string>

namespace kx57::Keys {

namespace {

using std::nullopt;

CalculatorKey k(std::string title, std::string second, std::string alpha,
                std::optional<std::string> input, std::optional<std::string> alternate,
                std::string shortcut)
{
    return CalculatorKey{std::move(title), std::move(second), std::move(alpha),
                         std::move(input), std::move(alternate), std::move(shortcut)};
}

} // namespace

const std::vector<CalculatorKey>& graph()
{
    static const std::vector<CalculatorKey> keys{
        k("Y=", "STAT PLOT", "", nullopt, nullopt, "Y"),
        k("WINDOW", "TBLSET", "", nullopt, nullopt, "W"),
        k("ZOOM", "FORMAT", "", nullopt, nullopt, "F3"),
        k("TRACE", "CALC", "", nullopt, nullopt, "T"),
        k("GRAPH", "TABLE", "", nullopt, nullopt, "G"),
    };
    return keys;
}

const std::vector<CalculatorKey>& editing()
{
    static const std::vector<CalculatorKey> keys{
        k("2nd", "", "", nullopt, nullopt, "F2"),
        k("MODE", "QUIT", "", nullopt, nullopt, "M"),
        k("DEL", "INS", "", nullopt, nullopt, "\u232B"),
        k("ALPHA", "A-LOCK", "", nullopt, nullopt, "A"),
        k("X,T,\u03B8,n", "LINK", "", "X", nullopt, "X"),
        k("STAT", "LIST", "", nullopt, nullopt, "E"),
    };
    return keys;
}

const std::vector<std::vector<CalculatorKey>>& rows()
{
    static const std::vector<std::vector<CalculatorKey>> keys{
        {
            k("MATH", "TEST", "A", nullopt, nullopt, "H"),
            k("MATRX", "ANGLE", "B", nullopt, nullopt, "J"),
            k("PRGM", "DRAW", "C", nullopt, nullopt, "P"),
            k("VARS", "Y-VARS", "", nullopt, nullopt, "V"),
            k("CLEAR", "", "", nullopt, nullopt, "esc"),
        },
        {
            k("x\u207B\u00B9", "x\u221A", "D", "^(-1)", " nRoot ", "I"),
            k("SIN", "SIN\u207B\u00B9", "E", "sin(", "asin(", "F5"),
            k("COS", "COS\u207B\u00B9", "F", "cos(", "acos(", "C"),
            k("TAN", "TAN\u207B\u00B9", "G", "tan(", "atan(", "D"),
            k("^", "\u03C0", "H", "^", "\u03C0", "^"),
        },
        {
            k("x\u00B2", "\u221A", "I", "^2", "sqrt(", "F4"),
            k(",", "EE", "J", ",", "E", ","),
            k("(", "{", "K", "(", "(", "("),
            k(")", "}", "L", ")", ")", ")"),
            k("\u00F7", "e", "M", "/", "e", "/"),
        },
        {
            k("LOG", "10\u02E3", "N", "log(", "10^(", "L"),
            k("7", "u", "O", "7", nullopt, "7"),
            k("8", "v", "P", "8", nullopt, "8"),
            k("9", "w", "Q", "9", nullopt, "9"),
            k("\u00D7", "[", "R", "*", nullopt, "*"),
        },
        {
            k("LN", "e\u02E3", "S", "ln(", "exp(", "N"),
            k("4", "L4", "T", "4", nullopt, "4"),
            k("5", "L5", "U", "5", nullopt, "5"),
            k("6", "L6", "V", "6", nullopt, "6"),
            k("\u2212", "]", "W", "-", nullopt, "-"),
        },
        {
            k("STO\u2192", "RCL", "X", "\u2192", nullopt, "R"),
            k("1", "L1", "Y", "1", nullopt, "1"),
            k("2", "L2", "Z", "2", nullopt, "2"),
            k("3", "L3", "\u03B8", "3", nullopt, "3"),
            k("+", "MEM", "\"", "+", nullopt, "+"),
        },
        {
            k("ON", "OFF", "", nullopt, nullopt, "F6"),
            k("0", "CATALOG", "SPACE", "0", nullopt, "0"),
            k(".", "i", ":", ".", nullopt, "."),
            k("(\u2212)", "ANS", "?", "-", "Ans", "B"),
            k("ENTER", "ENTRY", "", nullopt, nullopt, "\u21A9"),
        },
    };
    return keys;
}

const std::vector<CalculatorKey>& all()
{
    static const std::vector<CalculatorKey> keys = [] {
        std::vector<CalculatorKey> list = graph();
        list.insert(list.end(), editing().begin(), editing().end());
        for (const auto& row : rows())
            list.insert(list.end(), row.begin(), row.end());
        return list;
    }();
    return keys;
}

const CalculatorKey& key(std::string_view title)
{
    for (const auto& candidate : all())
        if (candidate.title == title)
            return candidate;
    throw std::out_of_range("no calculator key titled " + std::string(title));
}

} // namespace kx57::Keys
