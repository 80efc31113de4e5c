// tessan-host fit with a fit description and with posterior sampling, on the examples
// of docs/examples.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/host/run_program.h"
#include "tests/host/scratch_directory.h"

namespace {

const std::string kExamples = TESSAN_SOURCE_DIR "/docs/examples/";

ProgramRun fit(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"fit"};
    all.insert(all.end(), args.begin(), args.end());
    return runProgram(TESSAN_HOST_PROGRAM, all);
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(CliProblemFit, ContrastPairSharesItsFilmAndReportsEachDataset) {
    ScratchDirectory out;
    const ProgramRun run = fit({"--problem", kExamples + "contrast.yaml", "--report", out.path() + "/fit.json",
                                "--save-model", out.path() + "/fitted.txt", "-o", out.path() + "/table.txt"});
    ASSERT_EQ(0, run.exitCode) << run.err;
    const std::string json = out.read("fit.json");
    for (const char* key : {"\"d2o.sldBacking\"", "\"h2o.background\"", "\"thickness2\"", "\"datasets\"",
                            "\"label\": \"h2o\"", "\"chi2_per_point\""})
        EXPECT_TRUE(has(json, key)) << key;
    EXPECT_FALSE(has(json, "h2o.thickness2"));
    EXPECT_FALSE(has(json, "\"median\""));
    // One model file and one table per measurement, named by its label.
    EXPECT_TRUE(has(out.read("fitted.d2o.txt"), "6.3"));
    EXPECT_TRUE(has(out.read("fitted.h2o.txt"), "-0.5"));
    EXPECT_TRUE(has(out.read("table.h2o.txt"), "residual"));
    EXPECT_TRUE(has(run.out, "dataset"));
}

// Platinum islands covering 65 % of the area, the rest bare oxidised silicon: the area
// fraction is fitted, each structure keeps its own film and writes its own model.
TEST(CliProblemFit, MixedAreaFitsTheAreaFractionOfItsStructures) {
    ScratchDirectory out;
    const ProgramRun run = fit({"--problem", kExamples + "patchy.yaml", "--report", out.path() + "/fit.json",
                                "--save-model", out.path() + "/fitted.txt", "-o", out.path() + "/table.txt"});
    ASSERT_EQ(0, run.exitCode) << run.err;
    const nlohmann::json json = nlohmann::json::parse(out.read("fit.json"));
    const nlohmann::json& fraction = json["parameters"]["islands.fraction"];
    EXPECT_NEAR(0.65, fraction["value"].get<double>(), 3 * fraction["sigma"].get<double>());
    EXPECT_TRUE(json["parameters"].contains("bare.sld1") && json["parameters"].contains("islands.sld1"));
    EXPECT_FALSE(json["parameters"].contains("bare.fraction"));  // the last takes the rest
    EXPECT_EQ(json["points"], 220);
    EXPECT_TRUE(has(out.read("fitted.islands.txt"), "6.29"));
    EXPECT_TRUE(has(out.read("fitted.bare.txt"), "3.47"));
    EXPECT_TRUE(has(out.read("table.txt"), "residual"));
}

TEST(CliProblemFit, McmcWritesPosteriorChainBandAndCorner) {
    ScratchDirectory out;
    const ProgramRun run =
        fit({"--problem", kExamples + "polarised.yaml", "--method", "mcmc", "--steps", "150", "--walkers", "12",
             "--seed", "3", "--report", out.path() + "/fit.json", "--chain", out.path() + "/chain.csv",
             "--profile-band", out.path() + "/band.csv", "--corner", out.path() + "/corner.svg", "--plot",
             out.path() + "/fit.svg"});
    ASSERT_EQ(0, run.exitCode) << run.err;
    const std::string json = out.read("fit.json");
    for (const char* key : {"\"method\": \"mcmc\"", "\"median\"", "\"interval68\"", "\"interval95\"",
                            "\"autocorrelation_time\"", "\"sampler\"", "\"fe.down\""})
        EXPECT_TRUE(has(json, key)) << key;
    // A chain this short cannot measure its autocorrelation time, and says so.
    EXPECT_TRUE(has(json, "too short"));
    EXPECT_TRUE(has(run.out, "warning: the chain is too short"));
    const std::string chain = out.read("chain.csv");
    EXPECT_EQ(0u, chain.find("step,walker,log_probability,background,thickness1,sld1,msld1,roughness1\n"));
    EXPECT_EQ(1 + 12 * (150 - 37), std::count(chain.begin(), chain.end(), '\n'));  // burn-in 150 / 4
    EXPECT_EQ(0u, out.read("band.csv").find("z,median,lower95,upper95\n"));
    EXPECT_TRUE(has(out.read("corner.svg"), "<svg"));
}

TEST(CliProblemFit, RefusesBadDescriptionsAndMixedOptions) {
    ScratchDirectory files;
    const std::string model = kExamples + "polymer.txt", data = kExamples + "d2o.dat";
    files.write("unknown.yaml", "model: " + model + "\nmeasurements:\n  - label: a\n    data: " + data +
                                    "\nparameters:\n  thickness9: [1, 2]\n");
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--problem", files.path() + "/unknown.yaml"}, "unknown.yaml:6: unknown parameter 'thickness9'"},
        {{"--problem", files.path() + "/missing.yaml"}, "cannot read"},
        {{"--problem", kExamples + "contrast.yaml", "--model", model}, "give them in the file"},
        {{"--model", model, "--data", data, "--vary", "thickness2=50:200", "--walkers", "8"},
         "belong to --method mcmc"},
        {{"--model", model, "--data", data, "--vary", "thickness2=50:200", "--method", "mcmc", "--walkers", "1"},
         "--walkers needs an even number"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = fit(c.args);
        EXPECT_EQ(2, run.exitCode) << c.message;
        EXPECT_TRUE(has(run.err, c.message)) << run.err;
    }
}

}  // namespace
