#pragma once

#include <optional>
#include <vector>

namespace kx57 {

struct StatisticsSummary {
    double mean = 0;
    double sum = 0;
    long count = 0;
    double minimum = 0;
    double maximum = 0;
    std::optional<double> sampleDeviation; // absent for a single value
    double populationDeviation = 0;

    friend bool operator==(const StatisticsSummary&, const StatisticsSummary&) = default;
};

// The least-squares line y = slope·x + intercept.
struct LinearRegression {
    double slope = 0;
    double intercept = 0;
    double rSquared = 0;

    friend bool operator==(const LinearRegression&, const LinearRegression&) = default;
};

namespace Statistics57 {

// One-variable statistics. Throws CalculatorError.
StatisticsSummary summary(const std::vector<double>& values);

// The least-squares line through the pairs (x[i], y[i]). Throws CalculatorError.
LinearRegression linearRegression(const std::vector<double>& x, const std::vector<double>& y);

} // namespace Statistics57

} // namespace kx57
