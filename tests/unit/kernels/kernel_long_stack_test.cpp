// Stacks of thousands of layers and blocks of up to 2^31 - 1 copies: every
// characteristic-matrix kernel stays finite and agrees with the __float128 product.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/unit/kernels/kernel_every_path.h"
#include "tests/unit/kernels/kernel_fixtures.h"
#include "tests/unit/kernels/kernel_reference.h"
#include "tests/unit/kernels/quad_stack_reference.h"

namespace {

using every_path::everyKernel;
using every_path::Kernel;
using fixtures::Film;
using Values = std::vector<double>;

// A graded nickel/titanium neutron supermirror on glass: bilayer periods from 300 A
// at the top (Bragg peak at nickel's edge) down to 100 A, more bilayers where the
// periods are short. It reflects totally below its edge.
Film supermirror(int bilayers) {
    Film f = {"supermirror of " + std::to_string(bilayers) + " bilayers", 1.0, 0.0, 0.0, 3.47, 0.0, 0.0, 3.0,
              {}, {}, {}};
    for (int i = 0; i < bilayers; ++i) {
        const double depth = double(i) / (bilayers - 1);
        const double period = 300.0 / (1.0 + 2.0 * std::sqrt(depth));
        f.layers.push_back({0.5 * period, 9.41, 0.0, 0.0, 4.0});
        f.layers.push_back({0.5 * period, -1.95, 0.0, 0.0, 4.0});
    }
    return f;
}

// 10 A of SLD 3 over a block of 35 A of 9.4 and 35 A of -1.9 on 2.07, no roughness.
Film nickelTitaniumBlock(int copies) {
    return {"block of " + std::to_string(copies) + " copies", 1.0, 0.0, 0.0, 2.07, 0.0, 0.0, 0.0,
            {{10.0, 3.0, 0.0, 0.0, 0.0}},
            {{35.0, 9.4, 0.0, 0.0, 0.0}, {35.0, -1.9, 0.0, 0.0, 0.0}},
            {2, 1, copies}};
}

quad_reference::Stack stackOf(const Film& film) {
    const tessan::MultilayerBlock b = film.blockParameters();
    return quad_reference::stackOf(film.realCoefs(), b.mullayers, b.appendlayer, b.mulrep);
}

struct Case {
    Film film;
    Values q;
    double tolerance;  // relative, wherever R >= 1e-12
};

// Between the stop bands of a block of 2^31 copies (15 m of film), R oscillates so
// fast with q that a change of q by one unit in the last place moves it by 1e-6: a
// unit formed in double, a few tens of roundings in its phases, cannot do better. The
// bound is the tolerance, or 32 times the change that a one-ulp step of q causes,
// whichever is larger; up to 10^5 copies it is the tolerance alone.
double bound(const quad_reference::Stack& stack, double q, double expected, double tolerance) {
    double sensitivity = 0.0;
    for (double neighbour : {std::nextafter(q, 0.0), std::nextafter(q, 1.0)}) {
        sensitivity = std::fmax(sensitivity, std::fabs(double(quad_reference::reflectivity(stack, neighbour)) - expected));
    }
    return std::fmax(tolerance * expected, 32.0 * sensitivity);
}

void expectAgreement(const Case& c) {
    const quad_reference::Stack stack = stackOf(c.film);
    Values expected, bounds;
    for (double q : c.q) {
        expected.push_back(double(quad_reference::reflectivity(stack, q)));
        bounds.push_back(expected.back() < 1e-12 ? 1e-12 : bound(stack, q, expected.back(), c.tolerance));
    }
    for (const Kernel& k : everyKernel()) {
        const Values r = k.at(c.film, c.q);
        for (size_t i = 0; i < c.q.size(); ++i) {
            EXPECT_NEAR(r[i], expected[i], bounds[i]) << k.name << ", " << c.film.name << " at q = " << c.q[i];
        }
    }
}

// The reference itself, on the values quoted for the block below, and against the
// long double Parratt recursion over the written-out supermirror.
TEST(LongStacks, ReferenceAgreesWithIndependentValues) {
    const double q = 0.0209333;
    const std::pair<int, double> quoted[] = {{2440, 0.0543375}, {2460, 0.0128923}, {2500, 0.0052374}};
    for (const auto& [copies, value] : quoted) {
        // Quoted to seven decimals.
        EXPECT_NEAR(double(quad_reference::reflectivity(stackOf(nickelTitaniumBlock(copies)), q)), value, 5e-8)
            << copies << " copies";
    }
    const Film mirror = supermirror(1000);
    const std::vector<reference::Medium> media = reference::writeOut(mirror.realCoefs(), false);
    for (double x : {0.008, 0.02, 0.04, 0.07}) {
        const double parratt = double(reference::reflectivity(media, x));
        EXPECT_NEAR(double(quad_reference::reflectivity(stackOf(mirror), x)), parratt, 1e-12 * parratt)
            << "q = " << x;
    }
}

// Below the edge the product of 2 000 - 2 600 layers shrinks past the double range,
// and a block of thousands of copies grows or shrinks with it.
TEST(LongStacks, StayFiniteAndCorrect) {
    const Case cases[] = {{supermirror(1300), {0.005, 0.01, 0.02, 0.035, 0.06, 0.08}, 1e-9},
                          {nickelTitaniumBlock(2440), {0.0209333}, 1e-9},
                          {nickelTitaniumBlock(2460), {0.0209333}, 1e-9},
                          {nickelTitaniumBlock(2500), {0.0209333}, 1e-9}};
    for (const Case& c : cases) expectAgreement(c);
}

// Above 64 copies the block is applied by powering its unit: within 1e-8 across the
// first Bragg peak (Q near 0.09) and below the edge.
TEST(LongStacks, PoweredBlocksAgreeWithTheReference) {
    Values q = {0.004, 0.01, 0.015, 0.02, 0.025};
    for (double x = 0.080; x < 0.100; x += 0.0007) q.push_back(x);
    for (int64_t copies : {65, 100, 1000, 100000, 2147483647}) {
        expectAgreement({nickelTitaniumBlock(int(copies)), q, 1e-8});
    }
}

}  // namespace
