// Formulas: what each text parses to, and the refusals with their columns.
#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "sample/materials/material_sld.h"

namespace tessan::sample {
namespace {

// Checks parseFormula from both sides and then two quantities computed from its result. Each row
// of kParsed pairs a text with the exact list of parts it must give, and each row of kRefused
// pairs a text with the end of its error message, including the column. Both tables feed
// parameterized tests that run once per row. The closing tests parse a few formulas and compare
// formulaMass and numberDensityFromMass with values worked out by hand.
struct ParsedCase {
    const char* name;
    const char* text;
    // Each part is atomic number, mass number, count, where mass number 0 means the natural
    // element. Order matters: parts are compared by position, in order of first appearance, so
    // CH3CH2OH gives C 2, H 3 + 2 + 1 = 6, O 1.
    std::vector<FormulaPart> parts;
};

const ParsedCase kParsed[] = {
    {"Element", "Si", {{14, 0, 1}}},
    {"Compound", "SiO2", {{14, 0, 1}, {8, 0, 2}}},
    {"DecimalCounts", "Si0.9Ge0.1", {{14, 0, 0.9}, {32, 0, 0.1}}},
    {"LeadingDecimalPoint", "Ni.5", {{28, 0, 0.5}}},
    {"Group", "Ca(OH)2", {{20, 0, 1}, {8, 0, 2}, {1, 0, 2}}},
    {"NestedGroups", "K4(Fe(CN)6)", {{19, 0, 4}, {26, 0, 1}, {6, 0, 6}, {7, 0, 6}}},
    {"Polystyrene", "C8H8", {{6, 0, 8}, {1, 0, 8}}},
    {"Isotope", "Fe[57]2O3", {{26, 57, 2}, {8, 0, 3}}},
    {"Deuterium", "D2O", {{1, 2, 2}, {8, 0, 1}}},
    {"Tritium", "T", {{1, 3, 1}}},
    {"IsotopeOfHydrogen", "H[1]2O", {{1, 1, 2}, {8, 0, 1}}},
    {"RepeatsAdd", "CH3CH2OH", {{6, 0, 2}, {1, 0, 6}, {8, 0, 1}}},
    {"IsotopesStayApart", "HD", {{1, 0, 1}, {1, 2, 1}}},
    {"CaseMatters_Cobalt", "Co", {{27, 0, 1}}},
    {"CaseMatters_CarbonMonoxide", "CO", {{6, 0, 1}, {8, 0, 1}}},
    {"LightIsotopeAbsorber", "Li[6]F", {{3, 6, 1}, {9, 0, 1}}},
    {"Alloy", "Ti0.27Co0.73", {{22, 0, 0.27}, {27, 0, 0.73}}},
};

// The case as test lists and failures show it: its label, not its bytes.
void PrintTo(const ParsedCase& c, std::ostream* out) { *out << c.name; }

class FormulaParsed : public testing::TestWithParam<ParsedCase> {};

TEST_P(FormulaParsed, GivesItsParts) {
    const ParsedCase& c = GetParam();
    Formula formula;
    std::string error;
    ASSERT_TRUE(parseFormula(c.text, &formula, &error)) << error;
    EXPECT_EQ(formula.text, c.text);
    // Fatal on a mismatch, because the loop below indexes both lists up to the expected size.
    ASSERT_EQ(formula.parts.size(), c.parts.size());
    for (size_t i = 0; i < c.parts.size(); ++i) {
        EXPECT_EQ(formula.parts[i].atomicNumber, c.parts[i].atomicNumber) << i;
        EXPECT_EQ(formula.parts[i].massNumber, c.parts[i].massNumber) << i;
        // Allows a few units in the last place, as counts may be decimals or products of group
        // multipliers.
        EXPECT_DOUBLE_EQ(formula.parts[i].count, c.parts[i].count) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FormulaParsed, testing::ValuesIn(kParsed),
                         [](const testing::TestParamInfo<ParsedCase>& info) {
                             return std::string(info.param.name);
                         });

struct RefusedCase {
    const char* name;
    // A std::string rather than a literal pointer because the TooLong row builds its 300
    // characters at run time.
    std::string text;
    const char* message;  // the end of the message, with the column
};

// Columns count from 1 and point at where the offending piece starts: in SiXx2 the unknown symbol
// begins at column 3. An unknown isotope is reported at its element (OFe[99], column 2), but a
// malformed bracket at the bracket itself (Fe[57, column 3). The limits show up the same way: the
// ninth '(' is at column 9, and the first character past 256 at column 257.
const RefusedCase kRefused[] = {
    {"Empty", "", "is empty (column 1)"},
    {"UnknownElement", "SiXx2", "has an unknown element \"Xx\" (column 3)"},
    {"UnknownOneLetter", "SiQ", "has an unknown element \"Q\" (column 3)"},
    {"UnknownIsotope", "OFe[99]", "has an unknown isotope Fe[99] (column 2)"},
    {"UnclosedIsotope", "Fe[57", "such as Fe[57] (column 3)"},
    {"EmptyIsotope", "Fe[]O", "such as Fe[57] (column 3)"},
    {"IsotopeAfterNothing", "[57]Fe", "has an isotope '[' that follows no element (column 1)"},
    {"IsotopeOfDeuterium", "D[2]2O", "writes D, already an isotope of H, with a mass number (column 1)"},
    {"LowerCaseSymbol", "si", "does not start with a capital letter (column 1)"},
    {"ExchangeableHydrogen", "C2HxO", "has Hx (exchangeable hydrogen), which is not supported: "
                                      "write H, or D where it exchanges with heavy water (column 3)"},
    {"UnclosedGroup", "Ca(OH", "has '(' without a matching ')' (column 3)"},
    {"UnopenedGroup", "CaOH)2", "has ')' without a matching '(' (column 5)"},
    {"EmptyGroup", "Ca()2", "has an empty group '()' (column 3)"},
    {"CountFirst", "2H", "has a count that follows no element or group (column 1)"},
    {"ZeroCount", "Si0O2", "has a count that is not positive: 0 (column 3)"},
    {"TwoDecimalPoints", "Si1.2.3", "has a count that is not a number: 1.2.3 (column 3)"},
    {"Space", "Si O2", "has a space (column 3)"},
    {"Punctuation", "SiO2+H2O", "has an unexpected character '+' (column 5)"},
    {"NotAscii", "Si²", "has a character that is not ASCII (column 3)"},
    {"TooDeep", "((((((((((H))))))))))", "nests groups deeper than 8 levels (column 9)"},
    {"TooLong", std::string(300, 'C'), "is longer than 256 characters (column 257)"},
};

// The case as test lists and failures show it: its label, not its bytes.
void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class FormulaRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(FormulaRefused, NamesTheFormulaAndTheColumn) {
    const RefusedCase& c = GetParam();
    // Filled in beforehand so that a refused parse can be seen to leave the caller's formula text
    // as it was.
    Formula formula{"untouched", {{1, 0, 1}}};
    std::string error;
    EXPECT_FALSE(parseFormula(c.text, &formula, &error));
    EXPECT_EQ(formula.text, "untouched");
    const std::string quoted = "formula \"" + c.text + "\" ";
    // rfind with position 0 can match only at the start, so this tests that the error begins with
    // the quoted formula.
    EXPECT_EQ(error.rfind(quoted, 0), 0u) << error;
    const std::string end = c.message;
    // Must stop the test here: with a shorter error the unsigned subtraction below would wrap and
    // substr would throw.
    ASSERT_GE(error.size(), end.size()) << error;
    // Compares the tail rather than searching, so nothing may follow the column.
    EXPECT_EQ(error.substr(error.size() - end.size()), end) << error;
}

INSTANTIATE_TEST_SUITE_P(Table, FormulaRefused, testing::ValuesIn(kRefused),
                         [](const testing::TestParamInfo<RefusedCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(FormulaMass, AddsTheMassesOfItsNuclides) {
    // IUPAC 2005 standard atomic weights, as the generated table carries them, and the
    // deuteron's atomic mass 2.0141017780 u.
    Formula water, heavyWater;
    ASSERT_TRUE(parseFormula("H2O", &water, nullptr));
    ASSERT_TRUE(parseFormula("D2O", &heavyWater, nullptr));
    // Plain H takes the natural atomic weight, giving 18.01528, while D takes its own nuclide's
    // mass, giving 20.0276 for heavy water.
    EXPECT_NEAR(formulaMass(water), 2 * 1.00794 + 15.9994, 1e-12);
    EXPECT_NEAR(formulaMass(heavyWater), 2 * 2.0141017780 + 15.9994, 1e-12);
}

TEST(FormulaNumberDensity, SiliconHasFiftyAtomsPerCubicNanometre) {
    // Diamond lattice, a = 5.431 Å, 8 atoms per cell: 0.04994 per Å^3 at 2.329 g/cm^3.
    Formula silicon;
    ASSERT_TRUE(parseFormula("Si", &silicon, nullptr));
    // The result is in formula units per Å^3, which for Si are atoms: 8 / 160.19 is about 0.04994,
    // or 49.94 per nm^3. The tolerance of 2e-5 is about 0.04 % of that, room for the rounding in
    // the density and the lattice constant.
    EXPECT_NEAR(numberDensityFromMass(silicon, 2.329), 8 / (5.431 * 5.431 * 5.431), 2e-5);
}

}  // namespace
}  // namespace tessan::sample
