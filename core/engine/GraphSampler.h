#pragma once

#include "core/engine/AngleMode.h"
#include "core/engine/GraphWindow.h"
#include "core/engine/VariableTable.h"

#include <cmath>
#include <string_view>
#include <utility>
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

// The sampling and cutting rule of sample() over any function of x:
// `valueAt(x, y)` sets y and returns true where the curve has a finite point.
// The window must be valid.
template <class ValueAt>
std::vector<GraphSegment> trace(const GraphWindow& window, int count, ValueAt&& valueAt)
{
    std::vector<GraphSegment> result;
    const double xspan = window.xMax - window.xMin;
    const double yspan = window.yMax - window.yMin;
    const int n = count < minimumCount ? minimumCount : count > maximumCount ? maximumCount : count;
    GraphSegment current;
    const auto close = [&] {
        if (!current.empty()) {
            result.push_back(std::move(current));
            current = {};
        }
    };
    for (int i = 0; i < n; ++i) {
        const double at = window.xMin + xspan * (static_cast<double>(i) / static_cast<double>(n - 1));
        double y = 0;
        if (!valueAt(at, y)) {
            close();
            continue;
        }
        if (!current.empty()) {
            const GraphPoint last = current.back();
            double ym = 0;
            const bool probed = valueAt(last.x + (at - last.x) * 0.5, ym);
            bool cut = !probed;
            if (probed && std::fabs(y - last.y) / yspan > 2)
                cut = std::fabs(ym - (y * 0.5 + last.y * 0.5)) / yspan > 0.5;
            if (cut)
                close();
        }
        current.push_back({at, y});
    }
    close();
    return result;
}

} // namespace GraphSampler

} // namespace kx57
