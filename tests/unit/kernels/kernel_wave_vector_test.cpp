// The principal square root used for absorbing media, against quad precision.
#include <gtest/gtest.h>

#include <quadmath.h>

#include <cfloat>
#include <cmath>

#include "kernels/model/coefficient_models.h"
#include "kernels/model/wave_vector.h"

namespace {

using MyComplexNumber::MyComplex;

struct QuadRoot {
    __float128 re, im;
};

QuadRoot quadRoot(double x, double y) {
    __complex128 z;
    __real__ z = x;
    __imag__ z = y;
    const __complex128 k = csqrtq(z);
    return {crealq(k), cimagq(k)};
}

double relativeError(double value, __float128 exact) {
    return double(fabsq((__float128(value) - exact) / exact));
}

// sqrt(|z|) (cos phi + i sin phi), phi = atan2(y, x + |z|): the polar form, which
// cancels in x + |z| when z lies close to the negative real axis.
MyComplex polarRoot(double x, double y) {
    const double size = std::sqrt(x * x + y * y);
    const double phi = std::atan2(y, x + size);
    return {std::sqrt(size) * std::cos(phi), std::sqrt(size) * std::sin(phi)};
}

TEST(PrincipalSquareRoot, KeepsTheSmallRealPartNearTheNegativeAxis) {
    double worstOurs = 0.0, worstPolar = 0.0;
    for (double x : {-1e-4, -3.7e-3, -0.25}) {
        for (double ratio : {1e-3, 1e-6, 1e-9, 1e-12, 1e-15}) {
            for (double sign : {1.0, -1.0}) {
                const double y = sign * ratio * -x;
                const QuadRoot exact = quadRoot(x, y);
                const MyComplex ours = tessan::principalSquareRoot(x, y);
                const double oursError = relativeError(ours.re, exact.re);
                EXPECT_LE(oursError, 2 * DBL_EPSILON) << x << " " << y;
                EXPECT_LE(relativeError(ours.im, exact.im), 2 * DBL_EPSILON) << x << " " << y;
                worstOurs = std::fmax(worstOurs, oursError);
                worstPolar = std::fmax(worstPolar, relativeError(polarRoot(x, y).re, exact.re));
            }
        }
    }
    EXPECT_LE(worstOurs, worstPolar);
    EXPECT_GT(worstPolar, 1e-6);  // the cancellation this form avoids is real
}

TEST(PrincipalSquareRoot, AccurateAcrossTheRange) {
    const struct { double x, y; } cases[] = {
        {2.5e-3, 1e-7},    {2.5e-3, -1e-7}, {-2.5e-3, 1e-7}, {0.0, 4e-5},       {0.0, -4e-5},
        {1e-310, -3e-310}, {-4e-320, 1e-321}, {1e300, 3e305}, {-1e307, -1e306}, {5e-200, 1e200},
    };
    for (const auto& c : cases) {
        const QuadRoot exact = quadRoot(c.x, c.y);
        const MyComplex k = tessan::principalSquareRoot(c.x, c.y);
        EXPECT_GE(k.re, 0.0) << c.x << " " << c.y;
        EXPECT_EQ(std::signbit(k.im), std::signbit(c.y)) << c.x << " " << c.y;
        const double scale = double(sqrtq(exact.re * exact.re + exact.im * exact.im));
        EXPECT_LE(std::fabs(k.re - double(exact.re)), 2 * DBL_EPSILON * scale) << c.x << " " << c.y;
        EXPECT_LE(std::fabs(k.im - double(exact.im)), 2 * DBL_EPSILON * scale) << c.x << " " << c.y;
    }
}

// On the real axis the real rule applies (the root of a negative number on +i);
// a NaN imaginary part is off the axis and gives NaN.
TEST(PrincipalSquareRoot, RealAxisAndNaN) {
    EXPECT_EQ(MyComplex(0.0, 0.5), tessan::principalSquareRoot(-0.25, 0.0));
    EXPECT_EQ(MyComplex(0.5, 0.0), tessan::principalSquareRoot(0.25, 0.0));
    EXPECT_EQ(MyComplex(0.0, 0.0), tessan::principalSquareRoot(0.0, 0.0));
    const MyComplex nan = tessan::principalSquareRoot(0.25, NAN);
    EXPECT_TRUE(std::isnan(nan.re) && std::isnan(nan.im));
}

// An imaginary SLD above the fronting's makes Im z = -Im V negative, and so Im k; an
// imaginary SLD of 1 weighs like a real SLD of 1e6.
TEST(AbsorbingPotential, ImaginarySldEntersWithoutTheMillionth) {
    const double coefs[] = {0, 1, 1.0, 2e-6, 3.0, 0.5, 0, 0};  // fronting 1.0 + 2e-6 i
    const MyComplex v = tessan::AbsorbingModel::backingPotential(coefs);
    EXPECT_DOUBLE_EQ(v.re, tessan::kFourPi * 2e-6);
    EXPECT_DOUBLE_EQ(v.im, tessan::kFourPi * (0.5 - 2e-6));
    const double h = 0.01 * 0.01 / 4;
    EXPECT_LT(tessan::AbsorbingModel::waveVector(h, {1e-5, 1e-6}).im, 0.0);
    EXPECT_GT(tessan::AbsorbingModel::waveVector(h, {1e-5, -1e-6}).im, 0.0);
}

}  // namespace
