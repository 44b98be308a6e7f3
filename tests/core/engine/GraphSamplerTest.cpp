/*
 * Checks the graph sampler against hand-computed segments for small cases, and against a plain
 * model that evaluates the expression's text afresh at every x. A segment is a run of points to be
 * joined, and a break in the curve starts a new one. Single-feature tests go through sampled() and
 * look at segment counts and end points. The last two tests run sampled() and reference() on the
 * same inputs and compare the lists with EXPECT_EQ, not with a tolerance, so the model's
 * arithmetic has to round the way the sampler's does.
 */
#include "core/engine/CalculatorError.h"
#include "core/engine/ExpressionEngine.h"
#include "core/engine/GraphSampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace kx57;

namespace {

// Both spans are 20, so two neighbouring values count as a jump here once they differ by more than
// 40.
const GraphWindow standard{-10, 10, -10, 10};

std::vector<GraphSegment> sampled(const std::string& expression, GraphWindow window = standard, int count = 240,
                                  const VariableTable& variables = {}, AngleMode mode = AngleMode::radians)
{
    return GraphSampler::sample(expression, window, variables, mode, count);
}

// The sampling rule written plainly over the public evaluator, to hold the
// sampler's read-once replay to it.
std::vector<GraphSegment> reference(const std::string& expression, GraphWindow window, int count,
                                    const VariableTable& variables, AngleMode mode)
{
    std::vector<GraphSegment> result;
    // The window isn't checked here: callers must pass finite, positive spans, since yspan divides
    // the jump tests below.
    const double xspan = window.xMax - window.xMin, yspan = window.yMax - window.yMin;
    // At least 2 samples keeps the divisor n - 1 below from being zero.
    const int n = std::min(std::max(count, 2), 8192);
    VariableTable table = variables;
    const auto at = [&](double x, double& y) {
        // Both spellings are overwritten in the private copy, so an "X" or "x" from the caller
        // can't reach the expression.
        table["X"] = x;
        table["x"] = x;
        try {
            y = ExpressionEngine{}.evaluate(expression, table, mode);
            // An infinite or NaN result counts as a failed point, just like a thrown error; y has
            // a meaning only when this returns true.
            return std::isfinite(y);
        } catch (const CalculatorError&) {
            return false;
        }
    };
    GraphSegment current;
    for (int i = 0; i < n; ++i) {
        // The fraction is formed before scaling, so i = n - 1 gives exactly 1. Another grouping
        // could round differently and upset the exact comparison.
        const double x = window.xMin + xspan * (static_cast<double>(i) / (n - 1));
        double y;
        if (!at(x, y)) {
            // Consecutive failures leave current empty, and the check keeps empty segments out of
            // the result.
            if (!current.empty())
                result.push_back(current);
            current.clear();
            continue;
        }
        if (!current.empty()) {
            const GraphPoint p = current.back();
            double ym;
            // The midpoint is tried even when there is no jump, so a failure halfway between two
            // good samples still separates them.
            const bool ok = at(p.x + (x - p.x) * 0.5, ym);
            const bool jump = std::fabs(y - p.y) / yspan > 2;
            // A jump alone doesn't break the curve: the midpoint must also lie over half a window
            // height from the chord's middle. Halving each value before adding keeps the mean
            // finite for values near the double limit.
            if (!ok || (jump && std::fabs(ym - (y * 0.5 + p.y * 0.5)) / yspan > 0.5)) {
                result.push_back(current);
                current.clear();
            }
        }
        // Reached after a break too, so the point that caused the break opens the next segment.
        current.push_back({x, y});
    }
    if (!current.empty())
        result.push_back(current);
    return result;
}

} // namespace

TEST(GraphSampler, CountsAreClamped)
{
    // Counts below 2 act as 2, which leaves just the window's edges: x = -1 and x = -1 + 4 * 1 =
    // 3.
    for (const int count : {-5, 0, 1, 2}) {
        const auto segments = sampled("X", {-1, 3, -10, 10}, count);
        ASSERT_EQ(segments.size(), 1u);
        EXPECT_EQ(segments[0], (GraphSegment{{-1, -1}, {3, 3}})) << count;
    }
    const auto segments = sampled("1", standard, 10000);
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].size(), 8192u);
    EXPECT_EQ(sampled("1", standard, 600)[0].size(), 600u);
}

TEST(GraphSampler, InvalidWindowsAndBlankExpressions)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Zero width, a reversed y range, infinite and NaN edges; the last two have finite edges whose
    // span, 2e308, overflows to infinity.
    for (const GraphWindow& window : std::vector<GraphWindow>{{1, 1, -1, 1}, {-1, 1, 2, 1}, {-inf, 1, -1, 1},
             {-1, 1, -1, NAN}, {-1e308, 1e308, -1, 1}, {-1, 1, -1e308, 1e308}})
        EXPECT_TRUE(sampled("X", window).empty());
    for (const char* blank : {"", "   ", " \t\n\u00A0 "})
        EXPECT_TRUE(sampled(blank).empty()) << blank;
    EXPECT_TRUE(sampled("X +").empty());
    EXPECT_TRUE(sampled("2 # X").empty());
    EXPECT_TRUE(sampled("ln(X)", {-10, -1, -10, 10}).empty());
    // Q has no value in the default empty table; the outcome is an empty list, not an exception.
    EXPECT_TRUE(sampled("Q*X").empty());
}

TEST(GraphSampler, BreaksAtPolesStepsAndGaps)
{
    // With 240 samples none falls on 0. The nearest are at about -0.042 and 0.042, where the
    // values -23.9 and 23.9 lie 2.39 window heights apart, enough for a jump.
    const auto reciprocal = sampled("1/X");
    ASSERT_EQ(reciprocal.size(), 2u);
    EXPECT_LT(reciprocal[0].back().x, 0);
    EXPECT_GT(reciprocal[1].front().x, 0);

    const auto tangent = sampled("tan(X)");
    for (const GraphSegment& segment : tangent) {
        // The first pole at or after the segment's start: from -1, ceil(-0.82) is 0, giving pi/2.
        // No segment may run across it.
        const double pole = std::ceil((segment.front().x - M_PI / 2) / M_PI) * M_PI + M_PI / 2;
        EXPECT_FALSE(segment.front().x < pole && segment.back().x > pole);
    }
    // Six poles lie within -10 to 10, at about 1.57, 4.71 and 7.85 on either side of zero, so
    // there are at least seven pieces.
    EXPECT_GE(tangent.size(), 7u);

    EXPECT_EQ(sampled("int(X)").size(), 1u); // steps of 1 are below twice the window height

    const auto logarithm = sampled("ln(X)");
    ASSERT_EQ(logarithm.size(), 1u);
    EXPECT_GT(logarithm[0].front().x, 0);

    // 41 samples over a width of 4 step by 0.1, and the fractions 10/40 and 30/40 land exactly on
    // -1 and 1, which allows the exact checks below.
    const auto sqrtGap = sampled("\u221A(1-X^2)", {-2, 2, -2, 2}, 41); // defined on [-1, 1] only
    ASSERT_EQ(sqrtGap.size(), 1u);
    EXPECT_EQ(sqrtGap[0].front().x, -1);
    EXPECT_EQ(sqrtGap[0].back().x, 1);

    const auto steep = sampled("1000X", {-1, 1, -1, 1}, 11); // steep but continuous: joined
    EXPECT_EQ(steep.size(), 1u);
}

TEST(GraphSampler, SampleXHidesTheCallersX)
{
    const VariableTable table{{"X", 5}, {"x", 6}, {"A", 2}};
    // With A = 2 the expression is 3x at each sample, so x = 1 gives 3; the table's 5 or 6 would
    // show up as other values.
    const auto segments = sampled("A x + X", {0, 4, -10, 10}, 5, table);
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0], (GraphSegment{{0, 0}, {1, 3}, {2, 6}, {3, 9}, {4, 12}}));
    EXPECT_EQ(table.at("X"), 5);
}

TEST(GraphSampler, MatchesEvaluatingTheTextAtEveryPoint)
{
    const VariableTable table{{"A", 0.5}, {"Ans", -2}, {"Y", 3}};
    // Failing expressions belong here too: "min(X,1)/0" has no finite value at any x, so both
    // sides must come out empty.
    const std::vector<std::string> expressions{"sin(X)+0.1X^2", "1/X", "tan(X)", "ln(X)", "\u221A(4-X^2)",
        "X!", "Ans X", "y X", "(-X)^(1/3)", "3 nroot X", "X%", "round(X)A", "1/(X-1)(X+2)", "exp(X^2)",
        "1/sin(\u03C0X)", "ln(X)+(", "cos(X)\u00B2", "X nCr 2", "max(X, 0, -X)", "min(X,1)/0", "1e300^X"};
    for (const std::string& expression : expressions)
        for (const AngleMode mode : {AngleMode::radians, AngleMode::degrees})
            for (const GraphWindow window : {standard, GraphWindow{-400, 400, -2, 2}, GraphWindow{0, 1e-9, -1, 1}})
                EXPECT_EQ(sampled(expression, window, 97, table, mode), reference(expression, window, 97, table, mode))
                    << expression << " in " << rawValue(mode) << " over x " << window.xMin << " to " << window.xMax;
}

TEST(GraphSampler, EveryKindOfStepMatchesEvaluatingTheText)
{
    // The sampler evaluates many positions at once; every kind of step, its
    // failures included, must give what evaluating the text one x at a time
    // gives, also in a last, partly filled group of positions.
    const VariableTable table{{"A", 0.5}, {"B", -3}, {"Z", 0}, {"Ans", 2}};
    const std::vector<std::string> expressions{
        "X^2-3X+2", "2X^3-X^4+X^5/100", "X^6-X^7+X^8", "X^-2", "X^A", "A^X", "2^X", "X^X", "(X^2)^B", "X+A", "X-A",
        "A-X", "X*A", "X/A", "A/X", "X/Z", "X/B/X", "4/X-X/4", "X+3", "3-X", "-X^2", "3X", "X*0.5+1", "(X-1)/(X+1)",
        "sin(X)", "cos(X)", "tan(X)", "asin(X/10)", "acos(X/5)", "atan(X)", "sinh(X)", "cosh(X)", "tanh(X)", "sqrt(X)",
        "cbrt(X)", "abs(X)", "log(X)", "ln(X)", "exp(X)", "floor(X)", "ceil(X)", "int(X)", "round(X)", "X!",
        "abs(X)!", "X%", "X nCr 3", "10 nPr abs(int(X))", "nCr(abs(int(X)), 2)", "3 nroot X", "X nroot 8",
        "min(X, A, -X)", "max(X, 2)-max(-X)", "\u221AX+\u221A-X", "1e300X*1e10/X", "1/(1/(1e308X*10))", "X^171",
        "(1e200X)^2", "(1e-200X)^2", "exp(X)^8", "Ans X^2-B", "(X+Ans)(X-Ans)", "sin(1/X)cos(X)^3", "e^-X^2",
        "1-2X^2-X^3+0.5X", "0.1X^2-sin(X)+X^5", "1e300-3X^2", "1e-300X^8+X", "sin(X)+X^2-3X+1", "4-2X^2+X^3",
        "B^2-3B+X^2-X", "1e300X^8-1e300X^8", "0X^8+1",
        // More terms than one summed step takes.
        "X^2+X^3-X^4+X^5-X^6+X^7-X^8+X^2-X^3+X^4-X^5+X^6-X^7+X^8-X^2+X^3-X^4+X^5-X+1",
    };
    // Odd counts put a sample exactly on 0 in these symmetric windows, while 64 steps over it. As
    // 301 is odd, it can't fill groups of any even size completely.
    for (const std::string& expression : expressions)
        for (const AngleMode mode : {AngleMode::radians, AngleMode::degrees})
            for (const GraphWindow window : {standard, GraphWindow{-400, 400, -2, 2}, GraphWindow{-1e6, 1e6, -1e9, 1e9}})
                for (const int count : {3, 64, 301}) {
                    EXPECT_EQ(sampled(expression, window, count, table, mode),
                              reference(expression, window, count, table, mode))
                        << expression << " in " << rawValue(mode) << " over x " << window.xMin << " to "
                        << window.xMax << ", " << count << " samples";
                }
}
