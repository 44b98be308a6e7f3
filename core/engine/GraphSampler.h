#pragma once

#include "core/engine/AngleMode.h"
#include "core/engine/GraphWindow.h"
#include "core/engine/VariableTable.h"

#include <string_view>
#include <vector>

namespace kx57 {

// One sampled point of a plot.
struct GraphPoint {
    double x = 0;
    double y = 0;

    friend bool operator==(const GraphPoint&, const GraphPoint&) = default;
};

// Points of one unbroken stretch of a curve, in increasing x.
using GraphSegment = std::vector<GraphPoint>;

namespace GraphSampler {

constexpr int minimumCount = 2;
constexpr int maximumCount = 8192;

// The curve of `expression` in X over the window, cut wherever evaluating
// fails or the curve jumps. Never fails: an invalid window, a blank
// expression or one that fails everywhere gives no segments. `variables` is
// only read; X and x are set to each sample position in a private copy.
std::vector<GraphSegment> sample(std::string_view expression, const GraphWindow& window, const VariableTable& variables,
                                 AngleMode angleMode, int count);

} // namespace GraphSampler

} // namespace kx57
