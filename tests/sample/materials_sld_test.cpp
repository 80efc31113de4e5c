// SLDs against values from compilations other than the generated table's sources, and
// the inputs the SLD functions refuse. (Agreement with the table's own sources, to
// rounding, is checked from Python: tests/python/test_sld.py.)
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <string>
#include <vector>

#include "sample/materials/material_sld.h"
#include "sample/materials/physical_constants.h"

namespace tessan::sample {
namespace {

Formula parsed(const char* text) {
    Formula formula;
    EXPECT_TRUE(parseFormula(text, &formula, nullptr)) << text;
    return formula;
}

// Neutron SLDs from V. F. Sears, Neutron News 3 (1992) 26 (b_c: H -3.7390, D 6.671,
// O 5.803, Si 4.1491 fm). The generated table's lengths are Rauch & Waschkowski's, which
// differ from Sears' by up to 0.11 % for these materials.
struct NeutronCase {
    const char* name;
    const char* formula;
    double gramsPerCm3;
    double searsSld;  // 1e-6 Å^-2
};

const NeutronCase kNeutron[] = {
    {"Silicon", "Si", 2.33, 2.0729},
    {"Water", "H2O", 1.0, -0.55992},
    {"HeavyWater", "D2O", 1.1044, 6.3577},
};

// The case as test lists and failures show it: its label, not its bytes.
void PrintTo(const NeutronCase& c, std::ostream* out) { *out << c.name; }

class NeutronSldAgainstSears : public testing::TestWithParam<NeutronCase> {};

TEST_P(NeutronSldAgainstSears, AgreesWithinTheCompilationsDifference) {
    const NeutronCase& c = GetParam();
    const Formula formula = parsed(c.formula);
    const Sld sld = neutronSld(formula, numberDensityFromMass(formula, c.gramsPerCm3));
    EXPECT_NEAR(sld.real, c.searsSld, 0.0012 * std::fabs(c.searsSld));
    EXPECT_GT(sld.imag, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, NeutronSldAgainstSears, testing::ValuesIn(kNeutron),
                         [](const testing::TestParamInfo<NeutronCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(NeutronSld, SiliconAbsorptionFollowsItsCrossSection) {
    // σ_a(Si) = 0.171 b at 1.798 Å in both compilations: ρ″ = N σ_a / (2 λ).
    const Formula silicon = parsed("Si");
    const double n = numberDensityFromMass(silicon, 2.33);
    EXPECT_NEAR(neutronSld(silicon, n).imag, n * 0.171e-8 / (2 * 1.798) * 1e6, 1e-9);
}

TEST(XraySld, SiliconAgreesWithCromerLibermanFactors) {
    // International Tables for Crystallography C, Table 4.2.6.8: Si f' and f'' at Cu Kα
    // (0.2541, 0.3302) and Mo Kα (0.0817, 0.0704), with f0 = Z = 14. Henke's and
    // Cromer-Liberman's factors differ by up to 0.5 % in f1 and a few per cent in f2.
    const Formula silicon = parsed("Si");
    const double n = 8 / (5.431 * 5.431 * 5.431);  // diamond lattice, per Å^3
    const double re = 2.8179403e-5;                // Å
    struct Line { double keV, f1, f2; };
    for (const Line& line : {Line{8.048, 14.2541, 0.3302}, Line{17.479, 14.0817, 0.0704}}) {
        Sld sld{0, 0};
        std::string error;
        ASSERT_TRUE(xraySld(silicon, n, line.keV, &sld, &error)) << error;
        EXPECT_NEAR(sld.real, n * re * line.f1 * 1e6, 0.005 * n * re * line.f1 * 1e6) << line.keV;
        EXPECT_NEAR(sld.imag, n * re * line.f2 * 1e6, 0.03 * n * re * line.f2 * 1e6) << line.keV;
    }
}

TEST(XraySld, AtATabulatedEnergyIsTheTabulatedFactor) {
    // Au at 8048.79 eV, a point of its table: f1 = 74.9851, f2 = 7.71688. One formula unit
    // per Å^3 over r_e gives f itself in 1e-6 Å^-2.
    Sld sld{0, 0};
    const double n = 1e-6 / kClassicalElectronRadiusAngstrom;
    ASSERT_TRUE(xraySld(parsed("Au"), n, 8.04879, &sld, nullptr));
    EXPECT_NEAR(sld.real, 74.9851, 1e-12);
    EXPECT_NEAR(sld.imag, 7.71688, 1e-12);
}

TEST(XraySld, RefusesEnergiesOutsideTheTablesAndElementsBeyondUranium) {
    const Formula silicon = parsed("Si");
    for (double keV : {0.03, 30.0}) {
        Sld sld{0, 0};
        EXPECT_TRUE(xraySld(silicon, 0.05, keV, &sld, nullptr)) << keV;
        EXPECT_GT(sld.real, 0) << keV;
    }
    for (double keV : {0.0299, 30.001, -8.0, std::nan("")}) {
        Sld sld{-1, -1};
        std::string error;
        EXPECT_FALSE(xraySld(silicon, 0.05, keV, &sld, &error)) << keV;
        EXPECT_EQ(sld.real, -1);
        EXPECT_NE(error.find("is outside the X-ray tables' 0.03 to 30 keV"), std::string::npos)
            << error;
    }
    std::string error;
    Sld sld{0, 0};
    EXPECT_FALSE(xraySld(parsed("NpO2"), 0.02, 8.048, &sld, &error));
    EXPECT_EQ(error, "formula \"NpO2\": no X-ray scattering factors for Np (Z = 93); the "
                     "tables end at U (Z = 92)");
}

TEST(PhotonEnergy, CopperKAlphaWavelength) {
    EXPECT_NEAR(photonEnergyKeV(1.5406), 8.0478, 1e-4);
}

struct MissingCase {
    const char* name;
    const char* formula;
    const char* message;
};

const MissingCase kMissing[] = {
    {"NoScatteringLength", "Ir[191]", "formula \"Ir[191]\": no neutron scattering length is "
                                      "tabulated for Ir[191]"},
    {"NoNaturalComposition", "PuO2", "formula \"PuO2\": Pu has no natural isotopic composition "
                                     "in the neutron table; write one of its isotopes, such as "
                                     "Pu[239]"},
    {"NoNeutronData", "Es", "formula \"Es\": no neutron data are tabulated for Es"},
};

// The case as test lists and failures show it: its label, not its bytes.
void PrintTo(const MissingCase& c, std::ostream* out) { *out << c.name; }

class NeutronDataMissing : public testing::TestWithParam<MissingCase> {};

TEST_P(NeutronDataMissing, IsRefusedByTheCheckedSld) {
    const MissingCase& c = GetParam();
    const Formula formula = parsed(c.formula);
    Sld sld{-1, -1};
    std::string error;
    EXPECT_FALSE(checkedNeutronSld(formula, 0.05, &sld, &error));
    EXPECT_EQ(error, c.message);
    EXPECT_EQ(sld.real, -1);
    EXPECT_TRUE(std::isnan(neutronSld(formula, 0.05).real));
}

INSTANTIATE_TEST_SUITE_P(Table, NeutronDataMissing, testing::ValuesIn(kMissing),
                         [](const testing::TestParamInfo<MissingCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(NeutronSld, ResonanceAbsorbersAreNotedAsOneOverVEstimates) {
    const std::vector<std::string> notes = neutronAbsorptionNotes(parsed("Gd3Ga5O12"));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("Gd absorbs through resonances"), std::string::npos) << notes[0];
    EXPECT_TRUE(neutronAbsorptionNotes(parsed("SiO2")).empty());
    EXPECT_EQ(neutronAbsorptionNotes(parsed("CdSmEu[151]")).size(), 3u);
}

TEST(MagneticSld, ScatteringLengthPerBohrMagneton) {
    // p = γ_n r_e / 2 · m_n / m_p (CODATA 2018: γ_n = 1.91304273, m_n/m_p = 1.00137841931).
    const double p = 1.91304273 * 2.8179403262 / 2 * 1.00137841931;
    EXPECT_NEAR(kMagneticLengthFmPerBohrMagneton, p, 1e-7 * p);
    // Iron at 2.2 μB per atom and 0.08491 atoms per Å^3.
    EXPECT_NEAR(magneticSld(0.08491, 2.2), 10 * 0.08491 * 2.2 * p, 1e-6);
    EXPECT_EQ(magneticSld(0.08491, 0), 0);
}

}  // namespace
}  // namespace tessan::sample
