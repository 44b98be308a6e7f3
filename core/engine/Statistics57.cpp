/*
 * Computes summary statistics and a least-squares line from lists of doubles. Both entry points
 * first shift the values by the first one and subtract the mean, then build compensated sums of
 * squares and products from those deviations. Bad input and results out of range are thrown as
 * CalculatorError.
 */
#include "core/engine/Statistics57.h"

#include "core/engine/CalculatorError.h"

#include <cmath>

namespace kx57::Statistics57 {

namespace {

// Kahan's compensated sum, in list order.
class CompensatedSum {
public:
    void add(double v)
    {
        const double y = v - compensation_;
        const double t = sum_ + y;
        // Holds the rounding error of the last addition, negated, for the next call to put back.
        // Adding 1 to 1e16 leaves the sum unchanged and stores -1; adding 1 again then adds 2. The
        // steps must not be algebraically simplified, or the correction vanishes.
        compensation_ = (t - sum_) - y;
        sum_ = t;
    }
    double value() const { return sum_; }

private:
    double sum_ = 0;
    double compensation_ = 0;
};

// Values shifted by the first one keep their precision when they are large
// and close together.
struct Centered {
    std::vector<double> deviations;
    double origin = 0;
    double meanOffset = 0;
};

// Each value equals origin + meanOffset + its deviation, up to rounding. For 1000001, 1000002,
// 1000003 the origin is 1000001, the offset 3 / 3 = 1 and the deviations -1, 0, 1.
Centered centeredValues(const std::vector<double>& values)
{
    if (values.empty())
        throw CalculatorError::domain("Statistics requires finite values.");
    for (const double v : values)
        if (!std::isfinite(v))
            throw CalculatorError::domain("Statistics requires finite values.");
    Centered result;
    result.origin = values.front();
    CompensatedSum shifted;
    for (const double v : values)
        shifted.add(v - result.origin);
    result.meanOffset = shifted.value() / static_cast<double>(values.size());
    // Finite values can still be too far apart: 1e308 less -1e308 overflows.
    if (!std::isfinite(result.meanOffset))
        throw CalculatorError::overflow();
    result.deviations.reserve(values.size());
    for (const double v : values)
        result.deviations.push_back((v - result.origin) - result.meanOffset);
    return result;
}

} // namespace

StatisticsSummary summary(const std::vector<double>& values)
{
    if (values.empty())
        throw CalculatorError::domain("Statistics needs at least one value.");
    for (const double v : values)
        if (!std::isfinite(v))
            throw CalculatorError::domain("Statistics requires finite values.");
    const Centered centered = centeredValues(values);
    CompensatedSum sum;
    for (const double v : values)
        sum.add(v);
    CompensatedSum squares;
    for (const double d : centered.deviations)
        squares.add(d * d);
    StatisticsSummary result;
    result.sum = sum.value();
    result.mean = centered.origin + centered.meanOffset;
    // The squares can overflow while the mean is finite, as with 0 and 1e200.
    if (!std::isfinite(result.mean) || !std::isfinite(result.sum) || !std::isfinite(squares.value()))
        throw CalculatorError::overflow();
    result.count = static_cast<long>(values.size());
    result.minimum = values.front();
    for (const double v : values)
        if (v < result.minimum)
            result.minimum = v;
    result.maximum = values.front();
    for (const double v : values)
        if (v > result.maximum)
            result.maximum = v;
    const double s = squares.value() < 0 ? 0 : squares.value();
    const double n = static_cast<double>(values.size());
    result.populationDeviation = std::sqrt(s / n);
    // A single value would divide by zero here, so sampleDeviation is then not assigned. For
    // deviations -1, 0, 1 the population form gives sqrt(2 / 3) and the sample form 1.
    if (values.size() > 1)
        result.sampleDeviation = std::sqrt(s / (n - 1));
    return result;
}

LinearRegression linearRegression(const std::vector<double>& x, const std::vector<double>& y)
{
    if (x.size() < 2 || x.size() != y.size())
        throw CalculatorError::domain("Regression needs equally sized lists with at least two points.");
    const Centered cx = centeredValues(x);
    const Centered cy = centeredValues(y);
    CompensatedSum sxx, syy, sxy;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sxx.add(cx.deviations[i] * cx.deviations[i]);
        syy.add(cy.deviations[i] * cy.deviations[i]);
        sxy.add(cx.deviations[i] * cy.deviations[i]);
    }
    const double Sxx = sxx.value(), Syy = syy.value(), Sxy = sxy.value();
    // Overflowing squares make Sxx NaN or infinite; test that first, or
    // distinct X values would be reported as all equal.
    if (!std::isfinite(Sxx) || !std::isfinite(Syy) || !std::isfinite(Sxy))
        throw CalculatorError::overflow();
    if (!(Sxx > 0))
        throw CalculatorError::domain("Regression requires distinct X values.");
    LinearRegression result;
    result.slope = Sxy / Sxx;
    // This is mean y less slope times mean x, with the large origins and small offsets combined
    // separately to limit cancellation error. For x = 1, 2, 3 and y = 3, 5, 7 the slope is 4 / 2 =
    // 2 and the intercept (3 - 2) + (2 - 2) = 1.
    result.intercept
        = std::fma(-result.slope, cx.origin, cy.origin) + std::fma(-result.slope, cx.meanOffset, cy.meanOffset);
    // With no spread in Y the formula below would divide by zero, and a flat line already fits.
    if (!(Syy > 0)) {
        result.rSquared = 1;
    } else {
        // Dividing by each root in turn avoids the product Sxx * Syy, which could overflow when
        // both are finite.
        const double r = (Sxy / std::sqrt(Sxx)) / std::sqrt(Syy);
        result.rSquared = r * r < 0 ? 0 : r * r;
    }
    if (!std::isfinite(result.slope) || !std::isfinite(result.intercept))
        throw CalculatorError::overflow();
    // Rounding can lift a perfect fit slightly above 1.
    if (result.rSquared > 1)
        result.rSquared = 1;
    return result;
}

} // namespace kx57::Statistics57
