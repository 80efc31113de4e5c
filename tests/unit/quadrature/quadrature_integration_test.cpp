#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "kernels/memory/fault_injection.h"
#include "quadrature/gauss_legendre.h"
#include "quadrature/gauss_tables.h"

namespace {

// Records every point the rule evaluates, and returns a polynomial of chosen degree.
struct Integrand {
    int degree = 0;  // of p(x) = 1 + x + ... + x^degree, and the same in y
    std::vector<std::pair<double, double>> calls;
};

double powerSum(int degree, double x) {
    double value = 0.0;
    for (int d = 0; d <= degree; ++d) value = value * x + 1.0;
    return value;
}

// Integral of 1 + x + ... + x^degree over [a, b].
double powerSumIntegral(int degree, double a, double b) {
    double sum = 0.0;
    for (int d = 0; d <= degree; ++d) sum += (std::pow(b, d + 1) - std::pow(a, d + 1)) / (d + 1);
    return sum;
}

double oneDimensional(double x, void* data) {
    auto* integrand = static_cast<Integrand*>(data);
    integrand->calls.emplace_back(x, 0.0);
    return powerSum(integrand->degree, x);
}

double twoDimensional(double x, double y, void* data) {
    auto* integrand = static_cast<Integrand*>(data);
    integrand->calls.emplace_back(x, y);
    return powerSum(integrand->degree, x) * powerSum(integrand->degree, y);
}

double cubicPlusSquare(double x, void*) { return x * x * x + x * x; }

TEST(GaussLegendreIntegration, ExactUpToDegreeTwoNMinusOneWithNCalls) {
    // The computed order 1025 stops at threshold 1e-10, which leaves its smallest
    // weights, those of the nodes nearest +-1 where this integrand is largest, correct
    // only to about 1e-6 of their size.
    const struct {
        int32_t n;
        double relativeTolerance;
    } cases[] = {{1, 1e-15},   {2, 1e-15},   {3, 1e-15},  {4, 1e-15},    {5, 1e-15},
                 {17, 1e-14},  {20, 1e-14},  {21, 1e-14}, {32, 1e-14},   {64, 1e-14},
                 {100, 1e-14}, {1024, 1e-13}, {1025, 3e-8}};
    for (const auto& c : cases) {
        const int32_t n = c.n;
        Integrand integrand{2 * n - 1, {}};
        const double result = gauss_legendre(n, oneDimensional, &integrand, 0.25, 1.0);
        const double exact = powerSumIntegral(2 * n - 1, 0.25, 1.0);
        EXPECT_NEAR(result, exact, c.relativeTolerance * exact) << n;
        EXPECT_EQ(integrand.calls.size(), static_cast<size_t>(n)) << n;
    }
}

TEST(GaussLegendreIntegration, TwoPointRuleGivesSevenTwelfths) {
    EXPECT_NEAR(gauss_legendre(2, cubicPlusSquare, nullptr, 0.0, 1.0), 7.0 / 12.0, 2e-16);
}

TEST(GaussLegendreIntegration, OrderOneIsTheMidpointRule) {
    Integrand integrand{3, {}};
    const double f = powerSum(3, 1.25);
    EXPECT_EQ(gauss_legendre(1, oneDimensional, &integrand, 0.5, 2.0), 1.5 * f);
    EXPECT_EQ(gauss_legendre_2D_cube(1, twoDimensional, &integrand, 0.5, 2.0, 1.0, 1.5),
              1.5 * 0.5 * (f * powerSum(3, 1.25)));
}

TEST(GaussLegendreIntegration, ReversedIntervalNegates) {
    for (const int32_t n : {4, 17, 21}) {
        Integrand integrand{5, {}};
        EXPECT_EQ(gauss_legendre(n, oneDimensional, &integrand, 3.0, -0.5),
                  -gauss_legendre(n, oneDimensional, &integrand, -0.5, 3.0))
            << n;
    }
}

// Stored rules are used as they stand, other orders are computed with threshold 1e-10;
// an odd rule's centre is the midpoint itself even where the computed centre root is
// not exactly zero (order 21). Points come centre first, then outwards, + before -.
TEST(GaussLegendreIntegration, EvaluatesTheRulesPointsInOrder) {
    const double a = 1.0;
    const double b = 4.0;
    const double half = (b - a) * 0.5;
    const double mid = (a + b) * 0.5;
    for (const int32_t n : {4, 5, 21}) {
        std::vector<double> x((n + 1) / 2);
        std::vector<double> w((n + 1) / 2);
        gauss_legendre_tbl(n, x.data(), w.data(), 1e-10);
        for (const GaussLegendreRule& rule : glaw) {
            if (rule.order == n) x.assign(rule.abscissae, rule.abscissae + x.size());
        }
        std::vector<std::pair<double, double>> expected;
        if (n % 2 == 1) expected.emplace_back(mid, 0.0);
        for (size_t k = n % 2; k < x.size(); ++k) {
            expected.emplace_back(mid + half * x[k], 0.0);
            expected.emplace_back(mid - half * x[k], 0.0);
        }
        Integrand integrand;
        gauss_legendre(n, oneDimensional, &integrand, a, b);
        EXPECT_EQ(integrand.calls, expected) << n;
    }
}

TEST(GaussLegendreIntegration, NonPositiveOrdersGiveZeroWithoutCalls) {
    for (const int32_t n : {0, -1, -4, INT32_MIN}) {
        Integrand integrand;
        EXPECT_EQ(gauss_legendre(n, oneDimensional, &integrand, 0.0, 1.0), 0.0) << n;
        EXPECT_EQ(gauss_legendre_2D_cube(n, twoDimensional, &integrand, 0.0, 1.0, 0.0, 1.0), 0.0)
            << n;
        EXPECT_TRUE(integrand.calls.empty()) << n;
    }
}

TEST(GaussLegendreIntegration, StoredOrdersAllocateNothingOthersGiveNaNWithoutMemory) {
    Integrand integrand;
    tessan::fault_injection::failAllocation(1);
    EXPECT_FALSE(std::isnan(gauss_legendre(17, oneDimensional, &integrand, 0.0, 1.0)));
    EXPECT_EQ(tessan::fault_injection::allocationCount(), 0);
    for (const int64_t failing : {1, 2}) {
        Integrand untouched;
        tessan::fault_injection::failAllocation(failing);
        EXPECT_TRUE(std::isnan(gauss_legendre(21, oneDimensional, &untouched, 0.0, 1.0)));
        tessan::fault_injection::failAllocation(failing);
        EXPECT_TRUE(std::isnan(
            gauss_legendre_2D_cube(21, twoDimensional, &untouched, 0.0, 1.0, 0.0, 1.0)));
        EXPECT_TRUE(untouched.calls.empty());
    }
    tessan::fault_injection::failAllocation(0);
}

TEST(GaussLegendreCube, ExactForTensorPolynomialsWithNSquaredCalls) {
    for (const int32_t n : {1, 2, 3, 4, 5, 17, 21}) {
        Integrand integrand{2 * n - 1, {}};
        const double result =
            gauss_legendre_2D_cube(n, twoDimensional, &integrand, 0.25, 1.0, -1.0, 0.5);
        const double exact =
            powerSumIntegral(2 * n - 1, 0.25, 1.0) * powerSumIntegral(2 * n - 1, -1.0, 0.5);
        EXPECT_NEAR(result, exact, 1e-14 * std::fabs(exact)) << n;
        EXPECT_EQ(integrand.calls.size(), static_cast<size_t>(n * n)) << n;
    }
}

// Odd order: centre, the centre line along y, the centre line along x, then the
// quartets of off-centre nodes; even order: the quartets only.
TEST(GaussLegendreCube, EvaluatesTheRulesPointsInOrder) {
    const double x3 = glaw[1].abscissae[1];
    const double x2 = glaw[0].abscissae[0];
    const double bx = 1.0, ax = 0.5;   // midpoint and half-length in x over [0.5, 1.5]
    const double by = -1.0, ay = 2.0;  // in y over [-3, 1]
    const std::vector<std::pair<double, double>> expected3 = {
        {bx, by},
        {bx, by + ay * x3}, {bx, by - ay * x3},
        {bx + ax * x3, by}, {bx - ax * x3, by},
        {bx + ax * x3, by + ay * x3}, {bx + ax * x3, by - ay * x3},
        {bx - ax * x3, by + ay * x3}, {bx - ax * x3, by - ay * x3}};
    const std::vector<std::pair<double, double>> expected2 = {
        {bx + ax * x2, by + ay * x2}, {bx + ax * x2, by - ay * x2},
        {bx - ax * x2, by + ay * x2}, {bx - ax * x2, by - ay * x2}};
    Integrand odd;
    gauss_legendre_2D_cube(3, twoDimensional, &odd, 0.5, 1.5, -3.0, 1.0);
    EXPECT_EQ(odd.calls, expected3);
    Integrand even;
    gauss_legendre_2D_cube(2, twoDimensional, &even, 0.5, 1.5, -3.0, 1.0);
    EXPECT_EQ(even.calls, expected2);
}

}  // namespace
