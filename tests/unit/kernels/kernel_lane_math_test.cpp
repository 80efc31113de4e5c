// The lanes' exp, sin and cos, run on one scalar lane (the same algorithm the vector
// kernels compile for AVX2 and AVX-512), against quad precision over the ranges the
// kernels use.
#include <gtest/gtest.h>

#include <quadmath.h>

#include <cmath>
#include <limits>
#include <random>

#include "tests/unit/kernels/kernel_scalar_lanes.h"
#include "kernels/vector/lane_math.h"

namespace {

using tessan::laneExp;
using tessan::laneExpMostlyTiny;
using tessan::laneSinCos;
using tessan::laneSinCosMostlyTiny;

// |value - exact| in units of the last place of the exact value (of 1 for |exact| < 1e-300).
double ulps(double value, __float128 exact) {
    const double rounded = double(exact);
    const double magnitude = std::fabs(rounded) < 1e-300 ? 1.0 : std::fabs(rounded);
    const double ulp = std::nextafter(magnitude, INFINITY) - magnitude;
    return double(fabsq(__float128(value) - exact)) / ulp;
}

// Arguments uniform in each range, which covers every reduction step and the
// shortcuts for small arguments; the functions for mostly tiny arguments as well.
template <class Check>
void sample(double from, double to, Check check) {
    std::mt19937_64 generator(7);
    std::uniform_real_distribution<double> uniform(from, to);
    for (int i = 0; i < 100000; ++i) check(uniform(generator));
}

TEST(LaneMath, ExpWithinOneAndAHalfUlps) {
    const struct { double from, to; } ranges[] = {{-0x1p-10, 0x1p-10}, {-0.34, 0.34}, {-5.0, 5.0}, {-708.0, 709.0},
                                                 {-745.0, -708.0}};
    for (const auto& range : ranges) {
        sample(range.from, range.to, [](double x) {
            for (const double e : {laneExp<ScalarLanes>(x), laneExpMostlyTiny<ScalarLanes>(x)}) {
                // Subnormal results are exact to the absolute rounding of the smallest subnormal.
                if (e < 2.2250738585072014e-308) {
                    EXPECT_NEAR(e, double(expq(x)), 5e-324) << x;
                } else {
                    EXPECT_LE(ulps(e, expq(x)), 1.5) << x;
                }
            }
        });
    }
}

TEST(LaneMath, SinAndCosWithinTwoUlpsOfOne) {
    // Up to 1.5e6 rad: 1 mm layers at Q = 0.3.
    const struct { double from, to; } ranges[] = {{-0x1p-10, 0x1p-10}, {-0.78, 0.78}, {-10.0, 10.0}, {-2e6, 2e6}};
    for (const auto& range : ranges) {
        sample(range.from, range.to, [](double x) {
            for (const auto& sc : {laneSinCos<ScalarLanes>(x), laneSinCosMostlyTiny<ScalarLanes>(x)}) {
                EXPECT_LE(ulps(sc.sin, sinq(x)), 2.0) << x;
                EXPECT_LE(ulps(sc.cos, cosq(x)), 2.0) << x;
            }
        });
    }
}

TEST(LaneMath, SpecialArguments) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(1.0, laneExp<ScalarLanes>(0.0));
    EXPECT_EQ(0.0, laneExp<ScalarLanes>(-746.0));
    EXPECT_EQ(0.0, laneExp<ScalarLanes>(-inf));
    EXPECT_EQ(inf, laneExp<ScalarLanes>(710.0));
    EXPECT_EQ(inf, laneExp<ScalarLanes>(inf));
    EXPECT_TRUE(std::isnan(laneExp<ScalarLanes>(nan)));
    EXPECT_TRUE(std::isnan(laneExpMostlyTiny<ScalarLanes>(nan)));
    EXPECT_EQ(1.0, laneExpMostlyTiny<ScalarLanes>(0.0));

    const auto zero = laneSinCos<ScalarLanes>(0.0);
    EXPECT_EQ(0.0, zero.sin);
    EXPECT_EQ(1.0, zero.cos);
    for (double x : {nan, inf, -inf}) {
        const auto sc = laneSinCos<ScalarLanes>(x);
        EXPECT_TRUE(std::isnan(sc.sin) && std::isnan(sc.cos)) << x;
    }
    // Beyond the reduction's range the library's values.
    for (double x : {0x1p50, -3e17, 1e300}) {
        const auto sc = laneSinCos<ScalarLanes>(x);
        EXPECT_EQ(std::sin(x), sc.sin) << x;
        EXPECT_EQ(std::cos(x), sc.cos) << x;
    }
}

}  // namespace
