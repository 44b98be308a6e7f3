/*
 * Helpers for tests that run TI-Basic programs: they build a machine from source text, advance it
 * until it waits or ends, and give errors as plain text. The usual order is machine(), run(), then
 * answer() and run() again for each input.
 */
#pragma once

#include "core/basic/TIBasicError.h"
#include "core/basic/TIBasicMachine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kx57 {

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TIBasicStatus.
inline void PrintTo(const TIBasicStatus& status, std::ostream* out)
{
    // Indexed by the numeric value of Kind, so the names must keep the order of its enumerators.
    static const char* names[] = {"waitingForInput", "running", "paused", "finished", "stopped"};
    *out << names[static_cast<int>(status.kind())];
    if (status.kind() == TIBasicStatus::Kind::waitingForInput)
        *out << "(" << status.input().prompt << ", " << status.input().variable << ", "
             << status.input().choices.size() << " choices)";
}

} // namespace kx57

namespace kx57::test {

using Screen = std::vector<std::string>;

inline TIBasicProgram program(std::string name, std::string source)
{
    return TIBasicProgram{Uuid::random(), std::move(name), std::move(source)};
}

// A machine on a clock that never moves, so that only the instruction counts
// end slices.
inline TIBasicMachine machine(const std::string& source, const std::vector<TIBasicProgram>& library = {},
                              const VariableTable& variables = {}, std::int64_t stepLimit = 100000,
                              const std::string& name = "TEST")
{
    return TIBasicMachine(program(name, source), library, variables, AngleMode::radians, stepLimit,
                          [] { return std::int64_t{0}; });
}

// Advances until the program waits or ends; the thrown error's text, or empty.
inline std::string run(TIBasicMachine& m, int maximumSlices = 1000)
{
    // The slice limit ends the test of an endless program. The result is empty then too, so check
    // the status to tell the cases apart.
    for (int i = 0; i < maximumSlices && m.status().kind() == TIBasicStatus::Kind::running; ++i) {
        try {
            m.advance(1000);
        } catch (const TIBasicError& error) {
            return error.what();
        }
    }
    return {};
}

// The error text of submitting, or empty.
inline std::string answer(TIBasicMachine& m, const std::string& text)
{
    try {
        m.submit(text);
    } catch (const TIBasicError& error) {
        return error.what();
    }
    return {};
}

// Pads to the 16 columns of a line: "42" gets 14 spaces. The text may have at most 16 bytes.
inline std::string right(const std::string& text)
{
    return std::string(16 - text.size(), ' ') + text;
}

inline TIBasicStatus waiting(std::string prompt, std::string variable, std::vector<std::string> choices = {})
{
    return TIBasicStatus::waitingForInput(TIBasicInput{std::move(prompt), std::move(variable), std::move(choices)});
}

} // namespace kx57::test
