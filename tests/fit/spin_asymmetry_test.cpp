// Spin asymmetry of a pair and its propagated error.
#include "fit/results/spin_asymmetry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(SpinAsymmetry, ValueAndPropagatedErrorAtCommonQ) {
    // Spin down lacks Q = 0.02 and has an extra Q = 0.05.
    const auto a = tessan::fit::spinAsymmetry({0.01, 0.02, 0.03}, {0.9, 0.5, 0.2}, {0.01, 0.02, 0.004},
                                              {0.01, 0.03, 0.05}, {0.3, 0.1, 0.7}, {0.006, 0.003, 0.01});
    ASSERT_EQ((std::vector<double>{0.01, 0.03}), a.q);
    EXPECT_DOUBLE_EQ(0.6 / 1.2, a.value[0]);
    EXPECT_DOUBLE_EQ(0.1 / 0.3, a.value[1]);
    // Against the numerical derivatives of A in each reflectivity.
    const double u = 0.2, d = 0.1, h = 1e-7;
    const auto A = [](double x, double y) { return (x - y) / (x + y); };
    const double dAdu = (A(u + h, d) - A(u - h, d)) / (2 * h), dAdd = (A(u, d + h) - A(u, d - h)) / (2 * h);
    EXPECT_NEAR(std::hypot(dAdu * 0.004, dAdd * 0.003), a.error[1], 1e-9);
    const auto model = tessan::fit::spinAsymmetry({0.01}, {0.9}, {}, {0.01}, {0.3}, {});
    EXPECT_EQ(0, model.error[0]);
}

}  // namespace
