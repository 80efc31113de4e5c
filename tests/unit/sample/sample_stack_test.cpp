// The stack string, and stacks flattened into media through the whole reader.
#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "sample/compile/resolved_stack.h"
#include "sample/language/description_reader.h"
#include "sample/language/stack_string.h"

namespace {

using tessan::sample::Description;
using tessan::sample::Medium;
using tessan::sample::ProbeSettings;
using tessan::sample::ResolvedStack;

// One accepted description and what it must flatten to. The text in `yaml` goes through the whole
// reader, and `media` is compared as one exact string, so a missing copy, an extra copy or a
// changed order all fail the case.
struct StackCase {
    const char* label;
    const char* yaml;
    // The written-out media, item names joined by spaces.
    const char* media;
};

// Repeats multiply outwards: in NestedGroups each of the 2 outer copies gives Ni and then 3 Ti, so
// the list has 1 + 2 * 4 + 1 = 10 names. A suffix such as `_2` marks a second layer of the same
// name, while copies of one group keep the same name: in LikeBut the three copies from B are all
// Fe_2. ProfileSlices cuts a thickness of 3 at a resolution of 1 into three numbered slices.
const StackCase kStacks[] = {
    {"ConformanceHint", "stack: c | 2 ( a | c 15 ) | b | b2 | d 14 | Si\n"
                        "materials: {a: {sld: 1}, b: {sld: 2}, b2: {sld: 3}, c: {sld: 4}, d: {sld: 5}}",
     "c a c_2 a c_2 b b2 d Si"},
    {"NestedGroups", "stack: air | 2 ( Ni 5 | 3 ( Ti 1 ) ) | Si",
     "air Ni Ti Ti Ti Ni Ti Ti Ti Si"},
    {"SubStackByName", "stack: air | ML | Si\n"
                       "sub_stacks: {ML: {repetitions: 2, stack: Fe 3 | Au 1}}",
     "air Fe Au Fe Au Si"},
    {"SubStackSequence", "stack: air | ML | Si\n"
                         "layers: {top: {material: Fe, thickness: 2}}\n"
                         "sub_stacks: {ML: {repetitions: 2, sequence: [top, {material: Au, thickness: 1}]}}",
     "air top ML_layer2 top ML_layer2 Si"},
    {"LikeBut", "stack: air | A | B | Si\n"
                "sub_stacks: {A: {repetitions: 2, stack: Fe 3}, B: {like: A, but: {repetitions: 3}}}",
     "air Fe Fe Fe_2 Fe_2 Fe_2 Si"},
    {"ProfileSlices", "stack: air | P | Si\n"
                      "sub_stacks: {P: {sub_stack_class: FunctionTwoElements, material1: Si,\n"
                      "  material2: Ni, function: x, thickness: 3, slice_resolution: 1}}",
     "air P[1] P[2] P[3] Si"},
    {"NameWithSpaces", "stack: my film 4 | Si\nmaterials: {my film: {sld: 1}}", "my film Si"},
};

// Joins the item names with single spaces and none at either end, the form in which
// `StackCase::media` is written. An empty list gives an empty string.
std::string names(const std::vector<Medium>& media) {
    std::string text;
    for (const Medium& m : media) text += (text.empty() ? "" : " ") + m.item;
    return text;
}

// Runs the two steps behind every case here, reading and then resolving, and stops at the first
// that fails with that step's message in `error`. If reading fails, `stack` is not touched.
bool resolve(const std::string& yaml, ResolvedStack* stack, std::string* error,
             ProbeSettings settings = {}) {
    Description d;
    // The file name given here is the one that expected messages such as "s.yaml:2:" start with,
    // so changing it breaks those refusals.
    if (!tessan::sample::readDescription(yaml, "s.yaml", &d, error)) return false;
    return tessan::sample::resolveStack(d, settings, stack, error);
}

// The case as test lists and failures show it: its label, not its bytes.
void PrintTo(const StackCase& c, std::ostream* out) { *out << c.label; }

// Holds no state of its own; the separate type ties the test below to the accepted cases in
// `kStacks`.
class Flattened : public ::testing::TestWithParam<StackCase> {};

TEST_P(Flattened, GivesTheMediaInStackOrder) {
    ResolvedStack stack;
    std::string error;
    // An assertion rather than an expectation, so that the media are not listed from a stack that
    // was never resolved.
    ASSERT_TRUE(resolve(GetParam().yaml, &stack, &error)) << error;
    EXPECT_EQ(names(stack.writtenOut()), GetParam().media);
}

// The label becomes part of the test's name, and GoogleTest accepts only letters, digits and
// underscores there and no duplicates. A new case needs a label that keeps to this.
INSTANTIATE_TEST_SUITE_P(SampleStack, Flattened, ::testing::ValuesIn(kStacks),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(SampleStack, CopiesOfAGroupShareOneParameterPerLayer) {
    ResolvedStack stack;
    std::string error;
    ASSERT_TRUE(resolve("stack: air | 3 ( Fe 7 | Si 2 ) | Fe 1 | Si", &stack, &error)) << error;
    // Fe inside the group is one parameter for three copies; the Fe after it is Fe_2.
    EXPECT_GE(stack.indexOf("Fe.thickness"), 0);
    EXPECT_GE(stack.indexOf("Fe_2.thickness"), 0);
    // A negative index means that there is no such parameter. Numbering the copies of the group
    // one by one would have made a Fe_3.
    EXPECT_LT(stack.indexOf("Fe_3.thickness"), 0);
    // The start values stand in parameter order, so the index found for a name also finds its
    // value. The 7 and 1 of the stack string come back as 70 and 10, because lengths are held in
    // ångströms.
    const std::vector<double> v = stack.startValues();
    EXPECT_DOUBLE_EQ(v[stack.indexOf("Fe.thickness")], 70.0);  // nm by default
    EXPECT_DOUBLE_EQ(v[stack.indexOf("Fe_2.thickness")], 10.0);
}

// One description that must be rejected. Matching only part of the message leaves the rest of its
// wording free to change.
struct Refusal {
    const char* label;
    const char* yaml;
    const char* words;  // part of the message
};

// Where the expected words hold "s.yaml:2:", the faulty value stands after the first line break,
// so the line number is tested along with the reason. The two gain cases have opposite signs for
// the same kind of medium: `isld` may not be negative, the imaginary part of `sld` may not be
// positive. TooManyMedia asks for 1000 * 1000 = 1000000 layers, ten times the limit of 100000.
const Refusal kRefusals[] = {
    {"NegativeCount", "stack: air | -2 ( Fe 1 ) | Si", "does not reverse"},
    {"FractionalCount", "stack: air | 2.5 ( Fe 1 ) | Si", "a group's count must be a whole number"},
    {"ZeroCount", "stack: air | 0 ( Fe 1 ) | Si", "a group's count must be a whole number from 1"},
    {"Unbalanced", "stack: air | 2 ( Fe 1 | Si", "without its ')'"},
    {"EmptyItem", "stack: air || Si", "an empty item"},
    {"UnknownName", "stack: air | Xq 3 | Si", "'Xq' is not a defined name, nor a formula"},
    {"NegativeThickness", "stack: air | Fe -3 | Si", "must not be negative"},
    {"NegativeRoughness", "stack: air | F | Si\nlayers: {F: {material: Fe, roughness: -1}}",
     "s.yaml:2: F.roughness must not be negative"},
    // An amplifying medium, in either spelling, so that a written sample reads back.
    {"GainAsIsld", "stack: air | g 3 | Si\nmaterials: {g: {sld: 2, isld: -1}}", "g.isld must not be negative"},
    {"GainAsImaginaryPart", "stack: air | g 3 | Si\nmaterials: {g: {sld: {real: 2, imag: 1}}}",
     "g.sld's imaginary part must not be positive"},
    {"UnknownUnit", "stack: air | F | Si\nlayers: {F: {material: Fe, thickness: {magnitude: 1, unit: furlong}}}",
     "unknown unit 'furlong'"},
    {"NegativeDensity", "stack: air | M 1 | Si\nmaterials: {M: {formula: Fe, mass_density: -7}}",
     "M.mass_density must not be negative"},
    {"StartOutsideVary", "stack: air | F | Si\nlayers: {F: {material: Fe, thickness: {magnitude: 9, vary: [1, 5]}}}",
     "s.yaml:2: F.thickness: the start 9 lies outside its bounds 1:5"},
    // Bounds in the words of fit --vary and fit descriptions, as typed (nm here).
    {"VaryReversed", "stack: air | F | Si\nlayers: {F: {material: Fe, thickness: {magnitude: 3, unit: nm, vary: [5, 1]}}}",
     "s.yaml:2: F.thickness: the lower bound 5 must be below the upper bound 1"},
    {"VaryNotANumber", "stack: air | F | Si\nlayers: {F: {material: Fe, thickness: {magnitude: 3, vary: [.nan, 5]}}}",
     "s.yaml:2: F.thickness: bounds must be finite numbers, not nan:5"},
    {"VaryInfinite", "stack: air | F | Si\nlayers: {F: {material: Fe, thickness: {magnitude: 3, vary: [1, inf]}}}",
     "s.yaml:2: F.thickness: bounds must be finite numbers, not 1:inf"},
    {"BadRepetitions", "stack: air | ML | Si\nsub_stacks: {ML: {repetitions: 1.5, stack: Fe 1}}",
     "ML.repetitions must be a whole number"},
    {"GroupAsBacking", "stack: air | 2 ( Fe 1 )", "must be single media"},
    {"YamlError", "stack: air | Si\nmaterials: {a: [1, 2}\n", "s.yaml:2:"},
    {"TooManyMedia", "stack: air | 1000 ( 1000 ( Fe 1 ) ) | Si", "more than 100000 media"},
    {"SubStackCycle", "stack: air | A | Si\nsub_stacks: {A: {stack: B}, B: {stack: A}}", "refer to each other in a cycle"},
    {"GasWithoutDensity", "stack: air | N2 3 | Si", "s.yaml:1: material N2"},
    {"UnknownElement", "stack: air | Qq2O 3 | Si", "'Qq2O' is not a defined name, nor a formula"},
    {"UnknownTopLevelGroupText", "stack: air | 2 ( Fe 1 ) in D2O | Si", "environments 'in X' are not read"},
    {"XrayWithoutEnergy", "stack: air | Si", "needs the photon energy"},
};

// The case as test lists and failures show it: its label, not its bytes.
void PrintTo(const Refusal& c, std::ostream* out) { *out << c.label; }

// A fixture type apart from `Flattened`, so that accepted and rejected cases form two separately
// named groups of tests.
class Refused : public ::testing::TestWithParam<Refusal> {};

TEST_P(Refused, WithAMessageThatSaysWhy) {
    ResolvedStack stack;
    std::string error;
    ProbeSettings settings;
    // This case is selected by its label because its fault lies in the settings and not in the
    // text: X-rays are chosen and the energy is left at its default. Renaming the label in the
    // table without changing it here would run the case with the default probe.
    if (std::string(GetParam().label) == "XrayWithoutEnergy") settings.probe = tessan::sample::Probe::Xray;
    EXPECT_FALSE(resolve(GetParam().yaml, &stack, &error, settings));
    // The actual message is printed on a mismatch, which shows whether the text was refused for
    // another reason than the intended one.
    EXPECT_NE(error.find(GetParam().words), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(SampleStack, Refused, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.label); });

// Parses a nested stack, writes it out, parses that text and writes it again. The tree is compared
// through its text.
TEST(SampleStack, TextWrittenBackReadsAsTheSameTree) {
    std::vector<tessan::sample::StackItem> items, again;
    std::string error;
    // The parser takes the bare stack string here, without the `stack:` key and without any
    // materials, so names are not looked up.
    ASSERT_TRUE(tessan::sample::parseStackString("air | 3 ( Fe 7 | 2 ( Si 0.5 ) ) | Si", &items, &error));
    ASSERT_TRUE(tessan::sample::parseStackString(tessan::sample::stackText(items), &again, &error)) << error;
    EXPECT_EQ(tessan::sample::stackText(again), tessan::sample::stackText(items));
    // Equal texts alone would also result if both passes lost the same detail, so the second tree
    // is checked directly. Item 1 is the outer group, its item 1 is the inner group, and the first
    // item of that one is Si with thickness 0.5.
    EXPECT_EQ(again[1].repetitions, 3);
    EXPECT_EQ(again[1].items[1].items[0].thickness, 0.5);
}

}  // namespace
