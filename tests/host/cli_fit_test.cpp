// tessan-host fit, run as a separate program against the built module: a fit with
// every output, read back by reflect; a fit stopped at its evaluation limit; an output
// that cannot be written; and the table of inputs refused before any work.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/host/host_fixture.h"
#include "tests/host/run_program.h"
#include "tests/host/scratch_directory.h"

namespace {

// Silicon | air with one layer, 120 Å; the start is 10 % off in thickness and roughness.
const char kTruth[] = "1 1 0 2.07 2e-7 3\n120 4.2 0 4\n";
const char kStart[] = "# one layer\n1 1 0 2.07 2e-7 3\n130 4.2 0 4.4\n";

// Gives each test a synthetic measurement with a known answer and a start model to fit it from.
// The module computes the curve in-process in SetUp, while the fit under test runs in a separate
// program that sees only files and flags. Tests then compare exit code, standard output, standard
// error and written files with what the synthetic data imply.
class CliFit : public HostFixture {
protected:
    // A failed ASSERT in here is fatal, so GoogleTest skips the test body and no fit runs on
    // missing or half-made data.
    void SetUp() override {
        HostFixture::SetUp();
        // The truth at 60 Q from 0.01 to 0.25 shifted by 3e-4 and smeared with a 0.004 FWHM
        // resolution, with 3 % noise from a fixed seed.
        std::vector<double> q, qWave;
        // Dividing by 59 rather than 60 puts the last point exactly at the far end: i = 0 gives
        // 0.01 and i = 59 gives 0.25. The step is about 0.00407, so the second point lies near
        // 0.01407. Tests that cut with a Q window count on this spacing.
        for (int i = 0; i < 60; ++i) q.push_back(0.01 + 0.24 * i / 59.0);
        // The wave for the call holds 120 numbers: the 60 shifted Q first, then 60 widths, one per
        // point. The output has only 60 entries, one for each Q.
        for (double x : q) qWave.push_back(x + 3e-4);
        for (size_t i = 0; i < q.size(); ++i) qWave.push_back(0.004);
        TessanWaveHandle out = zeros(int64_t(q.size()));
        // The ten coefficients stand in the same order as in a model file: six for the whole
        // stack, then four for the layer. The true thickness is 120 and the true roughness 4,
        // against 130 and 4.4 in the start file.
        ASSERT_EQ(callAll("TessanAll", wave({1, 1, 0, 2.07, 2e-7, 3, 120, 4.2, 0, 4}), out,
                          wave(qWave))
                      .code,
                  0);
        std::vector<double> r = values(out);
        // The fixed seed makes the noise the same on every run with one standard library. The C++
        // standard fixes the numbers of the engine but not the algorithm of normal_distribution,
        // so another library may give different noise. Checks on fitted values therefore need
        // tolerances rather than exact digits.
        std::mt19937_64 engine(3);
        std::normal_distribution<double> gauss(0.0, 1.0);
        std::string text = "# Q R dR\n";
        for (size_t i = 0; i < q.size(); ++i) {
            // The added 1e-7 keeps dR above zero and stops the weakest points from getting
            // enormous weight. For R = 1 dR is 0.0300001; for R = 1e-6 it is 3e-8 + 1e-7 = 1.3e-7,
            // mostly the floor.
            const double dr = 0.03 * r[i] + 1e-7;
            char line[96];
            // 17 significant digits let a double be read back unchanged. The longest such number
            // takes 24 characters, so three of them with two spaces, a newline and the terminator
            // need 76 of the 96 bytes. The Q written is the unshifted one while R was computed at
            // Q + 3e-4, which is what gives a varied qOffset something to find.
            std::snprintf(line, sizeof line, "%.17g %.17g %.17g\n", q[i], r[i] + dr * gauss(engine),
                          dr);
            text += line;
        }
        // Until this line data is empty, unlike model, which its member initializer has already
        // written by the time SetUp runs.
        data = files.write("data.dat", text);
    }
    // Takes the arguments by value, so the "fit" put in front stays out of the caller's vector.
    // Tests that reuse their vector can go on addressing it by position, with the model path at
    // index 1.
    ProgramRun run(std::vector<std::string> args) {
        args.insert(args.begin(), "fit");
        return runProgram(TESSAN_HOST_PROGRAM, args);
    }
    // Only builds the name and creates nothing. A test can thus name an output that must not exist
    // yet, or one in a folder that is missing.
    std::string path(const std::string& name) const { return files.path() + "/" + name; }

    // Must stay declared before model: members are initialized in declaration order, and the
    // initializer of model already writes through files.
    ScratchDirectory files;
    std::string model = files.write("start.txt", kStart);
    std::string data;
    // Five parameters are varied. The --dq 0.0035 among them is not a bound but the start of dQ,
    // which a fit refuses to vary without one; it lies off the true 0.004 so that the fit has to
    // move it.
    const std::vector<std::string> varied = {
        "--vary", "thickness1=80:160", "--vary", "roughness1=1:10",  "--vary", "scale=0.5:1.5",
        "--vary", "qOffset=-0.002:0.002", "--dq", "0.0035", "--vary", "dQ=0.001:0.01"};
};

// Follows one fit through its outputs: the printed report, the JSON report, the saved model and
// the plot. The saved model is then fed to reflect, whose table must equal the fit's own, and
// finally to a second fit.
TEST_F(CliFit, WritesEveryOutputAndReflectRecomputesTheFittedModelExactly) {
    // The window drops just the first point, at 0.01, as the next lies near 0.01407: 59 of 60
    // remain. Keep --model and --data as the first four entries, because the refit at the end
    // replaces index 1 and cuts the vector to that length.
    std::vector<std::string> args = {"--model", model, "--data", data, "--q-min", "0.012",
                                     "--save-model", path("fitted.txt"), "-o", path("table.txt"),
                                     "--report", path("fit.json"), "--plot", path("fit.svg")};
    args.insert(args.end(), varied.begin(), varied.end());
    ProgramRun fit = run(args);
    ASSERT_EQ(fit.exitCode, 0) << fit.err;
    // Fitted numbers are matched by their leading digits only, such as "1" for a thickness near
    // 120 and "0.00" for dQ, since the rest depends on the noise. The spacing inside the rows is
    // part of the match, so a change to column widths fails here. A leading newline ties a row to
    // the start of its line.
    for (const char* row : {"function      TessanAll", "chi^2/(n-p)", "thickness1          1",
                            "sldBacking          2.07                    held",
                            "dQPercent           -                       not used",
                            "dQ                  0.00", "(FWHM)", "correlation",
                            "\nsmearing      a constant dQ = 0.00",
                            "\nQ window      Q >= 0.012 \u00c5\u207b\u00b9: 59 of 60 points\n"}) {
        EXPECT_NE(fit.out.find(row), std::string::npos) << row << "\n" << fit.out;
    }
    EXPECT_EQ(fit.out.find(" \n"), std::string::npos) << "a line ends in a space:\n" << fit.out;

    const nlohmann::json report = nlohmann::json::parse(files.read("fit.json"));
    EXPECT_EQ(report["function"], "TessanAll");
    EXPECT_EQ(report["method"], "lm");
    EXPECT_EQ(report["stopped"], "converged");
    EXPECT_EQ(report["points"], 59);
    EXPECT_GT(report["evaluations"].get<int>(), 0);
    // With 59 points and 5 varied parameters there are 54 degrees of freedom, so a correct model
    // gives about 1 with a spread of sqrt(2/54), about 0.19. The limit of 1.6 lies roughly three
    // spreads above 1.
    EXPECT_LT(report["reduced_chi2"].get<double>(), 1.6);
    // The order expected is that of the model's parameters, with qOffset and dQ after them, not
    // that of the flags, where thickness1 and roughness1 come before scale.
    EXPECT_EQ(report["varied_names"],
              nlohmann::json({"scale", "thickness1", "roughness1", "qOffset", "dQ"}));
    // Fatal on purpose: indexing a const JSON array past its end is undefined, so the row read
    // next must be known to exist. The matrix is square, one row and one column for each varied
    // parameter.
    ASSERT_EQ(report["correlation"].size(), 5u);
    EXPECT_EQ(report["correlation"][2].size(), 5u);
    const nlohmann::json& thickness = report["parameters"]["thickness1"];
    EXPECT_TRUE(thickness["varied"].get<bool>());
    // The tolerance comes from the fit itself: the true 120 has to lie within three of its
    // reported standard deviations. This checks the value and its sigma together, though a sigma
    // that is far too large would pass.
    EXPECT_NEAR(thickness["value"].get<double>(), 120.0, 3 * thickness["sigma"].get<double>());
    EXPECT_EQ(thickness["lower"], 80.0);
    // A held parameter keeps the exact value of the model file, 4.2, and has null for its sigma
    // and both bounds. Readers of the report can therefore tell held from varied without a made-up
    // zero.
    const nlohmann::json& held = report["parameters"]["sld1"];
    EXPECT_EQ(held["value"], 4.2);
    EXPECT_TRUE(held["sigma"].is_null() && held["lower"].is_null() && held["upper"].is_null());
    // dQPercent has no value because a constant dQ describes the smearing, and a fit accepts just
    // one of the two.
    EXPECT_TRUE(report["parameters"]["dQPercent"]["value"].is_null());
    // The ten numbers of the model less layerCount, which cannot be varied, make nine; qOffset, dQ
    // and dQPercent bring it to 12.
    EXPECT_EQ(report["parameters"].size(), 12u);
    EXPECT_EQ(report["smearing"]["source"], "constant");
    EXPECT_EQ(report["smearing"]["value"], report["parameters"]["dQ"]["value"]);
    EXPECT_EQ(report["smearing"]["resolution"], "fwhm");
    // Only --q-min was given, so the upper end is open. JSON has no infinity, and null stands for
    // the open end.
    EXPECT_EQ(report["q_window"], nlohmann::json::parse(R"({"min": 0.012, "max": null, "points": 59, "of": 60})"));

    // The host settings are written as lines beginning "# host ", which look like comments but are
    // read back when the file serves as --model. The "# smearing" line is checked as text for the
    // reader.
    const std::string saved = files.read("fitted.txt");
    EXPECT_NE(saved.find("# thickness1 (Å)"), std::string::npos) << saved;
    EXPECT_NE(saved.find("# host qOffset = "), std::string::npos) << saved;
    EXPECT_NE(saved.find("# host dQ = "), std::string::npos) << saved;
    EXPECT_NE(saved.find("# host qMin = 0.012 "), std::string::npos) << saved;
    EXPECT_NE(saved.find("# smearing: a constant dQ = "), std::string::npos) << saved;
    EXPECT_NE(files.read("fit.svg").find("<svg"), std::string::npos);
    // The saved model carries its host side and window: reflect gives the fit's table to
    // the bit.
    ProgramRun again = runProgram(TESSAN_HOST_PROGRAM,
                                  {"reflect", "--model", path("fitted.txt"), "--data", data,
                                   "-o", path("again.txt")});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    // The reflect call passes no --q-min, --dq or --q-offset, so the tables can agree only if the
    // saved model supplies them. Comparing the whole text also requires the saved numbers to keep
    // enough digits to give the same doubles.
    EXPECT_EQ(files.read("again.txt"), files.read("table.txt"));
    // And a fit from it starts at its optimum.
    args[1] = path("fitted.txt");
    // Keeps --model and --data and drops the old window, outputs and varied list. The offset, dQ
    // and window now come from the saved file, and table.txt is not written again. Only the
    // thickness is varied, and the check is that this fit ends normally.
    args.resize(4);
    args.insert(args.end(), {"--vary", "thickness1=80:160"});
    ProgramRun refit = run(args);
    EXPECT_EQ(refit.exitCode, 0) << refit.err;
}

// Without dR every dR is 1 and sigma is in units of R itself: only the sigma scaled by
// the misfit means anything, and only it is reported.
TEST_F(CliFit, AnUnweightedFitReportsOnlyTheScaledSigma) {
    // The data's Q and R columns, each line without its last number.
    const std::string text = files.read("data.dat");
    std::string twoColumns;
    // Starts after the header line. SetUp ends each row with a newline, so the search for the end
    // of a row succeeds and start moves past it each time.
    for (size_t start = text.find('\n') + 1; start < text.size();) {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        // Cuts at the last space, so a row "q r dr" becomes "q r" with no space left at its end.
        twoColumns += line.substr(0, line.rfind(' ')) + "\n";
        start = end + 1;
    }
    const std::string bare = files.write("bare.dat", twoColumns);
    // Neither qOffset nor a dQ is given, so the model lacks the shift and smearing built into the
    // data. The misfit this leaves goes into the scaled sigma, which is the tolerance of the
    // thickness check at the end.
    ProgramRun fit = run({"--model", model, "--data", bare, "--unweighted", "--vary", "thickness1=80:160",
                          "--vary", "roughness1=1:10", "--report", path("fit.json")});
    ASSERT_EQ(fit.exitCode, 0) << fit.err;
    // The heading must have "sigma scaled" directly after "value", which leaves no room for a
    // plain sigma column between them.
    EXPECT_NE(fit.out.find("value                   sigma scaled    unit"), std::string::npos) << fit.out;
    const nlohmann::json report = nlohmann::json::parse(files.read("fit.json"));
    EXPECT_TRUE(report["unweighted"].get<bool>());
    const nlohmann::json& thickness = report["parameters"]["thickness1"];
    EXPECT_TRUE(thickness["sigma"].is_null());
    EXPECT_GT(thickness["sigma_scaled"].get<double>(), 0.0);
    EXPECT_NEAR(thickness["value"].get<double>(), 120.0, 3 * thickness["sigma_scaled"].get<double>());
}

// A search that stops early exits 3 and says why in every output, whatever the lm
// polish after it did.
TEST_F(CliFit, StopsAtAnEvaluationOrGenerationLimitWithExit3AndSaysSoInEveryOutput) {
    // Each case holds the flags that set the limit, the reason expected in the JSON and the saved
    // model, and the longer text expected on standard output. The generation case also wants the
    // result of the polish, since a converged polish must not hide that the search was cut short.
    const struct {
        std::vector<std::string> limit;
        std::string stopped, text;
    } cases[] = {
        {{"--max-evaluations", "150"}, "evaluation limit", "stopped       evaluation limit"},
        {{"--max-generations", "2"},
         "generation limit",
         "stopped       generation limit: the population had not converged after 2 generations "
         "(the generation limit); the polish converged: "},
    };
    for (const auto& c : cases) {
        // The fixed seed makes the random search repeatable. Both cases write the same two files,
        // but their expected reasons differ, so a file left over from the first case cannot
        // satisfy the second.
        std::vector<std::string> args = {"--model", model, "--data", data, "--method", "de",
                                         "--seed", "4", "--report", path("fit.json"),
                                         "--save-model", path("m.txt")};
        args.insert(args.end(), c.limit.begin(), c.limit.end());
        args.insert(args.end(), varied.begin(), varied.end());
        ProgramRun fit = run(args);
        // Exit 3 sets a stopped fit apart from a converged one (0), a failed write (1) and refused
        // input (2). The outputs are still written, and the saved model is marked as the best so
        // far.
        EXPECT_EQ(fit.exitCode, 3) << c.stopped << "\n" << fit.err;
        EXPECT_NE(fit.out.find(c.text), std::string::npos) << fit.out;
        EXPECT_EQ(nlohmann::json::parse(files.read("fit.json"))["stopped"], c.stopped);
        EXPECT_NE(files.read("m.txt").find("(" + c.stopped + ": best so far)"), std::string::npos);
    }
}

// On Linux /dev/full can be opened but fails each write as if the disk were full. The error
// therefore appears when the report is written, after the fit has run, which is why this is exit 1
// and not the exit 2 of a path refused up front. The printed report must survive the failure.
TEST_F(CliFit, AnOutputThatCannotBeWrittenExits1ButTheReportStillReachesStandardOutput) {
    ProgramRun fit = run({"--model", model, "--data", data, "--vary", "thickness1=80:160",
                          "--report", "/dev/full"});
    EXPECT_EQ(fit.exitCode, 1);
    EXPECT_NE(fit.err.find("cannot write '/dev/full'"), std::string::npos) << fit.err;
    EXPECT_NE(fit.out.find("thickness1          1"), std::string::npos) << fit.out;
}

// The zero-count bins of a measured file are left out with the same one warning whether
// the data come from the flags or from a fit description.
TEST_F(CliFit, ZeroCountBinsAreLeftOutWithOneWarningOnEveryRoute) {
    // TESSAN_SOURCE_DIR has to be a string literal, as it is joined to the path by placing the two
    // literals side by side.
    const std::string measured = TESSAN_SOURCE_DIR "/tests/data/prist5_10K_m_025.Rqz.ort";
    // The description states the same model, data and scale bounds as the flags route below, so
    // any difference between the two runs comes from the route alone.
    const std::string description = files.write(
        "real.yaml", "model: " + model + "\nmeasurements:\n  - data: " + measured +
                         "\nparameters:\n  scale: [0.01, 10]\n");
    const std::string warning =
        "warning: " + measured + ": 8 of 79 points have dR = 0 and are left out (the first at line 47)\n";
    const struct {
        const char* label;
        std::vector<std::string> args;
    } routes[] = {
        {"flags", {"--model", model, "--data", measured, "--vary", "scale=0.01:10"}},
        {"description", {"--problem", description}},
    };
    for (const auto& route : routes) {
        ProgramRun fit = run(route.args);
        EXPECT_EQ(fit.exitCode, 0) << route.label << "\n" << fit.err;
        // Compares the whole of standard error, not a part, so a repeated warning or an additional
        // message fails too. The count of points follows from it: 79 - 8 = 71.
        EXPECT_EQ(fit.err, warning) << route.label;
        EXPECT_NE(fit.out.find("points        71\n"), std::string::npos) << route.label << "\n" << fit.out;
    }
}

TEST_F(CliFit, AnAngleScanFittedWithItsFootprintIsRecomputedByReflectToTheBit) {
    const std::string examples = TESSAN_SOURCE_DIR "/docs/examples/";
    // Holds what both programs must be told: the function, the data, their columns, the
    // wavelengths and the shape of the footprint. Beam width, sample length and dtheta are left
    // out because reflect has to take them from the saved model.
    const std::vector<std::string> scan = {
        "--function", "Tessan_imagAll", "--data", examples + "pt-lab-scan.dat", "--columns",
        "scan,2theta,counts,time,attenuation", "--wavelengths", "1.54056:1,1.54439:0.5", "--footprint",
        "gaussian"};
    std::vector<std::string> fit = scan;
    for (const char* arg : {"--beam-width", "0.08", "--sample-length", "10", "--dtheta", "0.01", "--vary",
                            "thickness1=200:300", "--vary", "scale=1e6:4e6", "--vary", "thetaOffset=-0.05:0.05",
                            "--vary", "beamWidth=0.03:0.3"})
        fit.push_back(arg);
    // Each item is spelled as std::string because a braced list in a range-for must have a single
    // element type, and the joined paths are already strings.
    for (const std::string& arg : {std::string("--model"), examples + "pt-lab-start.txt", std::string("--save-model"),
                                   path("fitted.txt"), std::string("-o"), path("fit.txt")})
        fit.push_back(arg);
    ProgramRun fitted = run(fit);
    ASSERT_EQ(fitted.exitCode, 0) << fitted.err;
    // Points at or below zero angle are skipped with a warning and the fit goes on: the exit code
    // is still 0, with 621 of the 627 points left.
    EXPECT_NE(fitted.err.find("6 of 627 points lie at θ <= 0 and are skipped (the first at line 3)"),
              std::string::npos)
        << fitted.err;
    EXPECT_NE(fitted.out.find("smearing      dtheta = 0.01° (FWHM) at 1.54056 Å (weight 1), 1.54439 Å (weight 0.5)"),
              std::string::npos)
        << fitted.out;
    EXPECT_NE(files.read("fitted.txt").find("# host beamWidth = "), std::string::npos);
    std::vector<std::string> again = scan;
    // Calls runProgram directly, since run would put "fit" in front. The scan flags are repeated,
    // but no length or dtheta is given, so equal tables show that the saved model carried them.
    again.insert(again.begin(), "reflect");
    for (const std::string& arg : {std::string("--model"), path("fitted.txt"), std::string("-o"), path("again.txt")})
        again.push_back(arg);
    ProgramRun recomputed = runProgram(TESSAN_HOST_PROGRAM, again);
    ASSERT_EQ(recomputed.exitCode, 0) << recomputed.err;
    // The same table: Q, the model, the data and the residuals, to the last digit.
    EXPECT_EQ(files.read("fit.txt"), files.read("again.txt"));
}

// Runs a table of bad command lines over an otherwise valid fit. Each must end with exit 2 and a
// message that explains the refusal, print nothing on standard output and leave no report file.
TEST_F(CliFit, RefusesBadInputWithExit2BeforeAnyWorkAndWritesNothing) {
    const std::string nanModel = files.write("nan.txt", "1 1 0 2.07 2e-7 3\n120 nan 0 4\n");
    // Two columns only, so there is no dR to weight the points with.
    const std::string noDr = files.write("nodr.dat", "0.01 1\n0.02 0.5\n0.03 0.1\n");
    const std::string badHost = files.write("host.txt", std::string(kStart) + "# host qOffst = 1\n");
    const std::string nanWindow = files.write("window.txt", std::string(kStart) + "# host qMin = nan\n");
    const std::string vary = "thickness1=80:160";
    // A short angle scan: 2θ (degrees), counts.
    const std::string scan = files.write("scan.dat", "0.2 9000\n0.4 7000\n0.6 3000\n0.8 900\n1.0 300\n");
    const std::vector<std::string> angles = {"--data", scan, "--columns", "2theta,counts", "--wavelength", "1.5406"};
    // Builds a valid angle fit and appends the flags of the case, leaving those flags as the only
    // thing to refuse. The captured strings are locals declared above and outlive the calls, which
    // happen while the table is built.
    const auto withAngles = [&](std::vector<std::string> more) {
        std::vector<std::string> args = {"--vary", vary};
        args.insert(args.end(), angles.begin(), angles.end());
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    // The sixth measured Q as the data file holds it: a window from it to it keeps it.
    char sixthQ[32];
    // Repeats the expression and format of SetUp for i = 5, about 0.030339, so the text reads back
    // as the same double as in the data file. Any rounding here could leave the window empty and
    // bring up a different message.
    std::snprintf(sixthQ, sizeof sixthQ, "%.17g", 0.01 + 0.24 * 5 / 59.0);
    // Messages are matched as parts; a final newline also pins their end, and the threads case
    // stops before its limit, which depends on the machine. Numbers sit at the edges: bounds of
    // -1e308 and 1e308 are finite but their distance overflows a double; --q-max 0.015 keeps two
    // points for two parameters; and 4294967301 is 2^32 + 5, which cut to 32 bits would be 5, the
    // smallest population allowed.
    const struct {
        const char* label;
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {"unknown name", {"--vary", "thickness7=1:2"},
         "unknown parameter 'thickness7'; the parameters are scale, sldFronting"},
        {"layer count", {"--vary", "layerCount=0:3"}, "layerCount is the number of layers"},
        {"bound not finite", {"--vary", "thickness1=80:inf"}, "bounds must be finite"},
        {"bounds too wide", {"--vary", "thickness1=-1e308:1e308"},
         "thickness1: the bounds may be at most 1e+300 apart, not -1e+308:1e+308\n"},
        {"lo not below hi", {"--vary", "thickness1=160:80"}, "must be below the upper bound"},
        {"start outside", {"--vary", "roughness1=4.41:12"},
         "roughness1: the start 4.4 lies outside its bounds 4.41:12\n"},
        {"nothing varied", {}, "nothing is varied"},
        {"bad syntax", {"--vary", "thickness1=80"}, "--vary needs NAME=LO:HI"},
        {"varied twice", {"--vary", "thickness1=80:160", "--vary", "thickness1=90:150"},
         "--vary names thickness1 twice"},
        {"empty window", {"--vary", vary, "--q-min", "0.5"},
         "tessan-host fit: " + data + ": no point lies inside the Q window 0.5 <= Q <= inf\n"},
        {"points", {"--vary", vary, "--vary", "scale=0:2", "--q-max", "0.015"},
         "2 varied parameters need more than 2 points"},
        {"window of one point", {"--vary", vary, "--q-min", sixthQ, "--q-max", sixthQ},
         "1 varied parameters need more than 1 points"},
        {"dq twice", {"--vary", vary, "--dq", "0.001", "--dq-percent", "3"},
         "either --dq or --dq-percent"},
        {"dQ without start", {"--vary", "dQ=0.001:0.01"}, "dQ is varied but has no start"},
        {"negative dq", {"--vary", vary, "--dq=-0.001"}, "--dq must be a finite width of 0 or more, not -0.001"},
        {"negative dq-percent", {"--vary", vary, "--dq-percent=-5"},
         "--dq-percent must be a finite width of 0 or more, not -5"},
        {"q-offset nan", {"--vary", vary, "--q-offset", "nan"}, "--q-offset must be a finite number, not nan"},
        {"q-min nan", {"--vary", vary, "--q-min", "nan"}, "--q-min must be a finite number, not nan\n"},
        {"method unknown", {"--vary", vary, "--method", "newton"}, "--method is lm, de, global or mcmc, not 'newton'\n"},
        {"resolution unknown", {"--vary", vary, "--resolution", "hwhm"}, "--resolution is fwhm or sigma, not 'hwhm'\n"},
        {"burn not within the steps", {"--vary", vary, "--method", "mcmc", "--steps", "100", "--burn", "100"},
         "--burn must be shorter than the --steps of the run\n"},
        {"amplitude", {"--vary", vary, "--function", "parrattReflectance"},
         "returns the real part of the reflection amplitude, not a reflectivity"},
        {"spin pair", {"--vary", vary, "--function", "Tessan_bmagAll"}, "two spin states"},
        {"no dR", {"--vary", vary, "--data", noDr}, "has no dR column; fit it with --unweighted"},
        {"non-finite start", {"--vary", vary, "--model", nanModel},
         "not finite at the start: scale = 1, sldFronting = 0"},
        {"output over input", {"--vary", vary, "-o", data}, "is the same file as --data"},
        {"output folder missing", {"--vary", vary, "--plot", path("no/fit.svg")},
         "--plot " + path("no/fit.svg") + ": the folder '" + path("no") + "' does not exist"},
        {"output a directory", {"--vary", vary, "-o", files.path()},
         "-o: cannot write '" + files.path() + "': Is a directory"},
        {"seed with lm", {"--vary", vary, "--seed", "3"},
         "--seed belongs to --method de, global or mcmc; lm draws no random numbers\n"},
        {"population with lm", {"--vary", vary, "--population", "20"}, "--population belongs to --method de or global\n"},
        {"unknown global", {"--vary", vary, "--set", "Vfoo=1"}, "reads no global 'Vfoo'"},
        {"missing data", {"--vary", vary, "--data", path("none.dat")}, "cannot read"},
        {"prior sd not positive", {"--vary", vary, "--prior", "thickness1=120:0"},
         "prior of thickness1: a normal prior needs a finite mean and a standard deviation above 0, not 120:0"},
        {"prior on a held parameter", {"--vary", vary, "--prior", "roughness1=4:1"},
         "roughness1 has a prior but is held"},
        {"prior syntax", {"--vary", vary, "--prior", "thickness1=120"}, "--prior needs NAME=MEAN:SD"},
        {"uncertainty unknown", {"--vary", vary, "--uncertainty", "bootstrap"},
         "--uncertainty is gauss-newton or hessian"},
        {"footprint without both lengths", withAngles({"--footprint", "gaussian", "--beam-width", "0.1"}),
         "a footprint needs both the beam width and the sample length (mm)"},
        {"lengths without a footprint", withAngles({"--sample-length", "10"}),
         "a beam width or sample length needs a footprint, gaussian or rectangular"},
        {"dtheta with Q data", {"--vary", vary, "--dtheta", "0.01"},
         "holds Q, not angles: the dtheta applies to angle data (columns 2theta or theta)"},
        {"no wavelength", {"--vary", vary, "--data", scan, "--columns", "2theta,counts"},
         "angles need the wavelength"},
        {"zero wavelength", {"--vary", vary, "--data", scan, "--columns", "2theta,counts", "--wavelength", "0"},
         "a wavelength must be a positive number of Å, not 0"},
        {"neutron energy", {"--vary", vary, "--data", scan, "--columns", "2theta,counts", "--probe", "neutron",
                            "--energy", "8"},
         "neutrons take a wavelength (Å)"},
        {"bad lines", {"--vary", vary, "--data", scan, "--columns", "2theta,counts", "--wavelengths", "1.54:x"},
         "wavelengths must read as WAVELENGTH[:WEIGHT],...; '1.54:x' does not"},
        {"column count", {"--vary", vary, "--data", scan, "--columns", "2theta,counts,time", "--wavelength", "1.5"},
         scan + ":1: 2 columns, but the column list names 3"},
        {"q offset on angles", withAngles({"--q-offset", "0.001"}), "an angle scan forms Q from its angles"},
        {"negative dtheta", withAngles({"--dtheta=-0.01"}), "dTheta must be a finite width of 0 or more, not -0.01"},
        {"log with mcmc", {"--vary", vary, "--objective", "log", "--method", "mcmc"}, "a log fit is unweighted"},
        {"2theta axis of Q data", {"--vary", vary, "--plot-axis", "2theta"}, "--plot-axis 2theta draws angle data"},
        {"host comment", {"--vary", vary, "--model", badHost},
         ":4: unknown host setting 'qOffst'; they are qOffset, dQ, dQPercent, qMin, qMax"},
        {"host window nan", {"--vary", vary, "--model", nanWindow}, ":4: host qMin must be a finite number, not nan\n"},
        // Counts are read whole and range-checked, never wrapped or cut to fit.
        {"population wraps", {"--vary", vary, "--method", "de", "--population", "4294967301"},
         "--population must be a whole number from 5 to 100000, not 4294967301\n"},
        {"walkers beyond 32 bits", {"--vary", vary, "--method", "mcmc", "--walkers", "1000000000000"},
         "--walkers must be a whole number from 2 to 100000, not 1000000000000\n"},
        {"walkers below 2", {"--vary", vary, "--method", "mcmc", "--walkers", "1"},
         "--walkers must be a whole number from 2 to 100000, not 1\n"},
        {"negative seed", {"--vary", vary, "--method", "de", "--seed", "-1"},
         "--seed must be a whole number from 0 to 18446744073709551615, not -1\n"},
        {"threads beyond the processors", {"--vary", vary, "--threads", "100000"},
         "--threads must be a whole number from 1 to "},
        {"no generations", {"--vary", vary, "--method", "de", "--max-generations", "0"},
         "--max-generations must be a whole number from 1 to 10000000, not 0\n"},
        {"generations with lm", {"--vary", vary, "--max-generations", "5"},
         "--max-generations belongs to --method de\n"},
        {"generations with global", {"--vary", vary, "--method", "global", "--max-generations", "5"},
         "--max-generations belongs to --method de\n"},
        {"evaluations below a population",
         {"--vary", vary, "--method", "de", "--population", "20", "--max-evaluations", "10"},
         "tessan-host fit: --method de: the evaluation limit must allow at least one population\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--model", model, "--data", data, "--report",
                                         path("r.json"), "--save-model", path("m.txt")};
        // Later options replace earlier ones given once only: put --model and --data last
        // when the case names its own.
        for (size_t i = 0; i < c.args.size(); ++i) {
            if ((c.args[i] == "--model" || c.args[i] == "--data") && i + 1 < c.args.size()) {
                // Overwrites the value in place: index 1 is the model path and index 3 the data
                // path. For the case without dR, args[3] becomes the two-column file while its
                // --vary pair is appended as usual. Inserting anything before these four entries
                // would break the indices.
                args[c.args[i] == "--model" ? 1 : 3] = c.args[i + 1];
                ++i;
            } else {
                args.push_back(c.args[i]);
            }
        }
        ProgramRun program = run(args);
        EXPECT_EQ(program.exitCode, 2) << c.label << "\n" << program.err;
        EXPECT_NE(program.err.find(c.message), std::string::npos) << c.label << "\n" << program.err;
        EXPECT_EQ(program.out, "") << c.label;
        // The cases share one folder, so a report written by one of them would make each later
        // case fail here as well. The first label reported is the one to look at.
        EXPECT_FALSE(std::filesystem::exists(path("r.json"))) << c.label;
    }
    // The header "# Q R dR" and its newline are nine characters. The case that names the data file
    // as its -o output is the one that could have overwritten it.
    EXPECT_EQ(files.read("data.dat").substr(0, 9), "# Q R dR\n");  // never written
}

// Uses TEST without the fixture, since it only asks the program for a table and needs no data or
// module call.
TEST(CliFunctionsLayout, NamesEveryEntryWithItsUnitThenTheHostSide) {
    ProgramRun program = runProgram(
        TESSAN_HOST_PROGRAM, {"functions", "--layout", "TessanAll", "--layers", "2", "--block", "1"});
    ASSERT_EQ(program.exitCode, 0) << program.err;
    // The entry numbers follow from the layout: 6 for the stack, 4 for each of the 2 layers and 4
    // for the block layer make 18. Counting from 0, roughness2 is 6 + 4 + 3 = 13 and blockSld1 is
    // 14 + 1 = 15. The host parameters have blanks in place of a number, as they are not entries
    // of the coefficient wave.
    for (const char* row : {"18 entries", "0      layerCount", "13     roughness2          Å",
                            "15     blockSld1           1e-6 Å⁻²", "       qOffset", "dQPercent"}) {
        EXPECT_NE(program.out.find(row), std::string::npos) << row << "\n" << program.out;
    }
    program = runProgram(TESSAN_HOST_PROGRAM, {"functions", "--layout", "Nope"});
    // An unknown function name counts as bad input, with the same exit 2 as a refused fit and the
    // reason on standard error.
    EXPECT_EQ(program.exitCode, 2);
    EXPECT_NE(program.err.find("no such function"), std::string::npos) << program.err;
}

}  // namespace
