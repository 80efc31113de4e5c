#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "quadrature/gauss_legendre.h"
#include "quadrature/gauss_tables.h"
#include "tests/unit/quadrature/quadrature_reference.h"

namespace {

using quadrature_reference::Quad;

struct HalfRule {
    std::vector<double> x;
    std::vector<double> w;
};

HalfRule computeHalfRule(int32_t n, double eps) {
    HalfRule rule{std::vector<double>((n + 1) / 2), std::vector<double>((n + 1) / 2)};
    gauss_legendre_tbl(n, rule.x.data(), rule.w.data(), eps);
    return rule;
}

TEST(GaussLegendreNodes, OrderOneIsTheMidpointRule) {
    const HalfRule rule = computeHalfRule(1, 1e-17);
    EXPECT_EQ(rule.x[0], 0.0);
    EXPECT_EQ(rule.w[0], 2.0);
}

TEST(GaussLegendreNodes, NonPositiveOrdersWriteNothing) {
    for (const int32_t n : {0, -1, -2, -7, INT32_MIN}) {
        double x[2] = {5.0, 5.0};
        double w[2] = {6.0, 6.0};
        gauss_legendre_tbl(n, x, w, 1e-10);
        EXPECT_EQ(x[0], 5.0) << n;
        EXPECT_EQ(x[1], 5.0) << n;
        EXPECT_EQ(w[0], 6.0) << n;
        EXPECT_EQ(w[1], 6.0) << n;
    }
}

// The stored values are the nearest doubles; Newton in double with the integration
// routines' threshold lands within an ulp of them. The weights settle only to about
// the threshold, since the iteration stops once both steps are below it.
TEST(GaussLegendreNodes, LooseThresholdReproducesStoredRules) {
    for (const GaussLegendreRule& stored : glaw) {
        const HalfRule rule = computeHalfRule(stored.order, 1e-10);
        SCOPED_TRACE(stored.order);
        for (int k = 0; k < (stored.order + 1) / 2; ++k) {
            ASSERT_NEAR(rule.x[k], stored.abscissae[k], 1.2e-16) << "k = " << k;
            ASSERT_NEAR(rule.w[k], stored.weights[k], 1e-10) << "k = " << k;
        }
    }
}

// Untabulated orders, 1025 past the end of the factor table among them: ascending,
// distinct roots each within an ulp of a true root, and weights close to exact. A
// weight depends on 1 - x^2, whose relative error grows as x nears 1.
TEST(GaussLegendreNodes, UntabulatedOrdersMatchHighPrecisionRoots) {
    for (const int32_t n : {1, 21, 33, 101, 1025}) {
        const HalfRule rule = computeHalfRule(n, 1e-17);
        SCOPED_TRACE(n);
        const int m = (n + 1) / 2;
        if (n % 2 == 1) {
            EXPECT_LT(std::fabs(rule.x[0]), 1e-30);
        }
        for (int k = n % 2; k < m; ++k) {
            ASSERT_GT(rule.x[k], k == 0 ? 0.0 : rule.x[k - 1]) << "k = " << k;
            const Quad root = quadrature_reference::rootNear(n, rule.x[k]);
            ASSERT_LT(fabsq(root - Quad(rule.x[k])), Quad(1.2e-16)) << "k = " << k;
            const double weight = static_cast<double>(quadrature_reference::weightAt(n, root));
            const double conditioning = 1.0 / (1.0 - rule.x[k] * rule.x[k]);
            ASSERT_NEAR(rule.w[k], weight, 2e-14 * weight * conditioning) << "k = " << k;
        }
    }
}

}  // namespace
