// The SLD depth profile the fit figures draw: nuclear and, for polarised neutrons,
// magnetic SLD, from the right entries of each layout.
#include "sample/profile/sld_profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using tessan::CoefficientLayout;

// The value of a profile's column nearest to depth z.
double at(const tessan::cli::SldProfile& profile, const std::vector<double>& column, double z) {
    size_t nearest = 0;
    for (size_t i = 0; i < profile.z.size(); ++i)
        if (std::fabs(profile.z[i] - z) < std::fabs(profile.z[nearest] - z)) nearest = i;
    return column[nearest];
}

TEST(CliSldProfile, EachLayoutGivesItsNuclearAndMagneticSld) {
    const struct {
        const char* name;
        CoefficientLayout layout;
        std::vector<double> coefficients;
        double sld[3];   // above the film, in its middle, below it
        double msld[3];  // NaN: no magnetic profile
    } cases[] = {
        // One 150 Å layer. Every SLD differs, so that a wrong entry shows.
        {"real", CoefficientLayout::Real, {1, 1, 0.5, 2.07, 1e-7, 3, 150, 8.02, 0, 4}, {0.5, 8.02, 2.07},
         {NAN, NAN, NAN}},
        {"real with solvent", CoefficientLayout::Real, {1, 1, 0.5, 2.07, 1e-7, 3, 150, 8.0, 25, 4},
         {0.5, 0.75 * 8.0 + 0.25 * 2.07, 2.07}, {NAN, NAN, NAN}},
        {"absorbing", CoefficientLayout::Absorbing, {1, 1, 0.5, 1e-8, 2.07, 2e-8, 1e-7, 3, 150, 8.02, 3e-7, 4},
         {0.5, 8.02, 2.07}, {NAN, NAN, NAN}},
        // The magnetic header: sld, msld of the fronting, then of the backing.
        {"magnetic", CoefficientLayout::Magnetic, {1, 1, 0.5, 0.25, 2.07, -0.75, 1e-7, 3, 150, 8.02, 4.8, 4},
         {0.5, 8.02, 2.07}, {0.25, 4.8, -0.75}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const tessan::cli::SldProfile profile =
            tessan::cli::sldProfile(c.coefficients, c.layout, tessan::kNoBlock, 801);
        const double depths[] = {profile.z.front(), 75.0, profile.z.back()};
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(c.sld[i], at(profile, profile.sld, depths[i]), 1e-3) << i;
        if (std::isnan(c.msld[0])) {
            EXPECT_TRUE(profile.msld.empty());
            continue;
        }
        ASSERT_EQ(profile.z.size(), profile.msld.size());
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(c.msld[i], at(profile, profile.msld, depths[i]), 1e-3) << i;
        // Both step at the same interfaces: halfway at the film's top and bottom.
        EXPECT_NEAR(0.5 * (0.25 + 4.8), at(profile, profile.msld, 0.0), 0.1);
        EXPECT_NEAR(0.5 * (4.8 - 0.75), at(profile, profile.msld, 150.0), 0.1);
    }
}

// Nickel/titanium-like unit of 60 and 40 Å (roughness 3 and 25 Å, so that copies blur
// into each other) after layer 1 of a 2-layer film on silicon: the block as the plug-in
// inserts it against the same stack written out, and copies by the billion.
TEST(CliSldProfile, ARepeatedBlockIsTheStackWrittenOutAndCostsLittleForManyCopies) {
    const std::vector<double> film = {2, 1, 0, 2.07, 1e-7, 3, 100, 4.0, 0, 3, 50, 6.0, 0, 4};
    const std::vector<double> unit = {60, 9.4, 0, 3, 40, -1.9, 0, 25};
    std::vector<double> withBlock = film;
    withBlock.insert(withBlock.end(), unit.begin(), unit.end());
    for (int copies : {1, 7}) {
        SCOPED_TRACE(copies);
        std::vector<double> written = {double(2 + 2 * copies), 1, 0, 2.07, 1e-7, 3, 100, 4.0, 0, 3};
        for (int r = 0; r < copies; ++r) written.insert(written.end(), unit.begin(), unit.end());
        written.insert(written.end(), {50, 6.0, 0, 4});
        const auto block = tessan::cli::blockFromGlobals(
            {{"Vmullayers", 2}, {"Vappendlayer", 1.9}, {"Vmulrep", copies}}, 2);
        const auto a = tessan::cli::sldProfile(withBlock, CoefficientLayout::Real, block, 1001);
        const auto b = tessan::cli::sldProfile(written, CoefficientLayout::Real, tessan::kNoBlock, 1001);
        ASSERT_EQ(a.z, b.z);
        for (size_t i = 0; i < a.z.size(); ++i) EXPECT_NEAR(a.sld[i], b.sld[i], 1e-12) << a.z[i];
    }
    // 2e9 copies: 2e11 Å of multilayer, drawn at once; and a billion copies of no
    // thickness and one roughness, which add nothing to the depth or the SLD.
    const auto many = tessan::cli::sldProfile(
        withBlock, CoefficientLayout::Real, tessan::cli::blockFromGlobals({{"Vmullayers", 2}, {"Vappendlayer", 1}, {"Vmulrep", 2e9}}, 2), 401);
    EXPECT_NEAR(many.z.back(), 150 + 2e9 * 100 + 4 * 25, 1e-3 * 2e11);
    EXPECT_NEAR(many.sld.front(), 0, 1e-12);
    EXPECT_NEAR(many.sld.back(), 2.07, 1e-12);
    std::vector<double> flat = withBlock;
    flat[14] = flat[18] = 0;  // the unit's thicknesses
    flat[17] = 25;
    const auto thin = tessan::cli::sldProfile(
        flat, CoefficientLayout::Real, tessan::cli::blockFromGlobals({{"Vmullayers", 2}, {"Vappendlayer", 1}, {"Vmulrep", 1e9}}, 2), 401);
    const auto once = tessan::cli::sldProfile(
        flat, CoefficientLayout::Real, tessan::cli::blockFromGlobals({{"Vmullayers", 2}, {"Vappendlayer", 1}, {"Vmulrep", 1}}, 2), 401);
    ASSERT_EQ(thin.z, once.z);
    for (size_t i = 0; i < thin.z.size(); ++i) EXPECT_NEAR(thin.sld[i], once.sld[i], 1e-9) << thin.z[i];
    // Globals beyond 32 bits or not numbers request no block, as the plug-in reads them.
    for (double bad : {1e300, double(NAN), -3e9}) {
        EXPECT_FALSE(tessan::cli::blockFromGlobals({{"Vmullayers", 2}, {"Vappendlayer", 1}, {"Vmulrep", bad}}, 2)
                         .requested())
            << bad;
    }
}

TEST(CliSldProfile, OtherDepthsInterpolateBothColumnsAndHoldTheEnds) {
    const tessan::cli::SldProfile profile{{0, 10}, {1, 3}, {0, -2}};
    const tessan::cli::SldProfile moved = tessan::cli::profileAtDepths(profile, {-5, 2.5, 10, 20});
    EXPECT_EQ((std::vector<double>{-5, 2.5, 10, 20}), moved.z);
    EXPECT_EQ((std::vector<double>{1, 1.5, 3, 3}), moved.sld);
    EXPECT_EQ((std::vector<double>{0, -0.5, -2, -2}), moved.msld);
    EXPECT_TRUE(tessan::cli::profileAtDepths({{0, 10}, {1, 3}, {}}, {5}).msld.empty());
}

}  // namespace
