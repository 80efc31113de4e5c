// Samples in the model language through tessan-host: `sample` on the real measurement's
// header, a fit from a sample written back and read again to the same curve, the fitted
// .ort's header read back as a sample, and the inputs refused before anything is written.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/host/run_program.h"
#include "tests/host/scratch_directory.h"

namespace {

// Runs the host program as a separate process and judges it by exit code, printed text and the
// files it leaves. Before each test the fixture computes a noise-free curve from a known film and
// saves it as a data file in a scratch directory. Some tests fit that data from a film slightly
// off and expect the known values back; others make or bring their own data. Saved results are fed
// back into the program to check that nothing is lost on the way. The last test gives it bad input
// and expects an error and no output file.
const char kTruth[] =
    "stack: air | SiO2 2 | Fe 7 | Si\n"
    "materials:\n"
    "  Fe: {formula: Fe, mass_density: 7.87}\n"
    "  SiO2: {formula: SiO2, mass_density: 2.2}\n"
    "globals:\n"
    "  roughness: {magnitude: 3, unit: angstrom}\n";

// The same film 5 % off, the varied values marked in the file.
const char kStart[] =
    "stack: air | SiO2 2 | iron | Si\n"
    "layers:\n"
    "  iron: {material: Fe, thickness: {magnitude: 6.7, vary: [5, 9]}, roughness: {magnitude: 0.35, vary: [0.05, 1]}}\n"
    "materials:\n"
    "  Fe: {formula: Fe, mass_density: 7.87}\n"
    "  SiO2: {formula: SiO2, mass_density: 2.2}\n"
    "globals:\n"
    "  roughness: {magnitude: 3, unit: angstrom}\n";

// The program path comes from the TESSAN_HOST_PROGRAM macro. Callers read exitCode, out and err
// separately, since results are expected on out, and notes and errors on err.
ProgramRun host(std::vector<std::string> args) { return runProgram(TESSAN_HOST_PROGRAM, args); }

// googletest builds a new fixture object for each test, so files and data are not carried from one
// test to the next.
class CliSample : public ::testing::Test {
protected:
    // The ASSERT here is fatal: if the curve cannot be computed, googletest skips the test body,
    // and the failure shows up as this one and not as a bad fit.
    void SetUp() override {
        const std::string truth = files.write("truth.yaml", kTruth);
        ProgramRun curve = host({"reflect", "--sample", truth, "--q-range", "0.01", "0.25", "150",
                                 "--dq", "0.002"});
        ASSERT_EQ(curve.exitCode, 0) << curve.err;
        std::string text;
        // The first output line is a heading, so reading starts after the first newline.
        double q = 0, r = 0;
        size_t at = curve.out.find('\n') + 1;
        // Each pass reads one row, then moves past its newline. After the last row the text left
        // is empty, sscanf no longer returns 2, and the loop ends.
        while (std::sscanf(curve.out.c_str() + at, "%lf %lf", &q, &r) == 2) {
            char line[96];
            // With 17 significant digits a double survives being written and read back. The third
            // column is the error, set to 3 % of R. A number takes at most 24 characters, so a row
            // needs at most 76 of the 96 bytes.
            std::snprintf(line, sizeof line, "%.17g %.17g %.17g\n", q, r, 0.03 * r);
            text += line;
            at = curve.out.find('\n', at) + 1;
        }
        data = files.write("data.dat", text);
    }
    // Gives the path of a file in the scratch directory without creating it, for files the program
    // itself is to write.
    std::string path(const std::string& name) const { return files.path() + "/" + name; }

    ScratchDirectory files;
    std::string data;
};

// The header of a real measurement, cut to what a reader needs, its model as written.
const char kMeasuredHeader[] =
    "# # ORSO reflectivity data file | 1.0 standard | YAML encoding | https://www.reflectometry.org/\n"
    "# data_source:\n"
    "#   experiment:\n"
    "#     probe: neutron\n"
    "#   sample:\n"
    "#     name: prist4\n"
    "#     sample_parameters:\n"
    "#       tempMean: {magnitude: -9999.0}\n"
    "#     model:\n"
    "#       stack: vacuum | Al2O3 2 | Ti0.27Co0.73 9.3 | Si\n"
    "# columns:\n"
    "# - {name: Qz, unit: 1/angstrom, physical_quantity: normal momentum transfer}\n"
    "# - {name: R, unit: '', physical_quantity: specular reflectivity}\n"
    "# - {error_of: R, error_type: uncertainty, value_is: sigma}\n"
    "# - {error_of: Qz, error_type: resolution, value_is: sigma}\n"
    "# # Qz (1/angstrom)    R ()                   sR                     sQz\n"
    "2.1999999999999997e-03 4.7241193897215048e-03 4.7241193897215048e-03 1.9999999999999987e-04\n"
    "3.0000000000000001e-03 4.9441079014990305e-03 2.8632759811688313e-03 2.0000000000000009e-04\n";

TEST_F(CliSample, ShowsTheModelInAMeasurementsHeader) {
    // The stack gives 2 and 9.3 in nanometres, and the program prints ångström: the alloy shows as
    // 93 and the total as 20 + 93 = 113 A.
    ProgramRun run = host({"sample", files.write("measured.ort", kMeasuredHeader)});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const char* row : {"function  Tessan_imagAll", "Ti0.27Co0.73", "Al2O3.thickness", "93",
                            "sldBacking", "total thickness  113 A"})
        EXPECT_NE(run.out.find(row), std::string::npos) << row << "\n" << run.out;
    // The alloy has no density in the file: its estimate is said, not hidden.
    EXPECT_NE(run.err.find("Ti0.27Co0.73: no density given; estimated"), std::string::npos) << run.err;

    // reflect compares a measurement with the model its own header holds.
    const std::string measured = files.path() + "/measured.ort";
    // Neither --data nor --q-range is given, so both the model and the measured points have to
    // come from this one file.
    ProgramRun reflect = host({"reflect", "--sample", measured});
    ASSERT_EQ(reflect.exitCode, 0) << reflect.err;
    EXPECT_NE(reflect.out.find("# Q\tR_model\tR\tdR\tresidual"), std::string::npos) << reflect.out;
    EXPECT_NE(reflect.err.find("chi^2 per point"), std::string::npos) << reflect.err;
    // A Q range of its own computes the model alone.
    ProgramRun range = host({"reflect", "--sample", measured, "--q-range", "0.01", "0.1", "5"});
    ASSERT_EQ(range.exitCode, 0) << range.err;
    // A residual needs measured points, so its absence shows that the file's data columns were
    // left out.
    EXPECT_EQ(range.out.find("residual"), std::string::npos) << range.out;
}

TEST_F(CliSample, FitsASampleAndItsSavedFormsGiveTheFittedCurveToTheBit) {
    const std::string start = files.write("start.yaml", kStart);
    // Two values are varied by marks in the file, the oxide thickness by --vary. The option's
    // range is in ångström: 10:30 brackets the true 20, written as 2 in the sample.
    ProgramRun fit = host({"fit", "--sample", start, "--data", data, "--dq", "0.002", "--vary",
                           "SiO2.thickness=10:30", "--save-sample", path("fitted.yaml"), "-o",
                           path("table.txt")});
    ASSERT_EQ(fit.exitCode, 0) << fit.err;
    // The text is matched up to 70 and any digits after it are free, but the spaces count, so a
    // change in column width breaks this check.
    EXPECT_NE(fit.out.find("iron.thickness      70"), std::string::npos) << fit.out;
    const std::string saved = files.read("fitted.yaml");
    // The saved file is in ångström while the start file was in nanometres, so the range [5, 9]
    // must come back as [50, 90] along with the values.
    for (const char* part : {"length_unit: angstrom", "vary: [50, 90]", "value_is: sigma",
                             "SiO2.thickness: {magnitude: 20"})
        EXPECT_NE(saved.find(part), std::string::npos) << part << "\n" << saved;
    // No --dq is passed this time, although the fit had 0.002. The outputs can agree only if the
    // saved sample brings the resolution with it.
    ProgramRun again = host({"reflect", "--sample", path("fitted.yaml"), "--data", data, "-o",
                             path("again.txt")});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    // The whole text is compared, so one differing digit in any row fails.
    EXPECT_EQ(files.read("again.txt"), files.read("table.txt"));

    // The fitted .ort carries the sample in its header: the same coefficients come back.
    ProgramRun ort = host({"fit", "--sample", start, "--data", data, "--dq", "0.002", "--vary",
                           "SiO2.thickness=10:30", "-o", path("fitted.ort")});
    ASSERT_EQ(ort.exitCode, 0) << ort.err;
    ProgramRun fromYaml = host({"sample", path("fitted.yaml")});
    ProgramRun fromOrt = host({"sample", path("fitted.ort")});
    ASSERT_EQ(fromOrt.exitCode, 0) << fromOrt.err;
    // Drops what is printed before the word "function", so only the part from there on is
    // compared. If the word is missing, substr throws and the test fails.
    const auto wave = [](const std::string& text) { return text.substr(text.find("function")); };
    EXPECT_EQ(wave(fromOrt.out), wave(fromYaml.out));
}

// A laboratory scan fitted with its film as a sample: the sample's photon energy from
// --energy, the angles turned into Q by the instrument's own two lines.
TEST_F(CliSample, ALabScanIsFittedWithItsFilmAsASample) {
    const std::string examples = TESSAN_SOURCE_DIR "/docs/examples/";
    // Uses the example files in the source tree, not the fixture's curve. The beam width starts at
    // 0.08 and must reach 0.1, ten times the tolerance checked below, so a fit that does not move
    // it fails.
    ProgramRun fit = host({"fit", "--sample", examples + "pt-lab-sample.yaml", "--energy", "8.048",
                           "--data", examples + "pt-lab-scan.dat", "--columns",
                           "scan,2theta,counts,time,attenuation", "--wavelengths",
                           "1.54056:1,1.54439:0.5", "--footprint", "gaussian", "--beam-width", "0.08",
                           "--sample-length", "10", "--dtheta", "0.01", "--vary",
                           "thetaOffset=-0.05:0.05", "--vary", "beamWidth=0.03:0.3", "--report",
                           files.path() + "/lab.json"});
    ASSERT_EQ(fit.exitCode, 0) << fit.err;
    const nlohmann::json report = nlohmann::json::parse(files.read("lab.json"));
    // The scan was made with 250 Å of platinum, a 0.1 mm beam and a zero 0.01° off.
    EXPECT_NEAR(report["parameters"]["film.thickness"]["value"].get<double>(), 250.0, 0.1);
    EXPECT_NEAR(report["parameters"]["beamWidth"]["value"].get<double>(), 0.1, 0.002);
    EXPECT_NEAR(report["parameters"]["thetaOffset"]["value"].get<double>(), 0.01, 3e-4);
}

TEST_F(CliSample, AFitDescriptionTakesASampleInPlaceOfAModel) {
    files.write("start.yaml", kStart);
    // The description names start.yaml and data.dat without a directory; both lie beside it in the
    // scratch directory. Measurement a varies the iron density for itself, and b alone gets its
    // own iron roughness.
    const std::string description = files.write(
        "fit.yaml",
        "sample: start.yaml\n"
        "measurements:\n"
        "  - {label: a, data: data.dat, dq: 0.002, parameters: {Fe.mass_density: [7, 8.5]}}\n"
        "  - {label: b, data: data.dat, dq: 0.002}\n"
        "parameters:\n"
        "  SiO2.thickness: [10, 30]\n"
        "  b.iron.roughness: [0.5, 10]\n");
    // Both measurements read the same curve, so the fit should return to the true film: a density
    // of 7.87 in a, and 3 Å roughness in b. The density in b is not varied and must be listed as
    // held.
    ProgramRun fit = host({"fit", "--problem", description});
    ASSERT_EQ(fit.exitCode, 0) << fit.err;
    // Dotted sample names are shared unless a label claims them.
    for (const char* row : {"SiO2.thickness      20", "iron.thickness      70", "a.Fe.mass_density   7.87",
                            "b.Fe.mass_density   7.87                    held", "b.iron.roughness    3"})
        EXPECT_NE(fit.out.find(row), std::string::npos) << row << "\n" << fit.out;
}

TEST_F(CliSample, AMagneticSampleIsFittedToItsSpinPair) {
    const std::string truth = files.write(
        "magnetic.yaml", "stack: air | m 10 | Si\n"
                         "materials: {m: {formula: Fe, mass_density: 7.87, magnetic_moment: {magnitude: 2.2, vary: [1.5, 2.5]}}}\n");
    // Here one run gives two reflectivities per Q, one for each spin state, so the loop below
    // reads three numbers a row and splits them into two files.
    ProgramRun spins = host({"reflect", "--sample", truth, "--q-range", "0.01", "0.2", "80"});
    ASSERT_EQ(spins.exitCode, 0) << spins.err;
    EXPECT_NE(spins.err.find("computed without absorption"), std::string::npos) << spins.err;
    std::string up, down;
    double q = 0, rUp = 0, rDown = 0;
    for (size_t at = spins.out.find('\n') + 1;
         std::sscanf(spins.out.c_str() + at, "%lf %lf %lf", &q, &rUp, &rDown) == 3;
         at = spins.out.find('\n', at) + 1) {
        char line[200];
        std::snprintf(line, sizeof line, "%.17g %.17g %.17g\n", q, rUp, 0.03 * rUp);
        up += line;
        std::snprintf(line, sizeof line, "%.17g %.17g %.17g\n", q, rDown, 0.03 * rDown);
        down += line;
    }
    files.write("up.dat", up);
    files.write("down.dat", down);
    // Only the moment differs from the truth, 2.0 against 2.2, and its range [1.5, 2.5] holds
    // both.
    files.write("start.yaml", "stack: air | m 10 | Si\n"
                              "materials: {m: {formula: Fe, mass_density: 7.87, magnetic_moment: {magnitude: 2.0, vary: [1.5, 2.5]}}}\n");
    // The up and down files form one measurement, so a single moment has to explain both curves.
    ProgramRun fit = host({"fit", "--problem",
                           files.write("fit.yaml", "sample: start.yaml\n"
                                                   "measurements: [{data: {up: up.dat, down: down.dat}}]\n")});
    ASSERT_EQ(fit.exitCode, 0) << fit.err;
    EXPECT_NE(fit.out.find("function      Tessan_bmagAll"), std::string::npos) << fit.out;
    EXPECT_NE(fit.out.find("m.magnetic_moment   2.2"), std::string::npos) << fit.out;
}

// One bad command line. In args, "@" stands for the path of the sample file and "#" for the
// fixture's data file, as neither path is known when the table is written.
struct Refused {
    const char* label;
    const char* sample;  // written to s.yaml; empty: none
    std::vector<std::string> args;
    const char* words;
};

TEST_F(CliSample, RefusesBadInputBeforeWritingAnything) {
    const Refused rows[] = {
        {"xray without energy", kTruth, {"reflect", "--sample", "@", "--probe", "xray"}, "needs the photon energy"},
        {"energy out of range", kTruth, {"reflect", "--sample", "@", "--energy", "40"}, "from 0.03 to 30 keV"},
        {"probe without sample", "", {"reflect", "--probe", "xray"}, "describe how a --sample FILE"},
        {"unknown element", "stack: air | Qq2O 3 | Si", {"reflect", "--sample", "@"}, "s.yaml:1:"},
        {"block set by hand", kTruth, {"reflect", "--sample", "@", "--set", "Vmulrep=3"}, "sets the repeated block"},
        {"varied expression", "stack: air | a | Si\nlayers: {a: {material: Fe, thickness: \"2 * Si.roughness\"}}",
         {"fit", "--sample", "@", "--data", "#", "--vary", "a.thickness=1:3"}, "cannot vary"},
        {"unknown vary name", kTruth, {"fit", "--sample", "@", "--data", "#", "--vary", "Fe.thicknes=1:3"}, "unknown parameter 'Fe.thicknes'"},
        {"model and sample", kTruth, {"fit", "--sample", "@", "--model", "@", "--data", "#"}, "two ways to give the film"},
    };
    for (const Refused& row : rows) {
        const std::string sample = files.write("s.yaml", row.sample);
        std::vector<std::string> args = row.args;
        // Only an argument that is exactly "@" or "#" is replaced; one that merely contains the
        // sign stays as it is. The work is done on a copy because the table is const.
        for (std::string& a : args) a = a == "@" ? sample : a == "#" ? data : a;
        // Each row asks for an output file, otherwise its absence would prove nothing.
        args.insert(args.end(), {"-o", path("out.txt")});
        ProgramRun run = host(args);
        EXPECT_EQ(run.exitCode, 2) << row.label << ": " << run.err;
        EXPECT_NE(run.err.find(row.words), std::string::npos) << row.label << ": " << run.err;
        // fopen gives null when the file does not exist. The name is shared by all rows, so a file
        // written by one row also fails the rows after it; look at the first label reported.
        EXPECT_FALSE(std::fopen(path("out.txt").c_str(), "r")) << row.label;
    }
}

}  // namespace
