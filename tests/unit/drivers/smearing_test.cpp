// Resolution smearing: a Q wave twice as long as the output carries FWHM resolutions.
#include <cmath>
#include <cstring>
#include <limits>

#include "drivers/functions/all_at_once.h"
#include "drivers/smearing/smearing.h"
#include "kernels/batch/batch.h"
#include "quadrature/gauss_weights.h"
#include "tests/unit/support/sample_models.h"
#include "tests/unit/support/in_process_plugin.h"

namespace {

using Coefs = std::vector<double>;

// The unsmeared model without background at q.
double bare(const Coefs& coefs, double q) {
    Coefs c = coefs;
    // Index 4 is the background in the real layout. It is cleared in a copy, so the caller can
    // still add the original value afterwards.
    c[4] = 0;
    double r = 0;
    EXPECT_EQ(0, TessanCalcAll(c.data(), &r, &q, 1, -1, 0, 0));
    return r;
}

// Positions first, then their widths: {0.02, 0.05} with 0.1 gives {0.02, 0.05, 0.002, 0.005}. The
// loop reads q and not x, because x grows while it runs.
std::vector<double> withResolution(const std::vector<double>& q, double relativeFwhm) {
    std::vector<double> x = q;
    for (double v : q) x.push_back(v * relativeFwhm);
    return x;
}

class Smearing : public InProcessPlugin {
protected:
    std::vector<double> smeared(const Coefs& coefs, const std::vector<double>& x,
                                const char* function = "TessanAll") {
        // Half as many outputs as Q values is what selects smearing. The filling of -3.0 makes an
        // unwritten point stand out, as no reflectivity is that low.
        TessanWaveHandle y = wave(std::vector<double>(x.size() / 2, -3.0));
        const tessan::standin::CallResult r = callAll(function, wave(coefs), y, wave(x));
        EXPECT_EQ(0, r.code);
        EXPECT_EQ(0.0, r.result);
        return host.waveValues(y);
    }
};

TEST_F(Smearing, MatchesAnIndependentConvolutionOfTheModel) {
    const Coefs film = samples::realFilm(3, 1e-6);
    // Enough nodes for the quadrature error to stay within the relative tolerance of 1e-9 below.
    host.setGlobal("V_gausspoints", 101);
    const std::vector<double> q = {0.012, 0.03, 0.07, 0.15};
    const std::vector<double> out = smeared(film, withResolution(q, 0.05));
    for (size_t j = 0; j < q.size(); ++j) {
        // Composite Simpson over +-3.5 sigma of the Gaussian-weighted reflectivity.
        const double sigma = q[j] * 0.05 / (2 * std::sqrt(2 * std::log(2.0)));
        // Simpson's rule needs an even number of intervals; 20000 intervals give 20001 samples.
        const int n = 20000;
        const double h = 7 * sigma / n;
        double sum = 0;
        for (int i = 0; i <= n; ++i) {
            const double t = -3.5 + 7.0 * i / n;
            const double f = std::exp(-t * t / 2) / (sigma * std::sqrt(2 * M_PI)) * bare(film, q[j] + t * sigma);
            // The weights run 1, 4, 2, 4, ..., 2, 4, 1: the ends count once, odd samples four
            // times and inner even samples twice.
            sum += f * (i == 0 || i == n ? 1 : i % 2 ? 4 : 2);
        }
        // The background is added after the integral. Inside it, it would be scaled by the mass of
        // the cut-off Gaussian, which is slightly below 1.
        const double reference = sum * h / 3 + film[4];
        EXPECT_NEAR(reference, out[j], 1e-9 * reference) << q[j];
    }
}

TEST_F(Smearing, ZeroResolutionScalesByTheTruncatedGaussianMass) {
    const Coefs film = samples::realFilm(2, 3e-7);
    const std::vector<double> q = {0.02, 0.05, 0.1};
    const std::vector<double> out = smeared(film, withResolution(q, 0.0));
    // The share of a Gaussian within 3.5 sigma, about 0.99953. At zero width all nodes fall on q,
    // so the model comes out of the sum and this factor remains: the driver does not normalise it
    // to 1.
    const double mass = std::erf(3.5 / std::sqrt(2.0));
    for (size_t j = 0; j < q.size(); ++j) EXPECT_NEAR(mass * bare(film, q[j]) + 3e-7, out[j], 1e-11 * out[j]);
}

TEST_F(Smearing, OneNodeIsTheMidpointRule) {
    const Coefs film = samples::realFilm(2, 3e-7);
    host.setGlobal("V_gausspoints", 1);
    const std::vector<double> q = {0.03};
    const double out = smeared(film, withResolution(q, 0.1))[0];
    // The single Gauss-Legendre node is at 0 with weight 2, where the Gaussian is 1 / sqrt(2 pi).
    // Times the half-width 3.5 this gives 7 / sqrt(2 pi), about 2.79 times the model.
    EXPECT_NEAR(7 / std::sqrt(2 * M_PI) * bare(film, 0.03) + 3e-7, out, 1e-15);
}

TEST_F(Smearing, NodeCountIsTruncatedAndDefaultsTo17) {
    const Coefs film = samples::realFilm(4);
    const std::vector<double> x = withResolution(samples::qRange(30), 0.04);
    // Taken before the global is set, so this is the curve for the default count.
    const std::vector<double> byDefault = smeared(film, x);
    host.setGlobal("V_gausspoints", 17.9);
    EXPECT_EQ(byDefault, smeared(film, x));
    host.setGlobal("V_gausspoints", 16);
    // A different count must change the curve; otherwise the equality above would also hold if the
    // global were ignored.
    EXPECT_NE(byDefault, smeared(film, x));
}

TEST_F(Smearing, NegativeResolutionActsAsItsMagnitude) {
    const Coefs film = samples::realFilm(4);
    const std::vector<double> q = samples::qRange(25);
    const std::vector<double> plus = smeared(film, withResolution(q, 0.05));
    const std::vector<double> minus = smeared(film, withResolution(q, -0.05));
    // A negative width swaps the ends of the interval, so the same nodes are summed in mirrored
    // order. Rounding may then differ, hence a tolerance in place of equality.
    for (size_t j = 0; j < q.size(); ++j) EXPECT_NEAR(plus[j], minus[j], 1e-14 * plus[j]);
}

TEST_F(Smearing, BackgroundIsAddedWithItsSignAndTheWaveIsNeverWritten) {
    const Coefs film = samples::realFilm(3, -2e-6);
    const std::vector<double> x = withResolution(samples::qRange(20), 0.05);
    TessanWaveHandle coef = wave(film);
    TessanWaveHandle y = wave(std::vector<double>(20));
    ASSERT_EQ(0, callAll("TessanAll", coef, y, wave(x)).code);
    // The model runs without its background, so this shows that the clearing happens in a copy and
    // not in the user's wave.
    EXPECT_EQ(film, host.waveValues(coef));
    Coefs positive = film;
    positive[4] = 2e-6;
    const std::vector<double> up = smeared(positive, x);
    const std::vector<double> down = host.waveValues(y);
    // The backgrounds +2e-6 and -2e-6 lie 4e-6 apart, and nothing else differs between the two
    // curves.
    for (size_t j = 0; j < up.size(); ++j) EXPECT_NEAR(up[j] - 4e-6, down[j], 1e-15 * up[j]);
}

TEST_F(Smearing, ZeroNodesGiveTheBackground) {
    host.setGlobal("V_gausspoints", 0);
    // An empty sum is exactly zero, so the background comes out without rounding and can be
    // compared for equality.
    EXPECT_EQ(std::vector<double>(3, -2e-7), smeared(samples::realFilm(2, -2e-7), withResolution({0.01, 0.02, 0.03}, 0.05)));
}

TEST_F(Smearing, AbsorbingModelIsSmearedToo) {
    const Coefs film = samples::absorbingFilm(3, 1e-7);
    const std::vector<double> q = samples::qRange(40);
    const std::vector<double> sharp = smeared(film, withResolution(q, 0.0), "Tessan_imagAll");
    const std::vector<double> blurred = smeared(film, withResolution(q, 0.08), "Tessan_imagAll");
    EXPECT_NE(sharp, blurred);
    EXPECT_NEAR(sharp[0], blurred[0], 0.05 * sharp[0]);  // flat below the edge
}

TEST_F(Smearing, ResultsDoNotDependOnTheProcessorCount) {
    const Coefs film = samples::realFilm(10);
    const std::vector<double> x = withResolution(samples::qRange(200), 0.05);
    NUM_CPUS = 1;
    const std::vector<double> one = smeared(film, x);
    for (int32_t cpus : {2, 3, 64}) {
        NUM_CPUS = cpus;
        EXPECT_EQ(one, smeared(film, x)) << cpus;
    }
}

TEST_F(Smearing, UnusableNodeCountsAreOutOfMemoryAndTouchNothing) {
    const Coefs film = samples::realFilm(2);
    // Negative counts, a value that is no number, and a count whose two points would need 2e12
    // nodes, about 16 TB of doubles.
    for (double g : {-1.0, -17.0, double(NAN), 1e12}) {
        SCOPED_TRACE(g);
        host.setGlobal("V_gausspoints", g);
        TessanWaveHandle y = wave({5, 5});
        const tessan::standin::CallResult r = callAll("TessanAll", wave(film), y, wave({0.01, 0.02, 0.001, 0.001}));
        EXPECT_EQ(1, r.code);
        EXPECT_EQ(42.0, r.result);
        EXPECT_EQ((std::vector<double>{5, 5}), host.waveValues(y));
        EXPECT_EQ(0, host.modifiedCount(y));
    }
}

TEST_F(Smearing, UnlistedSmearedEntryBehavesLikeTessanAll) {
    const Coefs film = samples::realFilm(5);
    const std::vector<double> x = withResolution(samples::qRange(60), 0.05);
    TessanWaveHandle y = wave(std::vector<double>(60));
    // The entry is called with its parameter block directly, without the host's call. The result
    // starts at 42 so that the 0.0 below must have been written by the entry.
    FitParamsAll params{wave(x), y, wave(film), nullptr, 42.0};
    ASSERT_EQ(0, smearedTessanAll(&params));
    EXPECT_EQ(0.0, params.result);
    EXPECT_EQ(smeared(film, x), host.waveValues(y));
}

TEST(SmearingPlan, SizesThatOverflowAreRefused) {
    const Coefs film = samples::realFilm(1);
    tessan::SmearingPlan plan;
    // A quarter of the largest 64-bit integer times 17 nodes is over four times what the type can
    // hold. The answer is the same code 1 as for unusable node counts.
    EXPECT_EQ(1, tessan::prepareSmearing(std::numeric_limits<int64_t>::max() / 4, 17, film.data(),
                                         int64_t(film.size()), 4, TessanCalcAll, &plan));
}

// The plain computation: every node of every point in one kernel call, then each
// point's sum in node order.
std::vector<double> smearedReference(const Coefs& coefs, const std::vector<double>& x, int g,
                                     decltype(&TessanCalcAll) kernel, int backgroundIndex) {
    const size_t outputs = x.size() / 2;
    std::vector<double> abscissae, weights;
    GaussWeights rules;
    rules.getGaussWeight(g, abscissae, weights);
    std::vector<double> nodes;
    for (size_t j = 0; j < outputs; ++j) {
        const double sigma = x[outputs + j] / 2.3548200450309493;
        const double lo = sigma * -3.5 + x[j], hi = sigma * 3.5 + x[j];
        // Maps a node from [-1, 1] to [lo, hi]: -1 gives lo, +1 gives hi and 0 the centre. The
        // nodes of one point stay together, so node k of point j is at j * g + k.
        for (int k = 0; k < g; ++k) nodes.push_back(((hi - lo) * abscissae[k] + hi + lo) * 0.5);
    }
    Coefs bare = coefs;
    bare[backgroundIndex] = 0;
    std::vector<double> values(nodes.size());
    EXPECT_EQ(0, kernel(bare.data(), values.data(), nodes.data(), int64_t(nodes.size()), -1, 0, 0));
    std::vector<double> out(outputs);
    for (size_t j = 0; j < outputs; ++j) {
        double sum = 0;
        for (int k = 0; k < g; ++k) {
            const double t = abscissae[k] * 3.5;
            // The order of these operations matters: the result is compared bit for bit, and
            // regrouping the factors could change the last digit.
            sum += values[j * g + k] * (std::exp(t * t * -0.5) * weights[k] / 2.5066282746310002);
        }
        out[j] = sum * 3.5 + coefs[backgroundIndex];
    }
    return out;
}

TEST_F(Smearing, SlicesGiveTheBitsOfThePlainComputation) {
    // Node counts below, at and above one block of nodes, points whose nodes straddle
    // blocks, and both kernels, on one thread and spread.
    struct Case {
        const char* function;
        Coefs film;
        // Must suit the layout of the film: 4 in the real model, 6 in the absorbing one. A wrong
        // index would clear and add back another parameter.
        int backgroundIndex;
        decltype(&TessanCalcAll) kernel;
        int g;
        int64_t points;
    };
    const Case cases[] = {
        {"TessanAll", samples::realFilm(10, 1e-7), 4, TessanCalcAll, 17, 200},
        {"TessanAll", samples::realFilm(3, 1e-7), 4, TessanCalcAll, 1, 37},
        {"TessanAll", samples::realFilm(3, 1e-7), 4, TessanCalcAll, 700, 9},
        {"TessanAll", samples::realFilm(2, 1e-7), 4, TessanCalcAll, 1024, 3},
        {"TessanAll", samples::realFilm(2, 1e-7), 4, TessanCalcAll, 3000, 2},
        {"Tessan_imagAll", samples::absorbingFilm(4), 6, TessanCalc_ImagAll, 33, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.function << ", G = " << c.g << ", " << c.points << " points");
        host.setGlobal("V_gausspoints", c.g);
        const std::vector<double> x = withResolution(samples::qRange(c.points), 0.05);
        const std::vector<double> expected = smearedReference(c.film, x, c.g, c.kernel, c.backgroundIndex);
        for (int32_t cpus : {1, 7}) {
            NUM_CPUS = cpus;
            const std::vector<double> out = smeared(c.film, x, c.function);
            ASSERT_EQ(expected.size(), out.size());
            // Compares bytes, which is stricter than ==: 0.0 and -0.0 would count as different.
            // The size check above keeps the comparison inside both vectors.
            EXPECT_EQ(0, std::memcmp(expected.data(), out.data(), out.size() * sizeof(double))) << cpus << " processors";
        }
    }
}

}  // namespace
