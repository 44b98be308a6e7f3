#pragma once

#include "core/workspace/WorkspaceSnapshot.h"

#include <cstdio>
#include <string>

namespace kx57::bench {

inline Uuid numbered(std::size_t n)
{
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012zu", n);
    return *Uuid::parse(text);
}

// Plots make up most of the file, as they do in a real notebook; the rest is
// a long tape, a full Y= list and many variables.
inline WorkspaceSnapshot nearLimitSnapshot()
{
    WorkspaceSnapshot s;
    s.expression = "sin(X)^2+cos(X)^2";
    s.window = GraphWindow{-10, 10, -10, 10};
    for (int i = 0; i < 500; ++i)
        s.variables["V" + std::to_string(i)] = i * 0.1;
    for (std::size_t i = 0; i < 100; ++i)
        s.functions.push_back(GraphFunction{numbered(i), "X^2-" + std::to_string(i), i % 2 == 0, static_cast<std::int64_t>(i % 10)});
    for (std::size_t i = 0; i < 5000; ++i)
        s.history.emplace_back(numbered(i), std::to_string(i) + "*2", std::to_string(i * 2), Date{7.5e8 + i});
    Bytes plot(990'000);
    for (std::size_t i = 0; i < plot.size(); ++i)
        plot[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
    for (std::size_t i = 0; i < 3; ++i)
        s.cells.push_back(NotebookCell{numbered(1000 + i), "import matplotlib.pyplot as plt\nplt.plot([1,2,3])", std::string(20'000, 'o'),
                                       std::vector<Bytes>(4, plot), 0.5});
    s.programs = std::vector<TIBasicProgram>{{numbered(9000), "HELLO", "Disp \"HELLO\""}};
    return s;
}

} // namespace kx57::bench
