// The integrated autocorrelation time of series whose time is known.
#include "fit/results/autocorrelation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fit/methods/keyed_random.h"

namespace {

// walkers independent AR(1) series x_t = phi x_(t-1) + e_t with uniform noise e_t,
// whose integrated autocorrelation time is (1 + phi) / (1 - phi).
std::vector<double> autoregressive(double phi, int walkers, int64_t length) {
    std::vector<double> series(static_cast<size_t>(walkers * length));
    for (int w = 0; w < walkers; ++w) {
        // The walker number is part of the key, so each walker draws its own noise and a rerun
        // gives the same series.
        tessan::fit::KeyedRandom random(3, 0, static_cast<uint64_t>(w));
        double x = 0;
        for (int64_t t = 0; t < length; ++t) {
            x = phi * x + random.uniform() - 0.5;
            // Walkers lie one after another: with length 20000, walker 1 starts at element 20000.
            series[static_cast<size_t>(w * length + t)] = x;
        }
    }
    return series;
}

TEST(Autocorrelation, RecoversTheTimeOfAnAutoregressiveSeries) {
    struct Case {
        double phi;
        double tau;
    };
    // The times follow from the formula above: phi = 0.9 gives 1.9 / 0.1 = 19.
    for (const Case c : {Case{0.0, 1.0}, Case{0.5, 3.0}, Case{0.9, 19.0}}) {
        const auto t = tessan::fit::integratedAutocorrelationTime(autoregressive(c.phi, 8, 20000), 8, 20000);
        EXPECT_TRUE(t.reliable) << c.phi;
        EXPECT_NEAR(c.tau, t.steps, 0.08 * c.tau) << c.phi;
        EXPECT_GE(static_cast<double>(t.window), 5 * t.steps);
    }
}

TEST(Autocorrelation, ShortChainsAndConstantSeriesAreNotTrusted) {
    // phi = 0.99 means a time of 1.99 / 0.01 = 199 steps, so 300 steps span only about one and a
    // half of them.
    const auto shortChain = tessan::fit::integratedAutocorrelationTime(autoregressive(0.99, 4, 300), 4, 300);
    EXPECT_FALSE(shortChain.reliable);
    // A constant series has no variance to normalise by, so its time is expected to be NaN.
    const auto constant = tessan::fit::integratedAutocorrelationTime(std::vector<double>(400, 2.5), 4, 100);
    EXPECT_FALSE(constant.reliable);
    EXPECT_TRUE(std::isnan(constant.steps));
}

}  // namespace
