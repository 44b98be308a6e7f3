/*
 * Checks the summary and the linear regression of Statistics57, on ordinary lists and on lists
 * that must be refused. Results are compared exactly, down to the last digit, so reordering the
 * arithmetic can break a test even when the formula stays right. Failures are compared by display
 * text through the helper failure, which separates bad input from results that outgrow a double.
 */
#include "core/engine/CalculatorError.h"
#include "core/engine/Statistics57.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace kx57;

namespace {

// A call that throws nothing returns "no error", so a missing exception shows up as an ordinary
// text mismatch.
std::string failure(const std::function<void()>& run)
{
    try {
        run();
    } catch (const CalculatorError& error) {
        return error.errorDescription();
    }
    return "no error";
}

const std::string overflow = "ERR:OVERFLOW \u2014 Result is outside the finite real number range.";
const std::string notFinite = "ERR:DOMAIN \u2014 Statistics requires finite values.";
const std::string badLists = "ERR:DOMAIN \u2014 Regression needs equally sized lists with at least two points.";
const std::string sameX = "ERR:DOMAIN \u2014 Regression requires distinct X values.";

} // namespace

TEST(Statistics57, Summary)
{
    // One value has no sample deviation, since that would divide by n - 1 = 0, but its population
    // deviation is 0. For 1 to 4 the squared deviations add up to 5, giving the roots of 5/3 and
    // 5/4.
    EXPECT_EQ(Statistics57::summary({5}), (StatisticsSummary{5, 5, 1, 5, 5, std::nullopt, 0}));
    EXPECT_EQ(Statistics57::summary({1, 2, 3, 4}),
              (StatisticsSummary{2.5, 10, 4, 1, 4, 1.2909944487358056, 1.118033988749895}));
    const StatisticsSummary tenths = Statistics57::summary({0.1, 0.2, 0.3});
    // Adding these three doubles from left to right would give 0.6000000000000001, so a plain
    // running sum fails here.
    EXPECT_EQ(tenths.sum, 0.6);
    EXPECT_EQ(tenths.mean, 0.2);
    EXPECT_EQ(tenths.sampleDeviation, 0.09999999999999999);
    // Squares near 1e18 are too coarse in a double to keep differences of 1. The deviations must
    // come from values with the mean already taken off: -1, 0 and 1 give 2 / 2 = 1.
    const StatisticsSummary large = Statistics57::summary({1e9 + 1, 1e9 + 2, 1e9 + 3});
    EXPECT_EQ(large.mean, 1e9 + 2);
    EXPECT_EQ(large.sampleDeviation, 1.0);
    const StatisticsSummary mixed = Statistics57::summary({3, -1, 7, -1, 7});
    EXPECT_EQ(mixed.minimum, -1);
    EXPECT_EQ(mixed.maximum, 7);
    EXPECT_EQ(mixed.count, 5);
}

TEST(Statistics57, SummaryFailures)
{
    EXPECT_EQ(failure([] { Statistics57::summary({1e308, 1e308}); }), overflow);
    // The sum here is 0; it is the squared deviations, near 1e616, that overflow.
    EXPECT_EQ(failure([] { Statistics57::summary({-1e308, 1e308}); }), overflow);
    EXPECT_EQ(failure([] { Statistics57::summary({}); }), "ERR:DOMAIN \u2014 Statistics needs at least one value.");
    EXPECT_EQ(failure([] { Statistics57::summary({1, NAN}); }), notFinite);
    EXPECT_EQ(failure([] { Statistics57::summary({INFINITY}); }), notFinite);
}

TEST(Statistics57, LinearRegression)
{
    EXPECT_EQ(Statistics57::linearRegression({1, 2, 3}, {2, 4, 6}), (LinearRegression{2, 0, 0.9999999999999998}));
    // Constant Y values leave no variation to explain. The third figure is set to 1 here, where a
    // plain quotient would be 0/0.
    EXPECT_EQ(Statistics57::linearRegression({1, 2, 3}, {5, 5, 5}), (LinearRegression{0, 5, 1}));
    // Both means are 2.5, and the sums of products are 4 for XY and 5 each for X and Y. That gives
    // a slope of 4/5, an intercept of 2.5 - 2 and a fit of 16/25, apart from rounding.
    EXPECT_EQ(Statistics57::linearRegression({1, 2, 3, 4}, {1, 3, 2, 4}),
              (LinearRegression{0.8, 0.4999999999999999, 0.6399999999999999}));
    const LinearRegression shifted = Statistics57::linearRegression({1e9 + 1, 1e9 + 2, 1e9 + 3}, {1, 2, 3});
    EXPECT_EQ(shifted.slope, 1);
    EXPECT_EQ(shifted.intercept, -1e9);
}

TEST(Statistics57, RegressionFailures)
{
    EXPECT_EQ(failure([] { Statistics57::linearRegression({2, 2, 2}, {1, 2, 3}); }), sameX);
    EXPECT_EQ(failure([] { Statistics57::linearRegression({1}, {1}); }), badLists);
    EXPECT_EQ(failure([] { Statistics57::linearRegression({1, 2, 3}, {1, 2}); }), badLists);
    EXPECT_EQ(failure([] { Statistics57::linearRegression({1, 2}, {1, NAN}); }), notFinite);
    // Distinct X values whose squared deviations overflow are an overflow,
    // not "all equal".
    EXPECT_EQ(failure([] { Statistics57::linearRegression({0, 1e155, 2e155}, {1, 2, 3}); }), overflow);
    EXPECT_EQ(failure([] { Statistics57::linearRegression({1, 2, 3}, {0, 1e155, 2e155}); }), overflow);
    // The squared X deviations, near 1e-400, vanish to 0 although the X values differ. The slope
    // would be 1e400, so overflow is expected and not the message about distinct X values.
    EXPECT_EQ(failure([] { Statistics57::linearRegression({0, 1e-200, 2e-200}, {0, 1e200, 2e200}); }), overflow);
}
