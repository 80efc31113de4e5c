// The workbench's table of a sample: a description read into the table and written back
// as text is the same film (the same coefficient wave, the same numbers varied), and a
// description the table cannot show says why.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include <ostream>

#include "sample/compile/compiled_sample.h"
#include "sample/language/description_reader.h"
#include "server/api/sample_table.h"

namespace {

// Takes sample texts round a full loop: a text is read into a description, turned into a JSON
// table and written back as text, then both texts are compiled and compared number by number. The
// films in kFilms feed the parameterized suite, and the first of them also serves the test of the
// layer order. The last test gives the two conversions input they must refuse and looks for a
// telling word in the message. Each step needs the result of the one before, so the steps are
// ASSERTs that end the test at the first failure.
struct Film {
    // Becomes part of the gtest case name, so it must be unique in kFilms and hold only letters,
    // digits and underscores.
    const char* name;
    const char* text;
};

const Film kFilms[] = {
    {"NamedMaterialsAndABlock",
     "stack: air | oxide | 10 ( iron | spacer ) | Si\n"
     "layers:\n"
     "  oxide: {material: SiO2, thickness: {magnitude: 2.2, vary: [1, 3]}}\n"
     "  iron: {material: Fe, thickness: {magnitude: 7.1, vary: [6, 8]}}\n"
     "  spacer: {material: Si, thickness: 6.9}\n"
     "materials:\n"
     "  Fe: {formula: Fe, mass_density: {magnitude: 7.6, vary: [7, 8.5]}}\n"
     "  SiO2: {formula: SiO2, mass_density: 2.2}\n"
     "globals:\n  roughness: {magnitude: 3, unit: angstrom}\n"},
    {"ThicknessesInTheStack", "stack: air | SiO2 2 | Ti0.5Co0.5 9.3 | Si\n"},
    {"SldsWithAbsorption",
     "stack: vacuum | film | Si\n"
     "layers:\n"
     "  film: {material: {sld: {magnitude: 4.5, vary: [3, 6]}, isld: 0.2}, thickness: 30, roughness: 0.5}\n"},
    {"NestedGroups", "stack: air | 2 ( 3 ( Ni 5 | Ti 5 ) | Si 3 ) | Si\n"},
    {"ANameUsedTwice", "stack: air | Si 5 | SiO2 2 | Si\nglobals: {length_unit: angstrom}\n"},
    {"ScaleAndBackground",
     "stack: air | Fe 5 | Si\nscale: {magnitude: 0.95, vary: [0.8, 1.1]}\nbackground: 1e-6\n"},
};

bool compileText(const std::string& text, tessan::sample::CompiledSample* compiled, std::string* error) {
    return tessan::sample::compileSampleText(text, "film", {}, compiled, error);
}

// Sums the varied flags. Comparing two sums shows that as many numbers vary in both films, not
// that they are the same ones.
int variedCount(const tessan::sample::CompiledSample& compiled) {
    int n = 0;
    for (const auto& p : compiled.parameters()) n += p.varied;
    return n;
}

// The case as test lists and failures show it: its label, not its bytes.
void PrintTo(const Film& c, std::ostream* out) { *out << c.name; }

class SampleTable : public ::testing::TestWithParam<Film> {};

TEST_P(SampleTable, WrittenBackIsTheSameFilm) {
    std::string error, why, text;
    tessan::sample::Description description;
    ASSERT_TRUE(tessan::sample::readDescription(GetParam().text, "film", &description, &error)) << error;
    nlohmann::json table;
    ASSERT_TRUE(tessan::server::tableOfDescription(description, &table, &why)) << why;
    ASSERT_TRUE(tessan::server::textOfTable(table, &text, &error)) << error;
    tessan::sample::CompiledSample original, written;
    ASSERT_TRUE(compileText(GetParam().text, &original, &error)) << error;
    ASSERT_TRUE(compileText(text, &written, &error)) << error << "\n" << text;
    EXPECT_EQ(written.function(), original.function());
    EXPECT_EQ(written.globals(), original.globals());
    // The loop below indexes both lists by the original's length, so a shorter written list has to
    // end the test here.
    ASSERT_EQ(written.coefficients().size(), original.coefficients().size()) << text;
    // The tolerance is relative: a coefficient of 2.2 may be off by 2.2e-12, while one that is
    // exactly 0 must come back as exactly 0.
    for (size_t i = 0; i < original.coefficients().size(); ++i)
        EXPECT_NEAR(written.coefficients()[i], original.coefficients()[i], 1e-12 * std::abs(original.coefficients()[i]))
            << "entry " << i << "\n" << text;
    EXPECT_EQ(variedCount(written), variedCount(original)) << text;
}

INSTANTIATE_TEST_SUITE_P(Films, SampleTable, ::testing::ValuesIn(kFilms),
                         [](const ::testing::TestParamInfo<Film>& info) { return std::string(info.param.name); });

// The text a user reads back lists the layers as the table shows them, beam side first.
TEST(SampleTableText, ListsTheLayersInTheTablesOrder) {
    std::string error, why, text;
    tessan::sample::Description description;
    // The layer names searched for below are those of the first film, so that entry must stay
    // first in kFilms.
    ASSERT_TRUE(tessan::sample::readDescription(kFilms[0].text, "film", &description, &error)) << error;
    nlohmann::json table;
    ASSERT_TRUE(tessan::server::tableOfDescription(description, &table, &why)) << why;
    ASSERT_TRUE(tessan::server::textOfTable(table, &text, &error)) << error;
    size_t previous = 0;
    // The newline, two spaces and colon make each name match as a key on its own line, not as a
    // word in the stack. The two layers of the repeated group are expected in the same flat list
    // as the others.
    for (const char* layer : {"\n  air:", "\n  oxide:", "\n  iron:", "\n  spacer:", "\n  Si:"}) {
        const size_t at = text.find(layer);
        ASSERT_NE(at, std::string::npos) << layer << "\n" << text;
        EXPECT_GT(at, previous) << layer << "\n" << text;
        previous = at;
    }
}

TEST(SampleTableLimits, SaysWhatItCannotShowAndRefusesMalformedTables) {
    std::string error, why, text;
    // The layer wet is a composition of two parts, which the table refuses; the reason must name
    // that layer.
    tessan::sample::Description mixture;
    ASSERT_TRUE(tessan::sample::readDescription(
        "stack: air | wet | Si\ncomposits:\n  wet: {composition: {Si: 0.5, water: 0.5}}\n", "film", &mixture, &error))
        << error;
    nlohmann::json table;
    EXPECT_FALSE(tessan::server::tableOfDescription(mixture, &table, &why));
    EXPECT_NE(why.find("wet"), std::string::npos) << why;

    // Smallest rows the cases below build on, so that each bad table differs from a good one in a
    // single point. A table that ends in group has no backing, just as one with air alone.
    const nlohmann::json air = {{"name", "air"}, {"material", {{"formula", "air"}}}};
    const nlohmann::json si = {{"name", "Si"}, {"material", {{"formula", "Si"}}}};
    const nlohmann::json group = {{"repeat", 2}, {"rows", {si}}};
    struct Bad {
        nlohmann::json table;
        const char* says;
    } bad[] = {
        {{{"rows", {air}}}, "backing"},
        {{{"rows", {air, group}}}, "backing"},
        {{{"rows", {air, {{"name", "a|b"}, {"material", {{"formula", "Si"}}}}, si}}}, "name"},
        {{{"rows", {air, {{"name", "x"}, {"material", nlohmann::json::object()}}, si}}}, "formula or an SLD"},
        {{{"rows", {air, {{"name", "x"}, {"material", {{"formula", "Si"}}}, {"thickness", {{"value", "7"}}}}, si}}},
         "finite number"},
        {{{"rows", {air, {{"name", "x"}, {"material", {{"formula", "Si"}}}, {"thickness", {{"value", 7}, {"vary", true}}}}, si}}},
         "bounds"},
        {{{"rows", {air, {{"repeat", 1.5}, {"rows", {si}}}, si}}}, "whole number"},
    };
    // EXPECT rather than ASSERT, so one table wrongly accepted does not hide the results of the
    // rest.
    for (const Bad& b : bad) {
        EXPECT_FALSE(tessan::server::textOfTable(b.table, &text, &error)) << b.table.dump();
        EXPECT_NE(error.find(b.says), std::string::npos) << error;
    }
}

}  // namespace
