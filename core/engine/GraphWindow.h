#pragma once

namespace kx57 {

// The graph viewport.
struct GraphWindow {
    double xMin = 0;
    double xMax = 0;
    double yMin = 0;
    double yMax = 0;

    // All bounds finite, each minimum below its maximum, both spans finite.
    bool isValid() const;

    friend bool operator==(const GraphWindow&, const GraphWindow&) = default;
};

} // namespace kx57
