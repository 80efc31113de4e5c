// A sample compiled to one plug-in call: the block against the stack written out, the
// function chosen by the media, and expressions of parameters.
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "tests/unit/support/in_process_plugin.h"
#include "sample/compile/compiled_sample.h"
#include "sample/language/description_reader.h"

namespace {

using tessan::sample::CompiledSample;
using tessan::sample::ProbeSettings;

bool compileText(const std::string& yaml, ProbeSettings settings, CompiledSample* out,
                 std::string* error) {
    tessan::sample::Description d;
    tessan::sample::ResolvedStack stack;
    return tessan::sample::readDescription(yaml, "s.yaml", &d, error) &&
           tessan::sample::resolveStack(d, settings, &stack, error) &&
           out->compile(std::move(stack), error);
}

struct BlockCase {
    const char* label;
    const char* yaml;
    bool absorption;
};

// Roughnesses differ everywhere, so that every interface's roughness is tested: the entry
// into the block, between copies, and the exit (to a layer, and to the backing).
const BlockCase kBlocks[] = {
    {"BlockBetweenLayers",
     "stack: air | SiO2 2 | 10 ( Fe 7 | Si 3 ) | Au 4 | Si\n"
     "layers: {Fe: {material: Fe, thickness: 7, roughness: 0.4}, Au: {material: Au, thickness: 4, roughness: 0.9}}\n"
     "globals: {roughness: 0.25}",
     false},
    {"BlockOnTheBacking",
     "stack: air | Ni 3 | 4 ( Ti 5 | Ni 2 | Ti 1 ) | Si\n"
     "layers: {Ti: {material: Ti, roughness: 0.7}}\n"
     "globals: {roughness: 0.35}",
     true},
    {"BlockUnderTheFronting", "stack: D2O | 6 ( Ni 5 | Ti 5 ) | Si\nglobals: {roughness: 0.5}", true},
};

// The case as test lists and failures show it: its label, not its bytes.
void PrintTo(const BlockCase& c, std::ostream* out) { *out << c.label; }

class BlockCall : public InProcessPlugin, public ::testing::WithParamInterface<BlockCase> {
protected:
    std::vector<double> curve(const CompiledSample& s, const std::vector<double>& q) {
        for (const char* name : {"Vmullayers", "Vappendlayer", "Vmulrep"}) host.removeGlobal(name);
        for (const auto& [name, value] : s.globals()) host.setGlobal(name, value);
        TessanWaveHandle y = host.makeWave(std::vector<double>(q.size(), 0.0));
        EXPECT_EQ(callAll(s.function(), wave(s.coefficients()), y, wave(q)).code, 0);
        return host.waveValues(y);
    }
};

TEST_P(BlockCall, AgreesWithTheStackWrittenOut) {
    ProbeSettings block, writtenOut;
    block.absorption = writtenOut.absorption = GetParam().absorption;
    writtenOut.useBlock = false;
    CompiledSample a, b;
    std::string error;
    ASSERT_TRUE(compileText(GetParam().yaml, block, &a, &error)) << error;
    ASSERT_TRUE(compileText(GetParam().yaml, writtenOut, &b, &error)) << error;
    ASSERT_FALSE(a.globals().empty());
    ASSERT_TRUE(b.globals().empty());
    EXPECT_EQ(a.function(), b.function());
    EXPECT_EQ(a.function(), GetParam().absorption ? "Tessan_imagAll" : "TessanAll");
    std::vector<double> q;
    for (int i = 0; i < 200; ++i) q.push_back(0.005 + 0.0015 * i);
    const std::vector<double> ra = curve(a, q), rb = curve(b, q);
    for (size_t i = 0; i < q.size(); ++i)
        EXPECT_NEAR(ra[i], rb[i], 1e-12 * std::fabs(rb[i])) << "Q = " << q[i];
}

INSTANTIATE_TEST_SUITE_P(SampleCompile, BlockCall, ::testing::ValuesIn(kBlocks),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(SampleCompile, FunctionFollowsTheMedia) {
    const std::string film = "stack: air | Fe 7 | Si\n";
    const std::string magnetic = "stack: air | Fe 7 | Si\nmaterials: {Fe: {formula: Fe, mass_density: 7.87, magnetic_moment: 2.2}}";
    ProbeSettings neutron, real, xray;
    real.absorption = false;
    xray.probe = tessan::sample::Probe::Xray;
    xray.energyKeV = 8.048;
    struct Row {
        std::string yaml;
        ProbeSettings settings;
        const char* function;
    } rows[] = {{film, neutron, "Tessan_imagAll"},
                {film, real, "TessanAll"},
                {film + "absorption: false", neutron, "TessanAll"},
                {film, xray, "Tessan_imagAll"},
                {magnetic, neutron, "Tessan_bmagAll"}};
    for (const Row& row : rows) {
        CompiledSample s;
        std::string error;
        ASSERT_TRUE(compileText(row.yaml, row.settings, &s, &error)) << error;
        EXPECT_EQ(s.function(), row.function) << row.yaml;
    }
}

TEST(SampleCompile, ExpressionsFollowTheirParametersAtEveryCall) {
    const char* yaml =
        "stack: air | Fe 7 | Cap | Si\n"
        "layers: {Cap: {material: Si, thickness: \"2 * Fe.thickness\", roughness: \"Fe.roughness + 1\"}}\n"
        "materials: {Fe: {formula: Fe, mass_density: {magnitude: 7.87, vary: [7, 8]}}}";
    CompiledSample s;
    std::string error;
    ASSERT_TRUE(compileText(yaml, ProbeSettings{}, &s, &error)) << error;
    const auto& p = s.parameters();
    auto index = [&](const std::string& name) { return static_cast<size_t>(s.stack().indexOf(name)); };
    EXPECT_TRUE(p[index("Cap.thickness")].derived);
    EXPECT_DOUBLE_EQ(p[index("Cap.thickness")].value, 140.0);
    EXPECT_TRUE(p[index("Fe.mass_density")].varied);
    std::vector<double> values;
    for (const auto& parameter : p) values.push_back(parameter.value);
    values[index("Fe.thickness")] = 50.0;
    values[index("Fe.roughness")] = 4.0;
    std::vector<double> wave(s.coefficients().size());
    s.compute(values.data(), wave.data());
    // Layer 2 (the cap) of the absorbing layout: thickness at 4*2+4, roughness at 4*2+7.
    EXPECT_DOUBLE_EQ(wave[12], 100.0);
    EXPECT_DOUBLE_EQ(wave[15], 5.0);
}

TEST(SampleCompile, ExpressionRefusals) {
    struct Row {
        const char* label;
        const char* layers;
        const char* words;
    } rows[] = {
        {"unknown name", "{A: {material: Fe, thickness: \"2 * Fe.thicknes\"}}", "unknown name 'Fe.thicknes'"},
        {"cycle", "{A: {material: Fe, thickness: \"B.thickness\"}, B: {material: Si, thickness: \"A.thickness + 1\"}}",
         "A.thickness -> B.thickness -> A.thickness"},
        {"syntax", "{A: {material: Fe, thickness: \"2 * (\"}}", "A.thickness"},
        {"varied expression", "{A: {material: Fe, thickness: {magnitude: \"1 + 1\", vary: [1, 3]}}}", "cannot vary"},
    };
    for (const Row& row : rows) {
        CompiledSample s;
        std::string error;
        const std::string yaml = std::string("stack: air | A | B 1 | Si\nlayers: ") + row.layers;
        EXPECT_FALSE(compileText(yaml, ProbeSettings{}, &s, &error)) << row.label;
        EXPECT_NE(error.find(row.words), std::string::npos) << row.label << ": " << error;
    }
}

}  // namespace

namespace {

// Every kind of value, written back with new values and read again: the wave of the new
// values, to the bit, whether a value has a place in the file or goes to its table.
TEST(SampleCompile, WrittenSampleReadsBackToTheSameWave) {
    const char* yaml =
        "stack: air | cap | 3 ( Fe 7 | mix 2 ) | P | ML | Fe 1 | Si\n"
        "layers:\n"
        "  cap: {material: {formula: Al2O3, mass_density: 3.9}, thickness: {magnitude: 15, unit: angstrom}}\n"
        "materials:\n"
        "  soft: {sld: {real: 1.5e-6, imag: -1e-9}}\n"
        "  Fe: {formula: Fe, mass_density: {magnitude: 7.87, vary: [7, 8.1]}}\n"
        "composits:\n"
        "  mix: {composition: {Fe: 0.25, soft: \"1 - mix.Fe\"}}\n"
        "sub_stacks:\n"
        "  P: {sub_stack_class: FunctionTwoElements, material1: Si, material2: soft, function: \"x^2\",\n"
        "      thickness: 4, roughness: 0.2, slice_resolution: 1}\n"
        "  ML: {repetitions: 2, sequence: [{material: Ni, thickness: 0.5}, {material: Ti, thickness: 0.7}]}\n"
        "globals: {roughness: 0.45}\n"
        "other_program: {kept: [1, 2]}\n";
    CompiledSample s;
    std::string error;
    ASSERT_TRUE(compileText(yaml, ProbeSettings{}, &s, &error)) << error;
    std::vector<CompiledSample::Fitted> fitted;
    std::vector<double> values;
    for (const auto& p : s.parameters()) {
        // A new value for every parameter, as a fit gives them: not round in any unit.
        const double v = p.derived ? p.value : p.value * 1.0123456789 + 1e-3;
        fitted.push_back({v, p.varied, p.lower, p.upper, 0.01});
        values.push_back(v);
    }
    std::vector<double> expected(s.coefficients().size());
    s.compute(values.data(), expected.data());
    const std::string written = s.write(fitted, {{"dQ", 0.0025}});
    CompiledSample again;
    ASSERT_TRUE(compileText(written, ProbeSettings{}, &again, &error)) << error << "\n" << written;
    ASSERT_EQ(again.coefficients().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(again.coefficients()[i], expected[i]) << "entry " << i << "\n" << written;
    EXPECT_EQ(again.hostValue("dQ"), 0.0025);
    EXPECT_NE(written.find("length_unit: angstrom"), std::string::npos);
    EXPECT_NE(written.find("\"1 - mix.Fe\""), std::string::npos) << written;
    EXPECT_NE(written.find("other_program: {kept: [1, 2]}"), std::string::npos) << written;
    // Numbers in their shortest exact form, entries in the order the file wrote them.
    EXPECT_NE(written.find("vary: [7, 8.1]"), std::string::npos) << written;
    EXPECT_LT(written.find("  soft:"), written.find("  Fe:")) << written;
    EXPECT_LT(written.find("  P:"), written.find("  ML:")) << written;
}

}  // namespace

namespace {

// A fit evaluates from many threads at once: every thread gets the wave of its own
// values, expressions included (each evaluation takes a parser set of its own).
TEST(SampleCompile, ConcurrentEvaluationsGiveEachItsOwnValues) {
    const char* yaml =
        "stack: air | Fe 5 | b | Si\n"
        "layers: {b: {material: Ni, thickness: \"2 * Fe.thickness + 1\", roughness: \"Fe.roughness / 2\"}}";
    CompiledSample s;
    std::string error;
    ASSERT_TRUE(compileText(yaml, ProbeSettings{}, &s, &error)) << error;
    const size_t thickness = static_cast<size_t>(s.stack().indexOf("Fe.thickness"));
    const size_t roughness = static_cast<size_t>(s.stack().indexOf("Fe.roughness"));
    std::vector<double> start;
    for (const auto& p : s.parameters()) start.push_back(p.value);
    constexpr int kThreads = 8, kCalls = 500;
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::vector<double> values = start, wave(s.coefficients().size());
            for (int i = 0; i < kCalls; ++i) {
                values[thickness] = 10.0 * t + i;
                values[roughness] = 1.0 + t;
                s.compute(values.data(), wave.data());
                // Layer 2 of the absorbing layout: thickness at 12, roughness at 15.
                if (wave[12] != 2 * values[thickness] + 1 || wave[15] != values[roughness] / 2) ++wrong[t];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

// A name is a composit, a material, a layer or a sub-stack, in that order, then a formula,
// then vacuum, air or water.
TEST(SampleCompile, NamesResolveInTheLanguagesOrder) {
    struct Row {
        const char* label;
        const char* yaml;
        double sld;  // of the medium after the fronting, 1e-6 Å⁻²
    } rows[] = {
        {"composit over material", "stack: air | X 1 | Si\ncomposits: {X: {composition: {m: 0.5}}}\n"
                                   "materials: {X: {sld: 1e-6}, m: {sld: 4e-6}}", 2.0},
        {"material over layer", "stack: air | X 1 | Si\nmaterials: {X: {sld: 1e-6}}\nlayers: {X: {material: {sld: 3e-6}}}", 1.0},
        {"layer over sub-stack", "stack: air | X 1 | Si\nlayers: {X: {material: {sld: 3e-6}}}\n"
                                 "sub_stacks: {X: {stack: \"a 1\"}}\nmaterials: {a: {sld: 5e-6}}", 3.0},
        {"vacuum", "stack: air | vacuum 1 | Si", 0.0},
    };
    for (const Row& row : rows) {
        CompiledSample s;
        std::string error;
        ASSERT_TRUE(compileText(row.yaml, ProbeSettings{}, &s, &error)) << row.label << ": " << error;
        std::vector<double> start;
        for (const auto& p : s.parameters()) start.push_back(p.value);
        EXPECT_DOUBLE_EQ(tessan::sample::evaluateForm(s.stack().media[1].sld, start.data()), row.sld)
            << row.label;
    }
}

}  // namespace

namespace {

// Silicon at 2.33 g/cm³ as a backing, in the entries of the absorbing layout: the SLD in
// 1e-6 Å⁻², the absorption in Å⁻² (published values of the tables the materials use).
TEST(SampleCompile, SiliconBackingInTheLayoutsUnits) {
    struct Row {
        const char* label;
        ProbeSettings settings;
        double sld, isld;
    } rows[] = {
        {"neutrons", ProbeSettings{}, 2.0737, 2.376e-11},
        {"Cu K-alpha", {tessan::sample::Probe::Xray, true, 8.048}, 20.070, 4.574e-7},
        {"Mo K-alpha", {tessan::sample::Probe::Xray, true, 17.48}, 19.825, 0.0990e-6},
    };
    for (const Row& row : rows) {
        CompiledSample s;
        std::string error;
        ASSERT_TRUE(compileText("stack: vacuum | Si", row.settings, &s, &error)) << error;
        ASSERT_EQ(s.function(), "Tessan_imagAll");
        EXPECT_NEAR(s.coefficients()[4], row.sld, 2e-4 * row.sld) << row.label;   // sldBacking
        EXPECT_NEAR(s.coefficients()[5], row.isld, 2e-3 * row.isld) << row.label;  // isldBacking
    }
}

}  // namespace
