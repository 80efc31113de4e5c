// The single-Q kernels against the written-out long double reference, and the
// properties of the layer model they must show.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/unit/kernels/kernel_fixtures.h"
#include "tests/unit/kernels/kernel_reference.h"
#include "kernels/scalar/single_q.h"

namespace {

using fixtures::Film;

// The parameter absorbing must match the layout of c, since the two kernels read the same entries
// differently. The kernel's status is returned as it is, and the reflectivity comes back through
// result.
int singleQ(bool absorbing, const std::vector<double>& c, double q, tessan::MultilayerBlock block,
            double* result) {
    return absorbing ? Tessancalc_imag(c.data(), q, block, result) : Tessancalc(c.data(), q, block, result);
}

// A nonzero status is recorded as a failure but does not stop the test, because ASSERT_EQ cannot
// be used in a function that returns a value. The caller then compares whatever result holds,
// which is -1.0 if the kernel wrote nothing.
double evaluate(bool absorbing, const std::vector<double>& c, double q,
                tessan::MultilayerBlock block = tessan::kNoBlock) {
    double result = -1.0;
    EXPECT_EQ(0, singleQ(absorbing, c, q, block, &result));
    return result;
}

class SingleQ : public ::testing::TestWithParam<bool> {};

// The block reaches the two sides by different routes: the reference copies its layers out from
// film.placement, while the kernel gets blockParameters() and repeats them itself. The tolerance
// is relative, so weak reflectivities at high Q are checked as strictly as strong ones.
TEST_P(SingleQ, MatchesTheWrittenOutStackForEveryModel) {
    const bool absorbing = GetParam();
    for (const Film& film : fixtures::modelTable()) {
        const std::vector<double> c = film.coefs(absorbing);
        for (double q : fixtures::qGrid()) {
            const double expected = double(reference::value(c, absorbing, q, film.placement));
            EXPECT_NEAR(evaluate(absorbing, c, q, film.blockParameters()), expected, 2e-12 * expected)
                << film.name << " at q = " << q;
        }
    }
}

// Interfaces between identical copies have equal wave vectors on both sides, so their Fresnel
// factor is 0 whatever their roughness. Six copies of thickness d therefore equal one layer of 6d
// that keeps the roughness of its upper interface.
TEST_P(SingleQ, BlockOfOneLayerActsAsOneThickLayer) {
    const bool absorbing = GetParam();
    Film film = fixtures::filmWithBlock("one-layer block", 1, 6);
    // The stored block layers and the count in placement have to shrink together, as one gives the
    // coefficients and the other tells the kernel how many to repeat.
    film.block.resize(1);
    film.placement.layers = 1;
    Film thick = fixtures::roughFilm();
    fixtures::Layer copies = film.block[0];
    copies.thickness *= 6;
    thick.layers.insert(thick.layers.begin() + 1, copies);
    for (double q : fixtures::qGrid()) {
        const double expected = evaluate(absorbing, thick.coefs(absorbing), q);
        EXPECT_NEAR(evaluate(absorbing, film.coefs(absorbing), q, film.blockParameters()), expected,
                    1e-12 * expected)
            << q;
    }
}

TEST_P(SingleQ, SignOfQThicknessAndRoughnessDoesNotMatter) {
    const bool absorbing = GetParam();
    const Film film = fixtures::filmWithBlock("block", 1, 3);
    Film flipped = film;
    for (auto* group : {&flipped.layers, &flipped.block})
        for (fixtures::Layer& l : *group) l = {-l.thickness, l.sld, l.isld, l.solvent, -l.roughness};
    flipped.roughnessBacking = -flipped.roughnessBacking;
    const std::vector<double> c = film.coefs(absorbing), f = flipped.coefs(absorbing);
    for (double q : fixtures::qGrid()) {
        const double value = evaluate(absorbing, c, q, film.blockParameters());
        // Equality is exact here: a flipped sign may not change even the last bit.
        EXPECT_EQ(value, evaluate(absorbing, c, -q, film.blockParameters())) << q;
        EXPECT_EQ(value, evaluate(absorbing, f, q, film.blockParameters())) << q;
    }
}

TEST_P(SingleQ, ScaleKeepsItsSignAndBackgroundAddsItsMagnitude) {
    const bool absorbing = GetParam();
    Film film = fixtures::roughFilm();
    // With scale 1 and background 0 the kernel returns |r|^2 itself, the value the second
    // evaluation is built from.
    film.scale = 1.0;
    film.background = 0.0;
    const double bare = evaluate(absorbing, film.coefs(absorbing), 0.05);
    film.scale = -2.0;
    film.background = -1e-6;
    EXPECT_DOUBLE_EQ(evaluate(absorbing, film.coefs(absorbing), 0.05), -2.0 * bare + 1e-6);
}

// At Q = 0 the first interface reflects totally when the medium under the fronting
// medium differs from it, and is 0/0 when it does not.
TEST_P(SingleQ, ZeroQ) {
    const bool absorbing = GetParam();
    Film film = fixtures::roughFilm();
    film.scale = 0.8;
    // At Q = 0 the fronting wave vector is 0, so the first factor is (0 - k1)/(0 + k1) = -1 and
    // |r|^2 = 1 whatever lies below. What remains is the scale 0.8 plus the film's background
    // magnitude 3e-7.
    EXPECT_NEAR(evaluate(absorbing, film.coefs(absorbing), 0.0), 0.8 + 3e-7, 1e-15);
    film.layers[0].sld = film.sldFronting;
    film.layers[0].isld = film.isldFronting;
    // Any solvent share would mix the backing's SLD into the layer in the real layout and bring
    // the contrast back.
    film.layers[0].solvent = 0.0;
    EXPECT_TRUE(std::isnan(evaluate(absorbing, film.coefs(absorbing), 0.0)));
}

TEST_P(SingleQ, RefusesStorageThatCannotBeRepresented) {
    // At four coefficients per layer, 2^62 layers would need 2^64 entries, more than a 64-bit
    // count can hold.
    const double hugeCount[1] = {std::ldexp(1.0, 62)};  // only entry 0 may be read
    double result = 42.0;
    EXPECT_EQ(1, GetParam() ? Tessancalc_imag(hugeCount, 0.1, tessan::kNoBlock, &result)
                            : Tessancalc(hugeCount, 0.1, tessan::kNoBlock, &result));
    // A refused call leaves the caller's result untouched.
    EXPECT_EQ(42.0, result);
}

INSTANTIATE_TEST_SUITE_P(Layouts, SingleQ, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Absorbing" : "Real"; });

// Solvent fractions mix the layer with the backing medium linearly, beyond 0..100 too.
TEST(SingleQReal, SolventMixesWithTheBacking) {
    Film mixed = fixtures::roughFilm();
    Film pure = mixed;
    const double backing = mixed.sldBacking, own = mixed.layers[1].sld;
    // With a backing of 2 and a layer of 4, for example, 25 % solvent gives 3.5 and 150 % gives 1.
    const struct { double solvent, sld; } cases[] = {
        {100.0, backing}, {0.0, own}, {25.0, 0.25 * backing + 0.75 * own}, {150.0, 1.5 * backing - 0.5 * own}};
    for (const auto& c : cases) {
        mixed.layers[1].solvent = c.solvent;
        // The mixed SLD is entered directly with solvent 0, so both films describe the same stack.
        pure.layers[1] = {mixed.layers[1].thickness, c.sld, 0.0, 0.0, mixed.layers[1].roughness};
        const double expected = evaluate(false, pure.realCoefs(), 0.04);
        EXPECT_NEAR(evaluate(false, mixed.realCoefs(), 0.04), expected, 1e-12 * expected) << c.solvent;
    }
}

}  // namespace
