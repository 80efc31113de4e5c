// Densities for formulas given without one, and the formulas that must be given one.
#include <gtest/gtest.h>

#include <ostream>

#include <string>

#include "sample/materials/material_sld.h"

namespace tessan::sample {
namespace {

using Source = DefaultDensity::Source;

// One row of the table behind DefaultDensityFound: a formula written without a density, the
// density expected for it and where that density should come from.
struct DensityCase {
    const char* name;
    const char* formula;
    double gramsPerCm3;
    // Passed to EXPECT_NEAR, so 0 demands the exact tabulated number, while a negative value skips
    // the density comparison and leaves the row checking only its source.
    double tolerance;
    Source source;
};

// The Isotope row scales the element's density by the mass ratio: 7.874 * 56.9353987 / 55.845 is
// about 8.028 g/cm^3. The last row's 0 is never compared, because its tolerance is -1.
const DensityCase kDensities[] = {
    {"Element", "Fe", 7.874, 0, Source::naturalElement},
    {"ElementCountDoesNotMatter", "Fe2", 7.874, 0, Source::naturalElement},
    {"LiquidElement", "Hg", 13.546, 0, Source::naturalElement},
    // An isotope keeps the natural element's atomic spacing.
    {"Isotope", "Fe[57]", 7.874 * 56.9353987 / 55.845, 1e-12, Source::naturalElement},
    {"CommonMaterial", "SiO2", 2.20, 0, Source::commonMaterial},
    {"CommonMaterialInAnyOrder", "O2Si", 2.20, 0, Source::commonMaterial},
    {"CommonMaterialWrittenAsGroups", "CH3OH", 0.7914, 0, Source::commonMaterial},
    {"HeavyWater", "D2O", 1.1044, 0, Source::commonMaterial},
    {"Polymer", "C8H8", 1.05, 0, Source::commonMaterial},
    // Permalloy's bulk density is 8.72 g/cm^3; the atomic-volume estimate is within 1 %.
    {"EstimatedAlloy", "Ni0.8Fe0.2", 8.72, 0.09, Source::estimate},
    {"EstimatedWithAGas", "Ti0.27Co0.73O0.1", 0, -1, Source::estimate},
};

// The case as test lists and failures show it: its label, not its bytes.
void PrintTo(const DensityCase& c, std::ostream* out) { *out << c.name; }

class DefaultDensityFound : public testing::TestWithParam<DensityCase> {};

// Asks for the same density through both functions, so a row fails if lookupDefaultDensity and
// defaultMassDensity ever part ways.
TEST_P(DefaultDensityFound, ComesFromItsSource) {
    const DensityCase& c = GetParam();
    Formula formula;
    ASSERT_TRUE(parseFormula(c.formula, &formula, nullptr));
    DefaultDensity density;
    std::string error;
    ASSERT_TRUE(lookupDefaultDensity(formula, &density, &error)) << error;
    EXPECT_EQ(density.source, c.source) << density.description;
    if (c.tolerance >= 0) {
        EXPECT_NEAR(density.gramsPerCm3, c.gramsPerCm3, c.tolerance);
    }
    double grams = 0;
    bool estimated = false;
    ASSERT_TRUE(defaultMassDensity(formula, &grams, &estimated, &error)) << error;
    // Exact equality on purpose: both functions must return the same double, whatever tolerance
    // the row allows against its expected value.
    EXPECT_EQ(grams, density.gramsPerCm3);
    EXPECT_EQ(estimated, c.source == Source::estimate);
    // Only estimates carry a warning, which must both call itself an estimate and tell the user to
    // supply a mass density.
    if (estimated) {
        const std::string warning = estimatedDensityWarning(formula, density);
        EXPECT_NE(warning.find("is an estimate"), std::string::npos) << warning;
        EXPECT_NE(warning.find("give its mass density"), std::string::npos) << warning;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DefaultDensityFound, testing::ValuesIn(kDensities),
                         [](const testing::TestParamInfo<DensityCase>& info) {
                             return std::string(info.param.name);
                         });

struct RefusedCase {
    const char* name;
    const char* formula;
    // Searched for anywhere in the error, so a row may hold the full text, as Hydrogen does, or
    // just the telling fragment.
    const char* message;
};

// A lone gas is refused by name, a compound of nothing but gases by its whole formula, and SiAt
// for the one element without a tabulated density. A gas beside solids is not refused:
// Ti0.27Co0.73O0.1 is estimated in the table above.
const RefusedCase kRefused[] = {
    {"Hydrogen", "H2", "formula \"H2\": H is a gas at room temperature (its tabulated 0.0708 "
                       "g/cm^3 is the liquid's); give its mass density (g/cm^3) or number "
                       "density (per nm^3)"},
    {"Oxygen", "O", "O is a gas at room temperature"},
    {"NobleGas", "Xe", "Xe is a gas at room temperature"},
    {"Chlorine", "Cl2", "Cl is a gas at room temperature"},
    {"OnlyGases", "N2O", "formula \"N2O\" is made of elements that are gases at room temperature"},
    {"NoTabulatedDensity", "SiAt", "formula \"SiAt\": no density is tabulated for At"},
};

// The case as test lists and failures show it: its label, not its bytes.
void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class DefaultDensityRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(DefaultDensityRefused, SaysHowToGiveOne) {
    const RefusedCase& c = GetParam();
    Formula formula;
    ASSERT_TRUE(parseFormula(c.formula, &formula, nullptr));
    // No density can be -1, so finding it unchanged after the call shows that a refusal leaves the
    // output alone.
    double grams = -1;
    bool estimated = false;
    std::string error;
    EXPECT_FALSE(defaultMassDensity(formula, &grams, &estimated, &error));
    EXPECT_EQ(grams, -1);
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    // Checked apart from the row's message, since most rows leave this advice out and every
    // refusal must give it.
    EXPECT_NE(error.find("give its mass density (g/cm^3) or number density (per nm^3)"),
              std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Table, DefaultDensityRefused, testing::ValuesIn(kRefused),
                         [](const testing::TestParamInfo<RefusedCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tessan::sample
