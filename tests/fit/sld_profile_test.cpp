// SLD depth profiles of small films, and their band over posterior draws.
#include "fit/sld_profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fit/profile_band.h"

namespace {

using tessan::CoefficientLayout;

TEST(SldProfile, ErrorFunctionStepsAtTheInterfaces) {
    // Fronting 0, a 100 Å layer of SLD 4 with 20 % solvent (backing 6), backing 6;
    // the top interface sharp, the bottom one 5 Å rough.
    const std::vector<double> film = {1, 1, 0, 6, 1e-7, 5, 100, 4, 20, 0};
    // Chosen to hit the fronting, both interfaces, the middle of the layer, one roughness past the
    // bottom interface, and deep backing.
    const std::vector<double> z = {-1, 0, 50, 100, 105, 1000};
    const std::vector<double> rho = tessan::fit::sldProfile(CoefficientLayout::Real, film, z);
    // The solvent fraction takes the backing's SLD: 3.2 + 1.2 = 4.4.
    const double layer = 0.8 * 4 + 0.2 * 6;
    EXPECT_DOUBLE_EQ(0, rho[0]);
    // Exactly on an interface the profile is the mean of the two sides, even when the roughness is
    // zero: (0 + 4.4) / 2 = 2.2. A division by that zero roughness would give NaN here.
    EXPECT_DOUBLE_EQ(layer / 2, rho[1]);
    EXPECT_NEAR(layer, rho[2], 1e-12);
    EXPECT_DOUBLE_EQ((layer + 6) / 2, rho[3]);
    // 5 Å past a 5 Å rough interface is one sigma, so the erf argument is 1/√2 and about 84 % of
    // the step from 4.4 to 6 is done, near 5.75.
    EXPECT_NEAR(layer + (6 - layer) * 0.5 * (1 + std::erf(1 / std::sqrt(2.0))), rho[4], 1e-12);
    EXPECT_DOUBLE_EQ(6, rho[5]);
    const tessan::fit::ProfileGrid grid = tessan::fit::profileGrid(CoefficientLayout::Real, film);
    // The grid reaches past both interfaces: 10 Å above the sharp one at 0, and 20 Å below the
    // rough one at 100.
    EXPECT_DOUBLE_EQ(-10, grid.zMin);
    EXPECT_DOUBLE_EQ(120, grid.zMax);
}

TEST(SldProfile, MagneticLayoutHasBothParts) {
    // Magnetic layout: sldFronting, msldFronting, sldBacking, msldBacking, background,
    // roughnessBacking, then a 50 Å layer of SLD 3 and magnetic SLD 1.5.
    const std::vector<double> film = {1, 1, 0, 0, 2, 0, 0, 0, 50, 3, 1.5, 0};
    // The middle of the 50 Å layer; both roughnesses are zero, so the layer's own values are
    // expected there.
    const std::vector<double> z = {25};
    EXPECT_DOUBLE_EQ(3, tessan::fit::sldProfile(CoefficientLayout::Magnetic, film, z)[0]);
    EXPECT_DOUBLE_EQ(1.5, tessan::fit::sldProfile(CoefficientLayout::Magnetic, film, z,
                                                  tessan::fit::ProfilePart::Magnetic)[0]);
    // A layout without magnetic numbers gives a magnetic part of zero, not an error.
    EXPECT_DOUBLE_EQ(0, tessan::fit::sldProfile(CoefficientLayout::Absorbing, film, z,
                                                tessan::fit::ProfilePart::Magnetic)[0]);
}

TEST(ProfileBand, MedianAndCentralNinetyFivePercentPerDepth) {
    std::vector<std::vector<double>> profiles;
    for (int d = 0; d <= 200; ++d) profiles.push_back({static_cast<double>(d), -static_cast<double>(d)});
    const tessan::fit::ProfileBand band = tessan::fit::profileBand({0, 1}, profiles);
    EXPECT_DOUBLE_EQ(100, band.median[0]);
    EXPECT_DOUBLE_EQ(5, band.lower95[0]);
    EXPECT_DOUBLE_EQ(195, band.upper95[0]);
    // The second depth holds the negated values, so its lower edge is minus the first depth's
    // upper edge.
    EXPECT_DOUBLE_EQ(-195, band.lower95[1]);

    tessan::fit::EnsembleChain chain;
    chain.walkers = 4;
    chain.parameters = 1;
    chain.steps = 10;
    const auto draws = tessan::fit::spreadDraws(chain, 2, 1, 8);
    ASSERT_EQ(8u, draws.size());
    // The draws run from the first step after the burn-in to the chain's last step, 9.
    EXPECT_EQ(2, draws.front().step);
    EXPECT_EQ(9, draws.back().step);
    // Capped at what the chain holds: 8 steps × 4 walkers = 32.
    EXPECT_EQ(32u, tessan::fit::spreadDraws(chain, 2, 1, 100).size());
}

}  // namespace
