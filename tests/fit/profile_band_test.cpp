// The SLD profile band over posterior draws.
#include "fit/results/profile_band.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks the percentile band at each depth, then the choice of evenly spread draws from a chain.
TEST(ProfileBand, MedianAndCentralNinetyFivePercentPerDepth) {
    std::vector<std::vector<double>> profiles;
    for (int d = 0; d <= 200; ++d) profiles.push_back({static_cast<double>(d), -static_cast<double>(d)});
    const tessan::fit::ProfileBand band = tessan::fit::profileBand({0, 1}, profiles);
    EXPECT_DOUBLE_EQ(100, band.median[0]);
    // With 201 sorted values, 2.5 % falls at position 0.025 × 200 = 5 and 97.5 % at 195.
    EXPECT_DOUBLE_EQ(5, band.lower95[0]);
    EXPECT_DOUBLE_EQ(195, band.upper95[0]);
    EXPECT_DOUBLE_EQ(-195, band.lower95[1]);

    tessan::fit::EnsembleChain chain;
    chain.walkers = 4;
    chain.parameters = 1;
    chain.steps = 10;
    // 10 steps × 4 walkers × 1 parameter.
    chain.positions.assign(40, 0.0);
    chain.logProbability.assign(40, 0.0);
    const auto draws = tessan::fit::spreadDraws(chain, 2, 1, 8);
    ASSERT_EQ(8u, draws.size());
    EXPECT_EQ(2, draws.front().step);
    EXPECT_EQ(9, draws.back().step);
    // Steps 2 to 9 of four walkers hold only 32 draws, so asking for 100 returns those 32.
    EXPECT_EQ(32u, tessan::fit::spreadDraws(chain, 2, 1, 100).size());
}

}  // namespace
