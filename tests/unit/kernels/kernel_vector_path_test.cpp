// The vector batch kernels (AVX2 and AVX-512) against the scalar path they must
// reproduce and against each other, the independence of every Q value's result from
// the others computed with it, and the choice of path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "tests/unit/kernels/kernel_fixtures.h"
#include "kernels/batch/batch.h"
#include "kernels/batch/batch_paths.h"
#include "kernels/batch/kernel_path.h"

namespace {

using fixtures::Film;
using fixtures::Layer;
using Values = std::vector<double>;
using BatchKernel = int (*)(const double*, double*, const double*, int64_t, int32_t, int32_t, int32_t);

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

Values run(BatchKernel kernel, const Values& c, const Values& q, tessan::MultilayerBlock b) {
    Values out(q.size(), -1.0);
    EXPECT_EQ(0, kernel(c.data(), out.data(), q.data(), int64_t(q.size()), b.mullayers, b.appendlayer, b.mulrep));
    return out;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Between two builds of the lane kernels: the same bits, or NaN in both. Which NaN an
// operation on two NaNs passes on depends on the order the compiler gives the operands
// of an addition or a product, so a NaN's sign is not part of the result.
bool sameResult(double a, double b) { return sameBits(a, b) || (std::isnan(a) && std::isnan(b)); }

enum class Lanes { Avx2, Avx512 };

struct VectorCase {
    bool absorbing;
    Lanes lanes;
};

void PrintTo(const VectorCase& c, std::ostream* out) {
    *out << (c.absorbing ? "absorbing" : "real") << (c.lanes == Lanes::Avx512 ? " AVX-512" : " AVX2");
}

// Skips the test, with the reason, where the processor lacks the lanes' instructions.
#define SKIP_WITHOUT(lanes)                                                                      \
    do {                                                                                          \
        if ((lanes) == Lanes::Avx512 && !avx512Available())                                     \
            GTEST_SKIP() << "the processor has no AVX-512F, VL and DQ";                          \
        if (!avx2Available()) GTEST_SKIP() << "the processor has no AVX2 and FMA";                \
    } while (false)

BatchKernel vectorKernel(bool absorbing, Lanes lanes) {
    if (lanes == Lanes::Avx512) return absorbing ? TessanCalc_ImagAllAvx512 : TessanCalcAllAvx512;
    return absorbing ? TessanCalc_ImagAllAvx2 : TessanCalcAllAvx2;
}

class VectorPath : public ::testing::TestWithParam<VectorCase> {
protected:
    void SetUp() override { SKIP_WITHOUT(GetParam().lanes); }
    bool absorbing() const { return GetParam().absorbing; }
    BatchKernel vector() const { return vectorKernel(absorbing(), GetParam().lanes); }
    BatchKernel scalar() const { return absorbing() ? TessanCalc_ImagAllScalar : TessanCalcAllScalar; }
};

Film smoothFilm(std::string name, double thickness, double sld, double isld) {
    return {std::move(name), 1.0, 0.0, 0.0, 2.07, 0.0, 0.0, 0.0, {{thickness, sld, isld, 0.0, 0.0}}, {}, {}};
}

// Beyond the shared model table: deep fringes of a smooth film out to large Q, thick
// and strongly absorbing layers whose products reach far outside the double range
// unscaled, an absorbing backing without contrast, a layer that differs from the
// fronting medium only by a trace of absorption (tiny wave vectors at Q = 0), and a
// fronting medium with an SLD of its own, a finely sliced interface whose deepest
// slices have the backing's potential, and a multilayer written out layer by layer,
// whose materials repeat (nickel and titanium, every third layer solvated).
std::vector<Film> vectorModels() {
    std::vector<Film> films = fixtures::modelTable();
    films.push_back(smoothFilm("deep fringes", 800.0, 3.5, 1e-8));
    films.push_back(smoothFilm("1 mm nickel", 1e7, 9.41, 0.0));
    films.push_back(smoothFilm("10 um absorbing film", 1e5, 20.0, 2e-7));
    Film trace = smoothFilm("trace of absorption", 40.0, 0.0, 1e-160);
    trace.isldBacking = 0.0;
    films.push_back(trace);
    Film fronting = fixtures::filmWithBlock("SLD in the fronting medium", 2, 3);
    fronting.sldFronting = 1.2;
    fronting.isldFronting = 1e-7;
    films.push_back(fronting);
    films.push_back(fixtures::slicedInterface());
    Film periodic = smoothFilm("periodic multilayer", 0.0, 0.0, 0.0);
    periodic.layers.clear();
    for (int k = 1; k <= 14; ++k) {
        const bool nickel = k % 2 == 1;
        periodic.layers.push_back({nickel ? 60.0 : 40.0, nickel ? 9.41 : -1.95, nickel ? 2.9e-8 : 1.6e-7,
                                   k % 3 == 0 ? 10.0 : 0.0, 3.0 + 0.1 * (k % 7)});
    }
    films.push_back(periodic);
    // The same materials with thicknesses that differ between repeats: layers of one
    // potential share wave vectors but only those of one thickness share their turns.
    Film varying = periodic;
    varying.name = "periodic multilayer, varying thicknesses";
    for (size_t k = 0; k < varying.layers.size(); ++k) varying.layers[k].thickness += k % 4 < 2 ? 0.0 : 15.0;
    films.push_back(varying);
    // One roughness throughout: repeated interfaces share their factors as well.
    Film uniform = varying;
    uniform.name = "periodic multilayer, varying thicknesses, one roughness";
    for (Layer& layer : uniform.layers) layer.roughness = 3.0;
    films.push_back(uniform);
    return films;
}

// Q and -Q, both sides of every critical edge, far beyond them, and extremes.
Values vectorGrid() {
    Values q = fixtures::qGrid();
    for (double x = 0.3; x < 2.0; x *= 1.05) q.push_back(x);
    const Values negative(q.begin(), q.begin() + 60);
    for (double x : negative) q.push_back(-x);
    q.insert(q.end(), {1e-300, 1e150, -1e150});
    return q;
}

TEST_P(VectorPath, AgreesWithTheScalarPathOnEveryModel) {
    const Values q = vectorGrid();
    for (const Film& film : vectorModels()) {
        const Values c = film.coefs(absorbing());
        const Values expected = run(scalar(), c, q, film.blockParameters());
        const Values actual = run(vector(), c, q, film.blockParameters());
        int compared = 0;
        for (size_t i = 0; i < q.size(); ++i) {
            const std::string where = film.name + " at q = " + std::to_string(q[i]);
            EXPECT_EQ(std::isnan(expected[i]), std::isnan(actual[i])) << where;
            if (!(expected[i] >= 1e-12)) continue;
            EXPECT_NEAR(actual[i], expected[i], 1e-10 * expected[i]) << where;
            ++compared;
        }
        EXPECT_GT(compared, int(q.size()) / 2) << film.name;
    }
}

// Every coefficient of a film with a block replaced by NaN in turn (and the film as
// it is), and layer 1 made equal to the fronting medium (0/0 at q = 0).
std::vector<Values> nanCases(const Values& base, bool absorbing) {
    std::vector<Values> cases = {base};
    for (size_t entry = 1; entry < base.size(); ++entry) {
        Values c = base;
        c[entry] = kNaN;
        cases.push_back(c);
    }
    Values zeroQ = base;
    if (absorbing) {
        zeroQ[9] = zeroQ[2];
        zeroQ[10] = zeroQ[3];
    } else {
        zeroQ[7] = zeroQ[2];
        zeroQ[8] = 0.0;
    }
    cases.push_back(zeroQ);
    return cases;
}

const Values kNaNGrid = {0.0, 0.004, kNaN, 0.02, 0.05, -kNaN, 0.1, 0.2, 0.25};

// NaN in Q or in any kind of coefficient gives NaN where the scalar path gives NaN,
// and only there.
TEST_P(VectorPath, NaNWhereTheScalarPathIsNaN) {
    const Film film = fixtures::filmWithBlock("block", 1, 3);
    const std::vector<Values> cases = nanCases(film.coefs(absorbing()), absorbing());
    const Values& q = kNaNGrid;
    for (size_t n = 0; n < cases.size(); ++n) {
        const Values expected = run(scalar(), cases[n], q, film.blockParameters());
        const Values actual = run(vector(), cases[n], q, film.blockParameters());
        for (size_t i = 0; i < q.size(); ++i) {
            EXPECT_EQ(std::isnan(expected[i]), std::isnan(actual[i])) << "case " << n << " at q = " << q[i];
            if (!std::isnan(expected[i])) {
                EXPECT_NEAR(actual[i], expected[i], 1e-10 * std::fabs(expected[i])) << "case " << n;
            }
        }
    }
}

// Each Q gives the same bits whatever its neighbours (below or above an edge, NaN),
// its place in a group, and the length of the slice it is computed in (0 to 17, past
// a group of sixteen, and the whole array).
TEST_P(VectorPath, EachResultDependsOnItsOwnQOnly) {
    const Film film = fixtures::filmWithBlock("block", 1, 3);
    const Values c = film.coefs(absorbing());
    const tessan::MultilayerBlock b = film.blockParameters();
    const Values q = {0.2, 0.003, 0.1,   kNaN, 0.05, 0.0,  0.012, -0.07, 0.3,  0.02, 0.15,
                      0.001, 0.08, 0.016, 0.25, 1e-9, 0.04, 0.6,   0.011, -0.3, 0.07};
    const Values whole = run(vector(), c, q, b);
    for (size_t i = 0; i < q.size(); ++i) {
        const Values alone = run(vector(), c, {q[i]}, b);
        EXPECT_TRUE(sameBits(whole[i], alone[0])) << "q = " << q[i];
    }
    for (int64_t length = 0; length <= 17; ++length) {
        for (size_t start = 0; start + length <= q.size(); ++start) {
            const Values part(q.begin() + start, q.begin() + start + length);
            const Values sliced = run(vector(), c, part, b);
            for (int64_t j = 0; j < length; ++j)
                EXPECT_TRUE(sameBits(whole[start + j], sliced[j])) << "length " << length << " from " << start;
        }
    }
}

// A slice writes its own points and nothing beyond them.
TEST_P(VectorPath, WritesOnlyItsPoints) {
    const Values c = fixtures::roughFilm().coefs(absorbing());
    const Values q = {0.01, 0.02, 0.03, 0.04, 0.05};
    for (int64_t points = 0; points <= 5; ++points) {
        Values out(7, -7.0);
        ASSERT_EQ(0, vector()(c.data(), out.data() + 1, q.data(), points, -1, 0, 0));
        EXPECT_EQ(-7.0, out[0]);
        for (int64_t j = points + 1; j < 7; ++j) EXPECT_EQ(-7.0, out[j]) << points;
    }
}

std::string caseName(const ::testing::TestParamInfo<VectorCase>& info) {
    return std::string(info.param.absorbing ? "Absorbing" : "Real") +
           (info.param.lanes == Lanes::Avx512 ? "Avx512" : "Avx2");
}

INSTANTIATE_TEST_SUITE_P(Paths, VectorPath,
                         ::testing::Values(VectorCase{false, Lanes::Avx2}, VectorCase{true, Lanes::Avx2},
                                           VectorCase{false, Lanes::Avx512}, VectorCase{true, Lanes::Avx512}),
                         caseName);

// The AVX-512 lanes make the same operations in the same order as the AVX2 lanes: the
// same bits for every Q of every model, NaN and all, wherever a slice starts and
// whatever its length.
class Avx512Lanes : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { SKIP_WITHOUT(Lanes::Avx512); }
    bool absorbing() const { return GetParam(); }
    void expectSameBits(const Values& c, const Values& q, tessan::MultilayerBlock b, const std::string& what) {
        const Values avx2 = run(vectorKernel(absorbing(), Lanes::Avx2), c, q, b);
        const Values avx512 = run(vectorKernel(absorbing(), Lanes::Avx512), c, q, b);
        for (size_t i = 0; i < q.size(); ++i)
            EXPECT_TRUE(sameResult(avx2[i], avx512[i])) << what << " at q = " << q[i] << ": " << avx2[i]
                                                      << " and " << avx512[i];
    }
};

TEST_P(Avx512Lanes, SameBitsAsAvx2OnEveryModel) {
    const Values q = vectorGrid();
    for (const Film& film : vectorModels()) expectSameBits(film.coefs(absorbing()), q, film.blockParameters(), film.name);
}

TEST_P(Avx512Lanes, SameBitsAsAvx2WithNaN) {
    const Film film = fixtures::filmWithBlock("block", 1, 3);
    const std::vector<Values> cases = nanCases(film.coefs(absorbing()), absorbing());
    for (size_t n = 0; n < cases.size(); ++n)
        expectSameBits(cases[n], kNaNGrid, film.blockParameters(), "case " + std::to_string(n));
}

TEST_P(Avx512Lanes, SameBitsAsAvx2InEverySlice) {
    const Film film = fixtures::filmWithBlock("block", 2, 4);
    const Values c = film.coefs(absorbing());
    const Values grid = vectorGrid();
    for (size_t start = 0; start < 5; ++start)
        for (size_t length = 1; length <= 40; ++length) {
            const Values part(grid.begin() + start * 7, grid.begin() + start * 7 + length);
            expectSameBits(c, part, film.blockParameters(),
                           "length " + std::to_string(length) + " from " + std::to_string(start * 7));
        }
}

INSTANTIATE_TEST_SUITE_P(Layouts, Avx512Lanes, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Absorbing" : "Real"; });

// The public kernels run the path chosen for the process: the processor's best, or
// the one TESSAN_SIMD asks for.
TEST(KernelPath, PublicKernelsRunTheActivePath) {
    const tessan::KernelPath active = tessan::activeKernelPath();
    EXPECT_EQ(active, tessan::kernelPathFor(std::getenv("TESSAN_SIMD"), tessan::processorKernelPath()))
        << tessan::kernelPathName(active);
    const Film film = fixtures::filmWithBlock("block", 2, 4);
    const Values q = fixtures::qGrid();
    for (bool absorbing : {false, true}) {
        BatchKernel expected = absorbing ? TessanCalc_ImagAllScalar : TessanCalcAllScalar;
        if (active == tessan::KernelPath::Avx2) expected = vectorKernel(absorbing, Lanes::Avx2);
        if (active == tessan::KernelPath::Avx512) expected = vectorKernel(absorbing, Lanes::Avx512);
        const Values c = film.coefs(absorbing);
        const Values viaPlugin = run(absorbing ? TessanCalc_ImagAll : TessanCalcAll, c, q, film.blockParameters());
        const Values viaPath = run(expected, c, q, film.blockParameters());
        for (size_t i = 0; i < q.size(); ++i) EXPECT_TRUE(sameResult(viaPlugin[i], viaPath[i])) << q[i];
    }
}

// A forced path is never better than the processor's; other values are ignored.
TEST(KernelPath, RequestNoBetterThanTheProcessor) {
    using tessan::KernelPath;
    const struct {
        const char* request;
        KernelPath best, chosen;
    } cases[] = {
        {nullptr, KernelPath::Avx512, KernelPath::Avx512}, {"scalar", KernelPath::Avx512, KernelPath::Scalar},
        {"avx2", KernelPath::Avx512, KernelPath::Avx2},    {"avx512", KernelPath::Avx512, KernelPath::Avx512},
        {"avx512", KernelPath::Avx2, KernelPath::Avx2},    {"avx2", KernelPath::Scalar, KernelPath::Scalar},
        {"scalar", KernelPath::Scalar, KernelPath::Scalar}, {"", KernelPath::Avx2, KernelPath::Avx2},
        {"AVX2", KernelPath::Avx512, KernelPath::Avx2},    {"sse", KernelPath::Avx2, KernelPath::Avx2},
        {"avx", KernelPath::Avx512, KernelPath::Avx512},   {"avx2 ", KernelPath::Avx512, KernelPath::Avx512},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.chosen, tessan::kernelPathFor(c.request, c.best)) << (c.request ? c.request : "(unset)");
}

}  // namespace
