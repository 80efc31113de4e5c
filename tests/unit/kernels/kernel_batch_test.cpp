// The batch kernels: agreement with the single-Q kernels, slicing, the layer counts
// they refuse, and the absorbing kernel reduced to the real one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "tests/unit/kernels/kernel_every_path.h"
#include "tests/unit/kernels/kernel_fixtures.h"
#include "kernels/batch/batch.h"
#include "kernels/batch/batch_paths.h"
#include "kernels/scalar/single_q.h"

namespace {

using fixtures::Film;
using Values = std::vector<double>;

int batch(bool absorbing, const Values& c, double* out, const Values& q, tessan::MultilayerBlock b) {
    return (absorbing ? TessanCalc_ImagAll : TessanCalcAll)(c.data(), out, q.data(), int64_t(q.size()),
                                                            b.mullayers, b.appendlayer, b.mulrep);
}

Values batchValues(bool absorbing, const Values& c, const Values& q,
                   tessan::MultilayerBlock b = tessan::kNoBlock) {
    Values out(q.size(), -1.0);
    EXPECT_EQ(0, batch(absorbing, c, out.data(), q, b));
    return out;
}

bool sameBits(const Values& a, const Values& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

class Batch : public ::testing::TestWithParam<bool> {};

using BatchKernel = int (*)(const double*, double*, const double*, int64_t, int32_t, int32_t, int32_t);

struct Path {
    const char* name;
    BatchKernel real, absorbing;
    double tolerance;
};

// The scalar path multiplies the single-Q kernels' matrices in their order, so only
// rounding separates them. The vector path multiplies a vector up from the backing
// medium and forms the smooth Fresnel factor from the potential step: on these models
// both kernels lie within 2e-13 of the long double reference, and so within twice
// that of each other.
std::vector<Path> paths() {
    std::vector<Path> p = {{"scalar", TessanCalcAllScalar, TessanCalc_ImagAllScalar, 1e-13}};
    if (avx2Available()) p.push_back({"AVX2", TessanCalcAllAvx2, TessanCalc_ImagAllAvx2, 5e-13});
    return p;
}

TEST_P(Batch, AgreesWithTheSingleQKernelForEveryModel) {
    const bool absorbing = GetParam();
    const Values q = fixtures::qGrid();
    for (const Path& path : paths()) {
        for (const Film& film : fixtures::modelTable()) {
            const Values c = film.coefs(absorbing);
            const tessan::MultilayerBlock b = film.blockParameters();
            Values all(q.size(), -1.0);
            ASSERT_EQ(0, (absorbing ? path.absorbing : path.real)(c.data(), all.data(), q.data(),
                                                                  int64_t(q.size()), b.mullayers,
                                                                  b.appendlayer, b.mulrep));
            for (size_t i = 0; i < q.size(); ++i) {
                double single = -1.0;
                ASSERT_EQ(0, (absorbing ? Tessancalc_imag : Tessancalc)(c.data(), q[i], b, &single));
                EXPECT_NEAR(all[i], single, path.tolerance * single)
                    << path.name << ", " << film.name << " at q = " << q[i];
            }
        }
    }
}

TEST_P(Batch, SlicesGiveTheResultsOfOneCall) {
    const bool absorbing = GetParam();
    const Film film = fixtures::filmWithBlock("block", 1, 3);
    const Values c = film.coefs(absorbing);
    const Values q = fixtures::qGrid();
    const Values whole = batchValues(absorbing, c, q, film.blockParameters());
    Values sliced(q.size());
    const size_t cuts[] = {0, 1, 8, 77, q.size()};
    for (size_t s = 0; s + 1 < std::size(cuts); ++s) {
        const Values part(q.begin() + cuts[s], q.begin() + cuts[s + 1]);
        ASSERT_EQ(0, batch(absorbing, c, sliced.data() + cuts[s], part, film.blockParameters()));
    }
    EXPECT_TRUE(sameBits(whole, sliced));
}

// N = -1 visits no interface; smaller counts, and one whose tables cannot be
// represented, are refused before any entry beyond entry 0 is read.
TEST_P(Batch, LayerCountsAtTheLimits) {
    const bool absorbing = GetParam();
    const Values q = {0.01, 0.1};
    Film film = fixtures::roughFilm();
    film.background = -2e-7;
    Values noInterface = film.coefs(absorbing);
    noInterface[0] = -1.0;
    EXPECT_EQ(Values(2, 2e-7), batchValues(absorbing, noInterface, q));

    for (double count : {-2.0, -1e9, std::ldexp(1.0, 62)}) {
        Values out = {7.0, 7.0};
        const Values onlyTheCount = {count};
        EXPECT_EQ(1, batch(absorbing, onlyTheCount, out.data(), q, tessan::kNoBlock)) << count;
        EXPECT_EQ(Values(2, 7.0), out) << count;
    }
}

TEST_P(Batch, NoPointsWritesNothing) {
    const bool absorbing = GetParam();
    const Values c = fixtures::roughFilm().coefs(absorbing);
    double untouched = 7.0;
    const double q = 0.1;
    for (int64_t points : {0, -3}) {
        EXPECT_EQ(0, (absorbing ? TessanCalc_ImagAll : TessanCalcAll)(c.data(), &untouched, &q, points, -1, 0, 0));
        EXPECT_EQ(7.0, untouched);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, Batch, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Absorbing" : "Real"; });

// With no imaginary contrast anywhere every absorbing kernel is the real one without
// solvent, even though its imaginary SLDs are nonzero; also where the deepest slices of
// a sliced interface have the backing's potential below its edge.
TEST(BatchAbsorbing, EqualImaginaryPartsReduceToTheRealKernel) {
    // The rounding of two kernels; the sliced interface sums that of 2 000 interfaces.
    const struct {
        Film film;
        double tolerance;
    } cases[] = {{fixtures::roughFilm(), 2e-13},
                 {fixtures::filmWithBlock("block", 2, 4), 2e-13},
                 {fixtures::slicedInterface(), 1e-12}};
    for (const auto& c : cases) {
        Film film = c.film;
        film.isldFronting = film.isldBacking = 3e-6;
        for (auto* group : {&film.layers, &film.block})
            for (fixtures::Layer& l : *group) l.isld = 3e-6, l.solvent = 0.0;
        const Values q = fixtures::qGrid();
        const Values real = batchValues(false, film.realCoefs(), q, film.blockParameters());
        for (const every_path::Kernel& kernel : every_path::everyKernel()) {
            if (!kernel.absorbing) continue;
            const Values absorbing = kernel.at(film, q);
            for (size_t i = 0; i < q.size(); ++i)
                EXPECT_NEAR(absorbing[i], real[i], c.tolerance * real[i])
                    << kernel.name << ", " << film.name << " at q = " << q[i];
        }
    }
}

}  // namespace
