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

// The i-th of n sample positions, and the probe between two neighbours.
inline double samplePosition(const GraphWindow& window, int i, int n)
{
    return window.xMin + (window.xMax - window.xMin) * (static_cast<double>(i) / static_cast<double>(n - 1));
}
inline double midpoint(double left, double right) { return left + (right - left) * 0.5; }

// The number of samples taken for a wished count.
inline int sampleCount(int count)
{
    return count < minimumCount ? minimumCount : count > maximumCount ? maximumCount : count;
}

// The sampling and cutting rule of sample() over any function of x, given
// as `sampleAt(i, x, y)` for the i-th sample position x and `midpointAt(i,
// x, y)` for the probe x between samples i - 1 and i. Each sets y and
// returns true where the curve has a finite point. The window must be valid.
// A caller that has laid the positions out already (sample i at 2i, the
// probe before it at 2i - 1, as samplePosition() and midpoint() give them)
// passes them as `positions`, and they are read rather than worked out again.
template <class SampleAt, class MidpointAt>
std::vector<GraphSegment> trace(const GraphWindow& window, int count, SampleAt&& sampleAt, MidpointAt&& midpointAt,
                                const double* positions = nullptr)
{
    std::vector<GraphSegment> result;
    const double yspan = window.yMax - window.yMin;
    const int n = sampleCount(count);
    GraphSegment current;
    const auto close = [&] {
        if (!current.empty()) {
            result.push_back(std::move(current));
            current = {};
        }
    };
    for (int i = 0; i < n; ++i) {
        const double at = positions ? positions[2 * static_cast<std::size_t>(i)] : samplePosition(window, i, n);
        double y = 0;
        if (!sampleAt(i, at, y)) {
            close();
            continue;
        }
        if (!current.empty()) {
            // The last point is sample i - 1: a failed sample closes the segment.
            const GraphPoint last = current.back();
            double ym = 0;
            const double probe = positions ? positions[2 * static_cast<std::size_t>(i) - 1] : midpoint(last.x, at);
            const bool probed = midpointAt(i, probe, ym);
            bool cut = !probed;
            if (probed && std::fabs(y - last.y) / yspan > 2)
                cut = std::fabs(ym - (y * 0.5 + last.y * 0.5)) / yspan > 0.5;
            if (cut)
                close();
        }
        if (current.empty())
            current.reserve(static_cast<std::size_t>(n - i));
        current.push_back({at, y});
    }
    close();
    return result;
}

// The same with one function `valueAt(x, y)` for every position.
template <class ValueAt>
std::vector<GraphSegment> trace(const GraphWindow& window, int count, ValueAt&& valueAt)
{
    const auto at = [&](int, double x, double& y) { return valueAt(x, y); };
    return trace(window, count, at, at);
}

} // namespace GraphSampler

} // namespace kx57
