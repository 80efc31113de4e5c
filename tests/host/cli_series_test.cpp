// tessan-host fit --series against the built module: a temperature series of ORSO
// files whose film thickens, fitted with warm starts and every output, with a file that
// cannot be read marked and skipped (and stopping the run under --strict); the same
// series with a shared parameter; the series of a sample; and the tables of refused
// combinations.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/host_fixture.h"
#include "tests/host/run_program.h"
#include "tests/host/scratch_directory.h"

namespace {

// The values every fit starts from. They differ from those behind the curves in thickness (110
// against 118 to 126) and film roughness (5 against 4), while the backing roughness of 3 already
// agrees, so a fit has to move to reach the checked results.
const char kStart[] = "1 1 0 2.07 2e-7 3\n110 4.2 0 5\n";

// Every test gets its own scratch directory with one start model and three curves. A test may edit
// curves before it calls run(), which passes the list on in its present order.
class CliSeries : public HostFixture {
protected:
    // The base class goes first because writeCurve() computes its curves with the loaded module.
    void SetUp() override {
        HostFixture::SetUp();
        for (int c = 0; c < 3; ++c) curves.push_back(writeCurve(c));
    }

    // Thickness 118 + 4c Å at 300 + 10c K, 3 % noise from a fixed seed.
    std::string writeCurve(int c) {
        // Sixty evenly spaced points from 0.01 to 0.21. The last three lie above 0.2, so a limit
        // of --q-max 0.2 really removes data.
        std::vector<double> q;
        for (int i = 0; i < 60; ++i) q.push_back(0.01 + 0.2 * i / 59.0);
        // The all-at-once function writes into a wave it is given, so the output is made
        // beforehand with one zero per Q value.
        TessanWaveHandle out = zeros(int64_t(q.size()));
        EXPECT_EQ(callAll("TessanAll", wave({1, 1, 0, 2.07, 2e-7, 3, 118.0 + 4 * c, 4.2, 0, 4}), out,
                          wave(q))
                      .code,
                  0);
        const std::vector<double> r = values(out);
        // Each curve has its own seed (70, 71, 72), so the noise differs between curves but
        // repeats from run to run, which keeps the sigma-based checks repeatable.
        std::mt19937_64 engine(70 + c);
        std::normal_distribution<double> gauss(0.0, 1.0);
        // The nesting under data_source is what the dotted path given to --series-key walks
        // through. The magnitude becomes the series value and the unit is reported beside it.
        std::string text =
            "# # ORSO reflectivity data file | 1.0 standard | YAML encoding\n"
            "# data_source:\n#   sample:\n#     sample_parameters:\n"
            "#       temperature: {magnitude: " + std::to_string(300 + 10 * c) + ", unit: K}\n"
            "# data_set: 0\n# columns:\n# - {name: Qz, unit: 1/angstrom}\n# - {name: R}\n"
            "# - {name: sR}\n";
        for (size_t i = 0; i < q.size(); ++i) {
            // The small constant keeps the error bar above zero where the reflectivity is tiny:
            // for r = 1e-6, dr is 1.3e-7. The same dr scales the noise and is written as the sR
            // column, so the stated errors are the true ones and the fitted sigmas can be trusted
            // as tolerances.
            const double dr = 0.03 * r[i] + 1e-7;
            char line[96];
            // Seventeen significant digits bring a double back unchanged. A field takes at most 24
            // characters, so a line needs no more than 76 bytes with its separators and
            // terminator, and fits the buffer.
            std::snprintf(line, sizeof line, "%.17g %.17g %.17g\n", q[i], r[i] + dr * gauss(engine), dr);
            text += line;
        }
        // The name carries the temperature too, as in T310K.ort. The tests that take the series
        // value by pattern, and the descriptions that collect files with T3*K.ort, depend on this
        // form.
        return files.write("T" + std::to_string(300 + 10 * c) + "K.ort", text);
    }

    // Builds a complete command that fits without further options, then appends the extra ones.
    // The curves stand directly behind --series, and the first --vary ends that list.
    ProgramRun run(std::vector<std::string> extra) {
        std::vector<std::string> args = {"fit", "--model", model, "--series"};
        args.insert(args.end(), curves.begin(), curves.end());
        // The ranges enclose both the start values and the values the curves were made with, so no
        // fit has to end at a bound.
        args.insert(args.end(), {"--vary", "thickness1=80:160", "--vary", "roughness1=1:10",
                                 "--vary", "roughnessBacking=1:10"});
        args.insert(args.end(), extra.begin(), extra.end());
        return runProgram(TESSAN_HOST_PROGRAM, args);
    }
    std::string path(const std::string& name) const { return files.path() + "/" + name; }

    // Splits at every comma and knows no quoting, so a cell that contains a comma would become
    // two. Empty cells inside a line are kept, but an empty one after the last comma is lost,
    // which makes that row one shorter.
    static std::vector<std::vector<std::string>> csvRows(const std::string& text) {
        std::vector<std::vector<std::string>> rows;
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            rows.emplace_back();
            std::istringstream fields(line);
            std::string field;
            while (std::getline(fields, field, ',')) rows.back().push_back(field);
        }
        return rows;
    }

    // Must stay declared before model: members are initialised in declaration order, and model's
    // initialiser already writes into this directory.
    ScratchDirectory files;
    std::string model = files.write("start.txt", kStart);
    std::vector<std::string> curves;
};

// Runs the same broken series twice: first leniently, where the other curves are still fitted,
// then under --strict, where the missing file ends the run.
TEST_F(CliSeries, WarmStartsMarkAFileThatCannotBeReadAndWriteEveryOutput) {
    // The missing file goes between the first and second curve, so the warm start has to carry on
    // across a gap. The order is now 300 K, missing, 310 K, 320 K.
    curves.insert(curves.begin() + 1, path("missing.ort"));
    ProgramRun series = run({"--series-key", "data_source.sample.sample_parameters.temperature",
                             "-o", path("series.csv"), "--report", path("series.json"), "--plot",
                             path("series.svg")});
    EXPECT_EQ(series.exitCode, 3) << series.err;  // a curve was not fitted
    EXPECT_NE(series.err.find("warning: cannot read '" + path("missing.ort") + "'"), std::string::npos)
        << series.err;
    const auto rows = csvRows(files.read("series.csv"));
    // A header and four rows: the unreadable file keeps its place in the table.
    ASSERT_EQ(rows.size(), 5u);
    // Values and sigmas alternate from column 2 on, which puts the second parameter in column 4.
    // The order is not that of the --vary options, where thickness1 comes first.
    EXPECT_EQ(rows[0][2], "roughnessBacking");
    EXPECT_EQ(rows[0][4], "thickness1");
    EXPECT_EQ(rows[2][0], path("missing.ort"));
    // Counted from the end, so the position does not depend on the number of parameter columns
    // before it.
    EXPECT_EQ(rows[2][rows[2].size() - 2], "bad input");
    const nlohmann::json report = nlohmann::json::parse(files.read("series.json"));
    EXPECT_EQ(report["series"]["start"], "warm start");
    EXPECT_EQ(report["series"]["value_unit"], "K");
    EXPECT_EQ(report["series"]["converged"], 3);
    ASSERT_EQ(report["curves"].size(), 4u);
    for (int c : {0, 2, 3}) {
        const nlohmann::json& curve = report["curves"][c];
        // Turns a place in the report into the number of the curve, stepping over the missing file
        // at 1. For c = 3, k is 2, so 320 K and 126 Å are expected.
        const int k = c == 0 ? 0 : c - 1;
        EXPECT_EQ(curve["series_value"], 300 + 10 * k);
        EXPECT_EQ(curve["status"], "converged");
        EXPECT_EQ(curve["points"], 60);
        const nlohmann::json& thickness = curve["parameters"]["thickness1"];
        // The tolerance is three of the fit's own sigmas, so this checks the value and the error
        // estimate together.
        EXPECT_NEAR(thickness["value"].get<double>(), 118.0 + 4 * k, 3 * thickness["sigma"].get<double>());
        // Compares text, not numbers: the table must print the same digits as the JSON report. The
        // row is c + 1 because of the header.
        EXPECT_EQ(rows[size_t(c) + 1][4], nlohmann::json(thickness["value"]).dump());
    }
    EXPECT_EQ(report["curves"][1]["status"], "bad input");
    EXPECT_FALSE(report["curves"][1].contains("parameters"));
    EXPECT_NE(files.read("series.svg").find("<svg"), std::string::npos);

    // The list still holds the missing file. The message now carries the program's prefix in place
    // of the warning's, and no report may be left behind.
    ProgramRun strict = run({"--strict", "--report", path("strict.json")});
    EXPECT_EQ(strict.exitCode, 2);
    EXPECT_NE(strict.err.find("tessan-host fit: cannot read '" + path("missing.ort") + "'"),
              std::string::npos)
        << strict.err;
    EXPECT_FALSE(std::filesystem::exists(path("strict.json")));
}

// Fits the three curves as one problem on two threads. The shared value and its sigma must be
// repeated in each row, while the thickness remains free to differ.
TEST_F(CliSeries, SharedParameterIsOneValueForEveryCurve) {
    ProgramRun series = run({"--shared", "roughnessBacking", "--series-regex", "T(\\d+)K",
                             "--report", path("joint.json"), "--threads", "2"});
    ASSERT_EQ(series.exitCode, 0) << series.err;
    const auto rows = csvRows(series.out);  // the table on standard output without -o
    ASSERT_EQ(rows.size(), 4u);
    for (size_t c = 1; c < 4; ++c) {
        // Row 0 is the header, so row 1 gives 290 + 10 = 300. The comparison is textual, which
        // also requires the captured value to be printed without decimals.
        EXPECT_EQ(rows[c][1], std::to_string(290 + 10 * c));
        EXPECT_EQ(rows[c][2], rows[1][2]) << "roughnessBacking of curve " << c;
        EXPECT_EQ(rows[c][3], rows[1][3]) << "its sigma";
        // Row 1 is the reference and would equal itself.
        if (c > 1) {
            EXPECT_NE(rows[c][4], rows[1][4]) << "thickness1 is each curve's own";
        }
    }
    const nlohmann::json report = nlohmann::json::parse(files.read("joint.json"));
    EXPECT_EQ(report["series"]["start"], "joint");
    EXPECT_EQ(report["series"]["shared"], nlohmann::json({"roughnessBacking"}));
    EXPECT_EQ(report["series"]["joint"]["stopped"], "converged");
    // Three curves of 60 points each enter the one joint fit.
    EXPECT_EQ(report["series"]["joint"]["points"], 180);
}

// Each column of a series table by its header's name, the rows below it.
std::map<std::string, std::vector<std::string>> columnsByName(
    const std::vector<std::vector<std::string>>& rows) {
    // A row shorter than the header adds nothing to the columns it lacks, so an entry's position
    // equals its row only when the rows are complete. A table with no rows below the header gives
    // an empty map.
    std::map<std::string, std::vector<std::string>> columns;
    for (size_t r = 1; r < rows.size(); ++r)
        for (size_t k = 0; k < rows[0].size() && k < rows[r].size(); ++k)
            columns[rows[0][k]].push_back(rows[r][k]);
    return columns;
}

// The description's series is the command line's: the same table to the last digit.
TEST_F(CliSeries, ADescriptionsSeriesFitsAsTheCommandLineDoes) {
    // The pattern must find the three curves in the order in which run() lists them, or the tables
    // would differ. sld1 is given as a plain number equal to the one in the start model, so it
    // stays held and does not change the fit.
    files.write("series.yaml",
                "model: start.txt\nseries:\n  files: [\"T3*K.ort\"]\n  regex: 'T(\\d+)K'\n"
                "  start: independent\n  q-max: 0.2\nparameters:\n  thickness1: [80, 160]\n"
                "  roughness1: [1, 10]\n  roughnessBacking: [1, 10]\n  sld1: 4.2\n");
    ProgramRun described = runProgram(TESSAN_HOST_PROGRAM, {"fit", "--problem", path("series.yaml")});
    ASSERT_EQ(described.exitCode, 0) << described.err;
    ProgramRun typed = run({"--series-regex", "T(\\d+)K", "--independent", "--q-max", "0.2"});
    ASSERT_EQ(typed.exitCode, 0) << typed.err;
    // The whole output is compared, so file names, row order and every digit have to agree.
    EXPECT_EQ(described.out, typed.out);
    EXPECT_EQ(csvRows(described.out).size(), 4u);

    // A prior holds every curve's roughness1 near its mean, from the description and
    // from the command line alike.
    files.write("prior.yaml",
                "model: start.txt\nseries:\n  files: [\"T3*K.ort\"]\n  regex: 'T(\\d+)K'\nparameters:\n"
                "  thickness1: [80, 160]\n  roughness1: {vary: [1, 10], prior: {normal: [2, 0.001]}}\n"
                "  roughnessBacking: [1, 10]\n");
    // The curves were made with a roughness of 4, while the prior asks for 2 with a width of
    // 0.001. Ending within 0.01 of 2 therefore shows that the prior acted, since the data alone
    // would pull the value away.
    ProgramRun priorDescribed = runProgram(TESSAN_HOST_PROGRAM, {"fit", "--problem", path("prior.yaml")});
    ASSERT_EQ(priorDescribed.exitCode, 0) << priorDescribed.err;
    ProgramRun priorTyped = run({"--series-regex", "T(\\d+)K", "--prior", "roughness1=2:0.001"});
    ASSERT_EQ(priorTyped.exitCode, 0) << priorTyped.err;
    EXPECT_EQ(priorDescribed.out, priorTyped.out);
    const auto held = columnsByName(csvRows(priorTyped.out));
    ASSERT_EQ(held.at("roughness1").size(), 3u);
    for (const std::string& value : held.at("roughness1")) EXPECT_NEAR(std::stod(value), 2.0, 0.01);

    // The unknown name stands on the fourth line of this text, and the message must point there.
    files.write("bad.yaml", "model: start.txt\nseries: {files: [T300K.ort]}\nparameters:\n  thickness7: [1, 2]\n");
    ProgramRun bad = runProgram(TESSAN_HOST_PROGRAM, {"fit", "--problem", path("bad.yaml")});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find(path("bad.yaml") + ":4: unknown parameter 'thickness7'"), std::string::npos) << bad.err;
}

// The film of kStart in the sample language, varied as run() varies the wave.
const char kStartSample[] =
    "stack: vacuum | film | substrate\n"
    "layers:\n"
    "  film: {material: {sld: 4.2e-6}, thickness: {magnitude: 110, unit: angstrom, vary: [80, 160]},\n"
    "         roughness: {magnitude: 5, unit: angstrom, vary: [1, 10]}}\n"
    "  substrate: {material: {sld: 2.07e-6}, roughness: {magnitude: 3, unit: angstrom, vary: [1, 10]}}\n"
    "background: 2e-7\n";

// A sample's series is its coefficient wave's: the same fits under the sample's names,
// from the command line (warm starts, and jointly with a shared name) and from a
// description's sample:, whose dotted names are the sample's own.
TEST_F(CliSeries, ASampleFitsAsItsCoefficientWaveDoes) {
    // The sample states scattering length densities in full, 4.2e-6, where the coefficient file
    // has 4.2. The two describe the same film.
    const std::string sample = files.write("start.yaml", kStartSample);
    // Pairs each coefficient name with the sample's name for the same quantity, to find matching
    // columns in the two tables.
    const std::pair<const char*, const char*> names[] = {
        {"thickness1", "film.thickness"}, {"roughness1", "film.roughness"},
        {"roughnessBacking", "substrate.roughness"}};
    // Passes no --vary of its own, because the sample file already carries the ranges.
    const auto sampleRun = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = {"fit", "--sample", sample, "--series"};
        args.insert(args.end(), curves.begin(), curves.end());
        args.insert(args.end(), extra.begin(), extra.end());
        return runProgram(TESSAN_HOST_PROGRAM, args);
    };
    // Narrows the thickness range to 90 to 150, overriding the sample's 80 to 160. The joint
    // command line below does the same, so that the two outputs can be compared exactly.
    files.write("series.yaml",
                "sample: start.yaml\nseries:\n  files: [\"T3*K.ort\"]\n  shared: [substrate.roughness]\n"
                "parameters:\n  film.thickness: [90, 150]\n");
    // The first pass uses the default warm starts, the second one shares the backing roughness.
    for (const bool joint : {false, true}) {
        const std::vector<std::string> shared =
            joint ? std::vector<std::string>{"--shared", "roughnessBacking"} : std::vector<std::string>{};
        ProgramRun wave = run(shared);
        ASSERT_EQ(wave.exitCode, 0) << wave.err;
        ProgramRun fitted = sampleRun(joint ? std::vector<std::string>{"--shared", "substrate.roughness", "--vary",
                                                                     "film.thickness=90:150"}
                                            : std::vector<std::string>{});
        ASSERT_EQ(fitted.exitCode, 0) << fitted.err;
        auto byWave = columnsByName(csvRows(wave.out));
        auto bySample = columnsByName(csvRows(fitted.out));
        for (const auto& [waveName, sampleName] : names) {
            // An absent column comes out of the map as an empty list, so it fails here with the
            // whole table printed.
            ASSERT_EQ(bySample[sampleName].size(), 3u) << sampleName << "\n" << fitted.out;
            for (size_t c = 0; c < 3; ++c) {
                const double expected = std::stod(byWave[waveName][c]);
                // A relative tolerance: at 118 Å it allows a difference of about 0.0001 Å.
                EXPECT_NEAR(std::stod(bySample[sampleName][c]), expected, 1e-6 * expected)
                    << sampleName << " of curve " << c << (joint ? ", joint" : "");
            }
        }
        // The description shares a parameter, so it has a counterpart only in the joint pass.
        if (!joint) continue;
        ProgramRun described = runProgram(TESSAN_HOST_PROGRAM, {"fit", "--problem", path("series.yaml")});
        ASSERT_EQ(described.exitCode, 0) << described.err;
        EXPECT_EQ(described.out, fitted.out) << "the description's series is the command line's";
    }

    files.write("magnetic.yaml",
                "stack: vacuum | Fe 10 | Si\nmaterials: {Fe: {formula: Fe, mass_density: 7.87, "
                "magnetic_moment: 2.2}}\n");
    // Options that are refused when the series is given as a sample. Each message is a fragment
    // that must occur in the error output.
    const struct {
        const char* label;
        std::vector<std::string> args;
        std::string message;
    } refused[] = {
        {"magnetic", {"--sample", path("magnetic.yaml")}, "is magnetic: a series fits single curves"},
        {"a function the media do not choose", {"--sample", sample, "--function", "Tessan_imagAll"},
         "the sample's media choose TessanAll, not Tessan_imagAll"},
        {"a shared name the sample lacks", {"--sample", sample, "--shared", "roughnessBacking"},
         "unknown parameter 'roughnessBacking'"},
        {"save-sample", {"--sample", sample, "--save-sample", path("fitted.yaml")},
         "--save-sample writes one sample"},
        {"neither model nor sample", {}, "--model FILE or --sample FILE is needed"},
    };
    for (const auto& c : refused) {
        std::vector<std::string> args = {"fit"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // Goes behind the case's own options, so that the curves directly follow --series.
        args.push_back("--series");
        args.insert(args.end(), curves.begin(), curves.end());
        ProgramRun program = runProgram(TESSAN_HOST_PROGRAM, args);
        EXPECT_EQ(program.exitCode, 2) << c.label << "\n" << program.err;
        EXPECT_NE(program.err.find(c.message), std::string::npos) << c.label << "\n" << program.err;
        EXPECT_EQ(program.out, "") << c.label;
    }
}

// Every case adds options to the complete command of run(), which could be fitted as it stands, so
// the refusal comes from what was added. The case with both model and sample works because run()
// already passes --model.
TEST_F(CliSeries, RefusesBadCombinationsWithExit2BeforeAnyWork) {
    const struct {
        const char* label;
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {"values not one per file", {"--series-values", "1", "2"},
         "--series-values gives 2 values for 3 files; give one per file"},
        {"two sources of values", {"--series-values", "1", "2", "3", "--series-regex", "(\\d+)"},
         "three ways to give the series values"},
        {"shared unknown", {"--shared", "thickness9"},
         "tessan-host fit: shared parameter thickness9: unknown parameter 'thickness9'"},
        {"shared held", {"--shared", "sld1"}, "shared parameter sld1 is held"},
        {"shared with independent", {"--shared", "roughness1", "--independent"},
         "--shared fits the series as one problem"},
        {"shared by de", {"--shared", "roughness1", "--method", "de"}, "by lm; give no --method de"},
        {"prior on a shared name", {"--shared", "roughness1", "--prior", "roughness1=5:0.5"},
         "the prior on roughness1: a shared parameter's prior would count once per curve"},
        {"two starts", {"--warm-start", "--independent"}, "two ways to start the fits"},
        {"with --data", {"--data", "x.dat"}, "--series names the data files; give no --data"},
        {"with --problem", {"--problem", "x.yaml"}, "--series and --problem"},
        {"mcmc", {"--method", "mcmc"}, "a series is fitted by lm or de"},
        {"spin pairs", {"--function", "Tessan_bmagAll"}, "a series fits single curves; Tessan_bmagAll fits spin pairs"},
        {"save-model", {"--save-model", "m.txt"}, "--save-model writes one model"},
        {"model and sample", {"--sample", "s.yaml"}, "--sample and --model are two ways"},
        {"probe without a sample", {"--probe", "xray"}, "describe how a --sample FILE is seen"},
        {"bad pattern", {"--series-regex", "T(\\d+"}, "--series-regex 'T(\\d+': missing )"},
        {"unknown varied name", {"--vary", "thickness7=1:2"}, "unknown parameter 'thickness7'"},
        {"output over a file of the series", {"-o", "SERIES0"}, "is the same file as --series"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> extra = c.args;
        // Replaces the placeholder by the path of the first curve, so that -o would overwrite one
        // of the inputs.
        for (std::string& arg : extra)
            if (arg == "SERIES0") arg = curves[0];
        // Asks for a report in every case, so that its absence afterwards shows that the refusal
        // came before any output was written.
        extra.insert(extra.end(), {"--report", path("r.json")});
        ProgramRun program = run(extra);
        EXPECT_EQ(program.exitCode, 2) << c.label << "\n" << program.err;
        EXPECT_NE(program.err.find(c.message), std::string::npos) << c.label << "\n" << program.err;
        EXPECT_EQ(program.out, "") << c.label;
        EXPECT_FALSE(std::filesystem::exists(path("r.json"))) << c.label;
    }
    // The opposite case: a fit of a single file with --strict, an option that is accepted only
    // together with --series.
    std::vector<std::string> noSeries = {"fit", "--model", model, "--data", curves[0], "--vary",
                                         "thickness1=80:160", "--strict"};
    ProgramRun alone = runProgram(TESSAN_HOST_PROGRAM, noSeries);
    EXPECT_EQ(alone.exitCode, 2);
    EXPECT_NE(alone.err.find("belong to --series FILE..."), std::string::npos) << alone.err;
}

}  // namespace
