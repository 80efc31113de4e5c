// tessan-host fit with a fit description and with posterior sampling, on the examples
// of docs/examples.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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
                            "\"label\": \"h2o\"", "\"chi2_per_point\"", "\"source\": \"data column\"",
                            "\"column\": \"" TESSAN_SOURCE_DIR "/docs/examples/h2o.dat\"", "\"of\": 130"})
        EXPECT_TRUE(has(json, key)) << key;
    EXPECT_FALSE(has(json, "h2o.thickness2"));
    EXPECT_FALSE(has(json, "\"median\""));
    // One model file and one table per measurement, named by its label.
    EXPECT_TRUE(has(out.read("fitted.d2o.txt"), "6.3"));
    EXPECT_TRUE(has(out.read("fitted.h2o.txt"), "-0.5"));
    EXPECT_TRUE(has(out.read("table.h2o.txt"), "residual"));
    EXPECT_TRUE(has(run.out, "h2o                 130       "));
    EXPECT_TRUE(has(run.out, "the dQ column of " + kExamples + "h2o.dat, read as FWHM; all 130 points\n"));
    EXPECT_TRUE(has(out.read("fitted.h2o.txt"), "# smearing: the dQ column of " + kExamples + "h2o.dat"));
}

// A saved model's window applies to a description's measurement that gives none.
TEST(CliProblemFit, TheModelsQWindowHoldsUnlessTheMeasurementGivesOne) {
    ScratchDirectory files;
    files.write("windowed.txt", "2 1 2.07 6.36 5e-7 5\n15 3.47 0 3\n120 1.41 10 4\n# host qMax = 0.1\n");
    const struct {
        const char* entry;
        const char* window;
    } cases[] = {
        {"", "Q window      Q <= 0.1 \u00c5\u207b\u00b9: 95 of 130 points\n"},
        {"    q-max: 0.2\n", "Q window      Q <= 0.2 \u00c5\u207b\u00b9: 121 of 130 points\n"},
    };
    for (const auto& c : cases) {
        files.write("fit.yaml", "model: windowed.txt\nmeasurements:\n  - data: " + kExamples + "d2o.dat\n" +
                                    c.entry + "parameters:\n  thickness2: [90, 160]\n");
        const ProgramRun run = fit({"--problem", files.path() + "/fit.yaml"});
        EXPECT_EQ(0, run.exitCode) << run.err;
        EXPECT_TRUE(has(run.out, c.window)) << run.out;
    }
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
    // The nuclear and the magnetic SLD's band.
    EXPECT_EQ(0u, out.read("band.csv").find(
                      "z,median,lower95,upper95,magnetic.median,magnetic.lower95,magnetic.upper95\n"));
    EXPECT_TRUE(has(out.read("corner.svg"), "<svg"));
}

TEST(CliProblemFit, RefusesBadDescriptionsAndMixedOptions) {
    ScratchDirectory files;
    const std::string model = kExamples + "polymer.txt", data = kExamples + "d2o.dat";
    files.write("unknown.yaml", "model: " + model + "\nmeasurements:\n  - label: a\n    data: " + data +
                                    "\nparameters:\n  thickness9: [1, 2]\n");
    files.write("evil.yaml", "model: " + model + "\nmeasurements:\n  - label: x/evil\n    data: " + data +
                                 "\n  - label: b\n    data: " + data + "\nparameters:\n  thickness2: [50, 200]\n");
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--problem", files.path() + "/unknown.yaml"}, "unknown.yaml:6: unknown parameter 'thickness9'"},
        {{"--problem", files.path() + "/missing.yaml"}, "cannot read"},
        {{"--problem", files.path() + "/evil.yaml", "--save-model", files.path() + "/fit.txt"},
         "evil.yaml:3: a label becomes part of file names"},
        {{"--problem", kExamples + "contrast.yaml", "--save-model", files.path() + "/no/fitted.txt"},
         "--save-model " + files.path() + "/no/fitted.d2o.txt: the folder '" + files.path() + "/no' does not exist"},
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
