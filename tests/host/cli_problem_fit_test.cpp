// tessan-host fit with a fit description and with posterior sampling, on the examples
// of docs/examples.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/host/run_program.h"
#include "tests/host/scratch_directory.h"

namespace {

// The folder ends in a slash, so file names are appended to it directly. Several expected messages
// contain these paths, so they have to match what the program prints character for character.
const std::string kExamples = TESSAN_SOURCE_DIR "/docs/examples/";

// Puts the subcommand in front and returns once the program has ended, without checking its exit
// code; each caller does that. A test that must signal a running fit cannot use it and spawns its
// own child.
ProgramRun fit(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"fit"};
    all.insert(all.end(), args.begin(), args.end());
    return runProgram(TESSAN_HOST_PROGRAM, all);
}

// A plain substring search: spaces and number formats in the part count, while whatever surrounds
// it is free.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(CliProblemFit, ContrastPairSharesItsFilmAndReportsEachDataset) {
    ScratchDirectory out;
    // Both output names are templates here: the label goes in before the extension, so fitted.txt
    // becomes fitted.d2o.txt and fitted.h2o.txt.
    const ProgramRun run = fit({"--problem", kExamples + "contrast.yaml", "--report", out.path() + "/fit.json",
                                "--save-model", out.path() + "/fitted.txt", "-o", out.path() + "/table.txt"});
    ASSERT_EQ(0, run.exitCode) << run.err;
    const std::string json = out.read("fit.json");
    for (const char* key : {"\"d2o.sldBacking\"", "\"h2o.background\"", "\"thickness2\"", "\"datasets\"",
                            "\"label\": \"h2o\"", "\"chi2_per_point\"", "\"source\": \"data column\"",
                            "\"column\": \"" TESSAN_SOURCE_DIR "/docs/examples/h2o.dat\"", "\"of\": 130"})
        EXPECT_TRUE(has(json, key)) << key;
    // A parameter of one measurement carries its label as a prefix; the shared film thickness is
    // reported once, as plain thickness2, so a prefixed one would mean that the film had been
    // split.
    EXPECT_FALSE(has(json, "h2o.thickness2"));
    // Medians belong to posterior sampling; the mcmc test below requires the same key.
    EXPECT_FALSE(has(json, "\"median\""));
    // One model file and one table per measurement, named by its label.
    EXPECT_TRUE(has(out.read("fitted.d2o.txt"), "6.3"));
    // Only the leading digits are matched, which leaves the rest of the fitted value free to move
    // a little.
    EXPECT_TRUE(has(out.read("fitted.h2o.txt"), "-0.5"));
    EXPECT_TRUE(has(out.read("table.h2o.txt"), "residual"));
    EXPECT_TRUE(has(run.out, "h2o                 130       "));
    // The closing newline is part of the match: nothing, such as a Q window, may follow the point
    // count.
    EXPECT_TRUE(has(run.out, "the dQ column of " + kExamples + "h2o.dat, read as FWHM; all 130 points\n"));
    EXPECT_TRUE(has(out.read("fitted.h2o.txt"), "# smearing: the dQ column of " + kExamples + "h2o.dat"));
}

// A saved model's window applies to a description's measurement that gives none.
TEST(CliProblemFit, TheModelsQWindowHoldsUnlessTheMeasurementGivesOne) {
    ScratchDirectory files;
    files.write("windowed.txt", "2 1 2.07 6.36 5e-7 5\n15 3.47 0 3\n120 1.41 10 4\n# host qMax = 0.1\n");
    // The second window is wider than the model's. If the two were intersected, 95 points would
    // remain; 121 shows that the measurement's own limit replaces the saved one.
    const struct {
        const char* entry;
        const char* window;
    } cases[] = {
        {"", "Q window      Q <= 0.1 \u00c5\u207b\u00b9: 95 of 130 points\n"},
        {"    q-max: 0.2\n", "Q window      Q <= 0.2 \u00c5\u207b\u00b9: 121 of 130 points\n"},
    };
    for (const auto& c : cases) {
        // The entry is spliced into the measurement's list item, so its four spaces must line up
        // with the data key. The empty entry leaves the measurement without a window. Each pass
        // overwrites the same description.
        files.write("fit.yaml", "model: windowed.txt\nmeasurements:\n  - data: " + kExamples + "d2o.dat\n" +
                                    c.entry + "parameters:\n  thickness2: [90, 160]\n");
        const ProgramRun run = fit({"--problem", files.path() + "/fit.yaml"});
        EXPECT_EQ(0, run.exitCode) << run.err;
        EXPECT_TRUE(has(run.out, c.window)) << run.out;
    }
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
    // The tolerance comes from the fit's own uncertainty: a sigma of 0.01 would accept 0.62 to
    // 0.68.
    EXPECT_NEAR(0.65, fraction["value"].get<double>(), 3 * fraction["sigma"].get<double>());
    EXPECT_TRUE(json["parameters"].contains("bare.sld1") && json["parameters"].contains("islands.sld1"));
    EXPECT_FALSE(json["parameters"].contains("bare.fraction"));  // the last takes the rest
    EXPECT_EQ(json["points"], 220);
    EXPECT_TRUE(has(out.read("fitted.islands.txt"), "6.29"));
    EXPECT_TRUE(has(out.read("fitted.bare.txt"), "3.47"));
    // One measurement gives one table under the name as given, although the models are split by
    // structure.
    EXPECT_TRUE(has(out.read("table.txt"), "residual"));
}

// Twelve walkers satisfy the sampler's rule for the five parameters in the chain's header: an even
// number, at least 2 x 5 = 10. The seed is fixed, and the run is kept short on purpose, since the
// warning about the chain's length is checked too.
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
    // Position 0 means that the file starts with this header, so the order of the columns is fixed
    // as well.
    EXPECT_EQ(0u, chain.find("step,walker,log_probability,background,thickness1,sld1,msld1,roughness1\n"));
    // The division rounds down to 37 steps, leaving 113. With one row per walker and step that is
    // 12 x 113 = 1356 rows, plus the header: 1357 lines.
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
    // Each message is matched as a part of standard error. The chain's size follows from its
    // numbers: 1000000000 steps less 1000 dropped leave 999999000, and times 64 walkers at 16
    // bytes each that is about 1.02e12 bytes, or 954 GiB. The missing folder is reported with the
    // labelled name fitted.d2o.txt, not the name given on the command line.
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
        {{"--model", model, "--data", data, "--vary", "thickness2=50:200", "--method", "mcmc", "--walkers", "3"},
         "tessan-host fit: --method mcmc: walkers must be even and at least twice the 1 varied parameters (2), not 3"},
        {{"--model", model, "--data", data, "--vary", "thickness2=50:200", "--method", "mcmc", "--steps",
          "1000000000", "--walkers", "64"},
         "tessan-host fit: --method mcmc: the kept chain (999999000 steps of 64 walkers) would take 954 GiB, "
         "above the limit of 2 GiB; raise thin or lower steps\n"},
        {{"--problem", kExamples + "contrast.yaml", "--method", "de", "--max-evaluations", "50"},
         "tessan-host fit: --method de: the evaluation limit must allow at least one population\n"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = fit(c.args);
        // Refused input exits with 2, unlike an interrupted run, which exits with 3.
        EXPECT_EQ(2, run.exitCode) << c.message;
        EXPECT_TRUE(has(run.err, c.message)) << run.err;
    }
}

// Ctrl-C within the burn-in: the sampler stops at once, the report says that no samples
// were kept, and neither an empty corner plot nor a band of no draws is written.
TEST(CliProblemFit, McmcInterruptedWithinTheBurnInKeepsNoSamplesAndSaysSo) {
    ScratchDirectory out;
    const std::string corner = out.path() + "/corner.svg", band = out.path() + "/band.csv";
    // The program's path comes first because this list becomes the child's whole argv. A burn-in
    // of 900000 steps leaves ample time for the signal to arrive before any sample is kept.
    std::vector<std::string> args = {TESSAN_HOST_PROGRAM, "fit", "--model", kExamples + "polymer.txt", "--data",
                                     kExamples + "d2o.dat", "--vary", "thickness2=90:160", "--method", "mcmc",
                                     "--walkers", "8", "--steps", "1000000", "--burn", "900000", "--threads", "2",
                                     "--report", out.path() + "/fit.json", "--corner", corner, "--profile-band", band};
    // The pointers refer to the strings in args, so args must stay unchanged until the child is
    // spawned. The null pointer ends the list, as posix_spawn requires.
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Files rather than pipes: the test can read the progress while the child runs, and the child
    // never blocks on a full pipe.
    const std::string outFile = out.path() + "/out", errFile = out.path() + "/err";
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    ASSERT_EQ(0, posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ));
    posix_spawn_file_actions_destroy(&actions);
    // The progress lines show that the sampler runs, its Ctrl-C handler in place.
    const auto waitFor = [](const std::function<bool()>& done) {
        // Polls every 20 ms for up to 30 s. The condition is evaluated once more on return, so it
        // must give the same answer when asked again after it has held.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return done();
    };
    const bool sampling = waitFor([&] { return has(out.read("err"), "mcmc step"); });
    // Sent even if no progress line appeared, so that the child is still stopped and collected
    // before the assertions can leave the test.
    kill(pid, SIGINT);
    int status = 0;
    bool reaped = false;
    // Once waitpid has returned the pid, the child is gone and a second call would fail. Because
    // waitFor asks again after success, reaped remembers the result and skips that call.
    const bool exited = waitFor([&] { return reaped = reaped || waitpid(pid, &status, WNOHANG) == pid; });
    // A child that ignores the interrupt is killed and waited for here, so it neither outlives the
    // test nor remains a zombie.
    if (!exited) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(sampling && exited) << out.read("err");
    // The program must end by itself with an exit code; death by the signal would fail here, and
    // the code below is meaningful only after a normal exit.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(3, WEXITSTATUS(status));
    const std::string report = out.read("out"), err = out.read("err");
    EXPECT_TRUE(has(report, "0 samples")) << report;
    EXPECT_TRUE(has(report, "warning: no samples were kept: the run stopped after ")) << report;
    EXPECT_FALSE(has(report, "median"));
    EXPECT_TRUE(has(err, "warning: no samples were kept, so --corner " + corner + " and --profile-band " + band +
                             " are not written\n"))
        << err;
    // The inner search finds the first warning and the outer one starts just past it, so finding
    // nothing means that the two skipped files share a single warning.
    EXPECT_EQ(std::string::npos, err.find("warning: ", err.find("warning: ") + 1)) << err;
    EXPECT_FALSE(std::filesystem::exists(corner));
    EXPECT_FALSE(std::filesystem::exists(band));
    // The JSON report is still written after an interrupt and records why the run stopped.
    EXPECT_TRUE(has(out.read("fit.json"), "\"stopped\": \"interrupted\""));
}

}  // namespace
