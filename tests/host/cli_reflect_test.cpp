// tessan-host reflect and functions, run as separate programs against the built module.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "tests/host/host_fixture.h"
#include "tests/host/run_program.h"
#include "tests/host/scratch_directory.h"
#include "tests/unit/cli/cli_xml.h"

namespace {

const char kFilmText[] = "# oxide and polymer\n2 1 2.07 6.36 2e-7 5\n15 3.47 0 3\n120 1.41 10 4\n";
const char kMagneticText[] = "1 1 0 0 2.07 0 1e-7 3\n200 8.02 5.12 4\n";
const char kAbsorbingText[] = "1 1 0 0 2.07 1e-7 2e-7 3\n120 4.5 3e-6 4\n";
// Q offset of the rows that shift Q (1/A): fringes move by far more than rounding.
const double kQOffset = 0.004;
const double kFwhmPerSigma = 2.3548200450309493;

std::string g17(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// A table as reflect writes it: "# NAME\tNAME..." then rows of numbers.
struct Table {
    std::vector<std::string> names;
    std::vector<std::vector<double>> columns;
    const std::vector<double>& operator[](const std::string& name) const {
        for (size_t c = 0; c < names.size(); ++c) {
            if (names[c] == name) return columns[c];
        }
        static const std::vector<double> none;
        ADD_FAILURE() << "no column " << name;
        return none;
    }
};

Table parseTable(const std::string& text) {
    Table table;
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line.rfind("# ", 0) != 0) {
        ADD_FAILURE() << "no header line in\n" << text;
        return table;
    }
    std::istringstream header(line.substr(2));
    for (std::string name; std::getline(header, name, '\t');) table.names.push_back(name);
    table.columns.resize(table.names.size());
    if (table.columns.empty()) return table;
    // The rows read with strtod straight from the text: tables of 10^5 rows stay quick
    // in unoptimised, sanitised builds.
    const std::string rows = text.substr(std::min(text.size(), line.size() + 1));
    const char* at = rows.c_str();
    for (size_t c = 0; *at != '\0'; c = (c + 1) % table.columns.size()) {
        char* end = nullptr;
        const double value = std::strtod(at, &end);
        if (end == at) break;
        table.columns[c].push_back(value);
        at = end;
    }
    return table;
}

// Numbers as call prints them: one per line, or real<TAB>imaginary.
std::vector<double> numbers(const std::string& text) {
    std::vector<double> values;
    const char* at = text.c_str();
    for (char* end = nullptr;; at = end) {
        const double value = std::strtod(at, &end);
        if (end == at) break;
        values.push_back(value);
    }
    return values;
}

std::string linesOf(const std::vector<double>& values) {
    std::string text;
    for (double value : values) text += g17(value) + "\n";
    return text;
}

class CliReflect : public HostFixture {
protected:
    ProgramRun run(const std::vector<std::string>& args) {
        return runProgram(TESSAN_HOST_PROGRAM, args);
    }
    std::string path(const std::string& name) const { return files.path() + "/" + name; }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(files.path())) {
            names.push_back(entry.path().filename());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    ScratchDirectory files;
    std::string film = files.write("film.txt", kFilmText);
};

// Measured-looking data at 12 Q values with 5 % error bars and a 3 % sigma resolution.
struct SampleData {
    std::vector<double> q, r, dr, sigma;
    SampleData() {
        for (int i = 0; i < 12; ++i) {
            double qi = 0.01 + 0.02 * i;
            q.push_back(qi);
            r.push_back(std::exp(-60.0 * qi) * (1.0 + 0.1 * std::sin(40.0 * qi)));
            dr.push_back(0.05 * r.back());
            sigma.push_back(0.03 * qi);
        }
    }
    std::string columns(bool withResolution) const {
        std::string text = "# Q R dR dQ(FWHM)\n";
        for (size_t i = 0; i < q.size(); ++i) {
            text += g17(q[i]) + "  " + g17(r[i]) + ", " + g17(dr[i]);
            if (withResolution) text += "\t" + g17(sigma[i] * kFwhmPerSigma);
            text += "\n";
        }
        return text;
    }
    std::string orso() const {
        std::string text =
            "# # ORSO reflectivity data file | 1.0 standard | YAML encoding\n"
            "# data_source:\n#   owner: {name: tests}\n"
            "# columns:\n"
            "# - {name: Qz, unit: 1/angstrom, physical_quantity: normal momentum transfer}\n"
            "# - {name: R, physical_quantity: reflectivity}\n"
            "# - {error_of: R, error_type: uncertainty, value_is: sigma}\n"
            "# - {error_of: Qz, error_type: resolution, value_is: sigma}\n"
            "# # Qz (1/angstrom)  R  sR  sQz (1/angstrom)\n";
        for (size_t i = 0; i < q.size(); ++i) {
            text += g17(q[i]) + " " + g17(r[i]) + " " + g17(dr[i]) + " " + g17(sigma[i]) + "\n";
        }
        return text;
    }
    std::string igorText() const {
        std::string text = "IGOR\nWAVES/D\tqq\trr\tdrr\tdqq\nBEGIN\n";
        for (size_t i = 0; i < q.size(); ++i) {
            text += "\t" + g17(q[i]) + "\t" + g17(r[i]) + "\t" + g17(dr[i]) + "\t" +
                    g17(sigma[i] * kFwhmPerSigma) + "\n";
        }
        return text + "END\nX SetScale d 0,0,\"\", qq\n";
    }
};

TEST_F(CliReflect, TheBuiltInExampleGivesATableAndAPlot) {
    ProgramRun program = run({"reflect", "--plot", path("r.svg"), "-o", path("r.txt")});
    ASSERT_EQ(program.exitCode, 0) << program.err;
    EXPECT_EQ(program.out, "");
    EXPECT_EQ(program.err, "");
    Table table = parseTable(files.read("r.txt"));
    ASSERT_EQ(table.names, (std::vector<std::string>{"Q", "R_model"}));
    ASSERT_EQ(table["Q"].size(), 300u);
    EXPECT_EQ(table["Q"].front(), 0.005);
    EXPECT_EQ(table["Q"].back(), 0.3);
    // Silicon under D2O: total reflection below the critical edge, then a decay.
    EXPECT_NEAR(table["R_model"].front(), 1.0, 1e-6);
    EXPECT_LT(table["R_model"].back(), 1e-5);

    xmltest::Reader reader(files.read("r.svg"));
    std::unique_ptr<xmltest::Element> root = reader.document();
    ASSERT_TRUE(root) << reader.error();
    EXPECT_EQ(root->name, "svg");
    // The extension chooses the format.
    for (const char* name : {"r.pdf", "r.PNG"}) {
        program = run({"reflect", "--plot", path(name), "-o", path("r.txt")});
        ASSERT_EQ(program.exitCode, 0) << program.err;
        EXPECT_EQ(files.read(name).substr(1, 3), name[2] == 'p' ? "PDF" : "PNG") << name;
    }

    // Without -o the same table goes to standard output.
    program = run({"reflect"});
    EXPECT_EQ(program.exitCode, 0) << program.err;
    EXPECT_EQ(program.out, files.read("r.txt"));
}

TEST_F(CliReflect, CallAndReflectAgreeOnTheSameWaves) {
    SampleData sample;
    std::string magnetic = files.write("magnetic.txt", kMagneticText);
    std::string q = files.write("q.txt", linesOf(sample.q));
    std::vector<double> qAndResolution = sample.q;
    for (double s : sample.sigma) qAndResolution.push_back(s * kFwhmPerSigma);
    std::string qdq = files.write("qdq.txt", linesOf(qAndResolution));
    std::string plain = files.write("plain.dat", sample.columns(false));
    std::string smeared = files.write("smeared.dat", sample.columns(true));
    // The points of the data from the third to the tenth: a Q window with a point on
    // each of its ends, which it keeps.
    const std::vector<double> inWindow(sample.q.begin() + 2, sample.q.begin() + 10);
    std::string windowQ = files.write("window_q.txt", linesOf(inWindow));
    // "TABLE_Q" stands for the Q column of reflect's table, as a wave file, and
    // "SHIFTED_Q" for that column plus kQOffset.
    const struct {
        std::vector<std::string> reflect;
        std::vector<std::string> call;
        std::vector<std::string> columns;
    } cases[] = {
        {{"--model", film, "--data", plain}, {"TessanAll", "--coef", film, "--x", q}, {"R_model"}},
        {{"--model", film, "--data", smeared},
         {"TessanAll", "--coef", film, "--x", qdq, "--points", "12"},
         {"R_model"}},
        {{"--model", film, "--data", smeared, "--set", "V_gausspoints=7"},
         {"TessanAll", "--coef", film, "--x", qdq, "--points", "12", "--set", "V_gausspoints=7"},
         {"R_model"}},
        {{"--model", film, "--q-range", "0.01", "0.23", "12", "--function", "parrattReflectance"},
         {"parrattReflectance", "--coef", film, "--x", "TABLE_Q"},
         {"Re_r"}},
        {{"--model", film, "--q-range", "0.01", "0.23", "12", "--function", "parrattReflectance",
          "--q-offset", g17(kQOffset)},
         {"parrattReflectance", "--coef", film, "--x", "SHIFTED_Q"},
         {"Re_r"}},
        {{"--model", film, "--data", plain, "--q-min", g17(inWindow.front()), "--q-max",
          g17(inWindow.back())},
         {"TessanAll", "--coef", film, "--x", windowQ},
         {"R_model"}},
        {{"--model", magnetic, "--q-range", "0.01", "0.2", "9", "--log", "--function",
          "Tessan_bmagAll"},
         {"Tessan_bmagAll", "--coef", magnetic, "--x", "TABLE_Q", "--y-complex"},
         {"R_up", "R_down"}},
        // More points than reflect gives the plug-in in one call (2^15): the blocks of
        // one curve and of two meet without a gap or an overlap.
        {{"--model", film, "--q-range", "0.01", "0.3", "32773"},
         {"TessanAll", "--coef", film, "--x", "TABLE_Q"},
         {"R_model"}},
        {{"--model", magnetic, "--q-range", "0.01", "0.2", "32773", "--function", "Tessan_bmagAll"},
         {"Tessan_bmagAll", "--coef", magnetic, "--x", "TABLE_Q", "--y-complex"},
         {"R_up", "R_down"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"reflect", "-o", path("t.txt")};
        args.insert(args.end(), c.reflect.begin(), c.reflect.end());
        ProgramRun reflected = run(args);
        ASSERT_EQ(reflected.exitCode, 0) << reflected.err;
        Table table = parseTable(files.read("t.txt"));
        std::string tableQ = files.write("table_q.txt", linesOf(table["Q"]));
        std::vector<double> shifted = table["Q"];
        for (double& q : shifted) q += kQOffset;
        std::string shiftedQ = files.write("shifted_q.txt", linesOf(shifted));
        std::vector<std::string> callArgs = {"call"};
        for (const std::string& arg : c.call)
            callArgs.push_back(arg == "TABLE_Q" ? tableQ : arg == "SHIFTED_Q" ? shiftedQ : arg);
        ProgramRun called = run(callArgs);
        ASSERT_EQ(called.exitCode, 0) << called.err;
        std::vector<double> got;
        for (size_t i = 0; i < table["Q"].size(); ++i) {
            for (const std::string& column : c.columns) got.push_back(table[column][i]);
        }
        EXPECT_EQ(got, numbers(called.out)) << c.call[0];
    }

    // A point function is called once per Q, at the measured Q plus the offset.
    std::string absorbing = files.write("absorbing.txt", kAbsorbingText);
    const struct {
        const char* function;
        std::string model;
        double offset;
    } points[] = {{"Tessan", film, 0.0},
                  {"Tessan", film, kQOffset},
                  {"Tessan_imag", absorbing, kQOffset}};
    for (const auto& p : points) {
        std::vector<std::string> args = {"reflect", "--function", p.function, "--model", p.model,
                                         "--data", plain};
        if (p.offset != 0.0) args.insert(args.end(), {"--q-offset", g17(p.offset)});
        ProgramRun reflected = run(args);
        ASSERT_EQ(reflected.exitCode, 0) << reflected.err;
        Table table = parseTable(reflected.out);
        EXPECT_EQ(table["Q"], sample.q) << "the table shows the measured Q";
        for (size_t i : {size_t{0}, size_t{11}}) {
            ProgramRun called =
                run({"call", p.function, "--coef", p.model, "--q", g17(sample.q[i] + p.offset)});
            EXPECT_EQ(numbers(called.out), std::vector<double>{table["R_model"][i]})
                << p.function << " with offset " << p.offset << " at Q " << sample.q[i];
        }
    }
}

TEST_F(CliReflect, OrsoColumnsAndIgorTextGiveTheSameSmearedCurveAndChiSquared) {
    SampleData sample;
    std::string orso = files.write("d.ort", sample.orso());
    std::string columns = files.write("d.dat", sample.columns(true));
    std::string igor = files.write("d.itx", sample.igorText());
    std::string unsmeared = files.write("u.dat", sample.columns(false));
    std::vector<Table> tables;
    std::vector<std::string> chiLines;
    for (const std::string& data : {orso, columns, igor, unsmeared}) {
        ProgramRun program = run({"reflect", "--model", film, "--data", data});
        ASSERT_EQ(program.exitCode, 0) << program.err;
        tables.push_back(parseTable(program.out));
        // The last line; the one before says what smeared the curve (tested below).
        chiLines.push_back(program.err.substr(program.err.rfind('\n', program.err.size() - 2) + 1));
    }
    ASSERT_EQ(tables[0].names, (std::vector<std::string>{"Q", "R_model", "R", "dR", "residual"}));
    for (int t : {1, 2}) {
        EXPECT_EQ(tables[t]["R_model"], tables[0]["R_model"]) << t;
        EXPECT_EQ(chiLines[t], chiLines[0]);
    }
    // The resolution matters: the smeared fringes differ from the bare curve.
    double largest = 0;
    for (size_t i = 0; i < sample.q.size(); ++i) {
        largest =
            std::max(largest, std::fabs(tables[0]["R_model"][i] / tables[3]["R_model"][i] - 1));
    }
    EXPECT_GT(largest, 0.01);

    // chi^2 per point is the mean squared residual.
    double sum = 0;
    for (double residual : tables[0]["residual"]) sum += residual * residual;
    char expected[80];
    std::snprintf(expected, sizeof expected, "chi^2 per point: %.6g (12 points)\n", sum / 12);
    EXPECT_EQ(chiLines[0], expected);

    // Read as FWHM, the ORSO sigma gives a narrower resolution and another curve.
    ProgramRun program = run({"reflect", "--model", film, "--data", orso, "--resolution", "fwhm"});
    ASSERT_EQ(program.exitCode, 0) << program.err;
    EXPECT_NE(parseTable(program.out)["R_model"], tables[0]["R_model"]);

    // An Igor Text table holds the same columns as waves.
    program = run({"reflect", "--model", film, "--data", orso, "-o", path("fit.itx")});
    ASSERT_EQ(program.exitCode, 0) << program.err;
    std::string itx = files.read("fit.itx");
    EXPECT_EQ(itx.rfind("IGOR\nWAVES/D\tQ\tR_model\tR\tdR\tresidual\nBEGIN\n", 0), 0u) << itx;
    EXPECT_EQ(std::count(itx.begin(), itx.end(), '\n'), 4 + 12);
    EXPECT_EQ(itx.substr(itx.size() - 4), "END\n");
}

// A measured ORSO file whose zero-count bins (R = 0, sR = 0) are left out with one warning.
TEST_F(CliReflect, AMeasuredFileIsComparedWithoutItsZeroCountBins) {
    const std::string measured = TESSAN_SOURCE_DIR "/tests/data/prist5_10K_m_025.Rqz.ort";
    ProgramRun program = run({"reflect", "--model", film, "--data", measured, "-o", path("t.txt")});
    ASSERT_EQ(program.exitCode, 0) << program.err;
    const std::string warning =
        "warning: " + measured + ": 8 of 79 points have dR = 0 and are left out (the first at line 47)\n";
    EXPECT_EQ(program.err.rfind(warning, 0), 0u) << program.err;
    EXPECT_EQ(program.err.find("warning", 1), std::string::npos) << program.err;
    Table table = parseTable(files.read("t.txt"));
    ASSERT_EQ(table["dR"].size(), 71u);
    for (double dr : table["dR"]) EXPECT_GT(dr, 0);
}

TEST_F(CliReflect, TheSummarySaysWhatSmearedTheCurveAndWhichPointsCount) {
    SampleData sample;
    const std::string orso = files.write("d.ort", sample.orso());
    const std::string columns = files.write("d.dat", sample.columns(true));
    const std::string bare = files.write("u.dat", sample.columns(false));
    const std::string windowed = files.write("w.txt", std::string(kFilmText) + "# host qMin = 0.05\n");
    const struct {
        std::vector<std::string> args;
        std::string summary;
    } cases[] = {
        {{"--data", orso}, "the dQ column of " + orso + ", read as sigma; Q window: all 12 points"},
        {{"--data", orso, "--resolution", "fwhm"}, "the dQ column of " + orso + ", read as FWHM"},
        {{"--data", columns, "--q-min", "0.05", "--q-max", "0.2"},
         "read as FWHM; Q window: 0.05 <= Q <= 0.2 \u00c5\u207b\u00b9: 8 of 12 points"},
        {{"--data", columns, "--dq", "0.002"}, "a constant dQ = 0.002 \u00c5\u207b\u00b9 (FWHM)"},
        {{"--data", bare, "--dq-percent", "4", "--resolution", "sigma"}, "dQ/Q = 4 % (sigma)"},
        {{"--data", bare}, "none: the data have no dQ column and no constant resolution is given"},
        {{"--data", columns, "--function", "Tessan"}, "none: Tessan does not smear"},
        // The window a saved model records, unless the command line gives one.
        {{"--data", bare, "--model", windowed}, "Q window: Q >= 0.05 \u00c5\u207b\u00b9: 10 of 12 points"},
        {{"--data", bare, "--model", windowed, "--q-min", "0.2"}, "Q window: Q >= 0.2 \u00c5\u207b\u00b9: 2 of 12"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"reflect", "-o", path("t.txt")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string shown;
        for (const std::string& arg : c.args) shown += " " + arg;
        ProgramRun program = run(args);
        ASSERT_EQ(program.exitCode, 0) << shown << "\n" << program.err;
        const size_t line = program.err.find("smearing: ");
        ASSERT_NE(line, std::string::npos) << shown << "\n" << program.err;
        EXPECT_NE(program.err.find(c.summary, line), std::string::npos) << shown << "\n" << program.err;
    }
}

TEST_F(CliReflect, SpinStatesGiveTwoCurvesAndTheAmplitudeALinearAxis) {
    ProgramRun program = run({"reflect", "--function", "Tessan_bmagAll", "--plot", path("m.svg")});
    ASSERT_EQ(program.exitCode, 0) << program.err;
    EXPECT_EQ(parseTable(program.out).names, (std::vector<std::string>{"Q", "R_up", "R_down"}));
    EXPECT_EQ(files.read("m.svg").rfind("<?xml", 0), 0u);

    program = run({"reflect", "--function", "parrattReflectance", "--plot", path("p.svg")});
    ASSERT_EQ(program.exitCode, 0) << program.err;
    Table table = parseTable(program.out);
    ASSERT_EQ(table.names, (std::vector<std::string>{"Q", "Re_r"}));
    EXPECT_LT(table["Re_r"].front(), -0.9);  // total reflection from a denser backing
    EXPECT_EQ(files.read("p.svg").rfind("<?xml", 0), 0u);
}

TEST_F(CliReflect, WrongInputIsRefusedWithTheFileAndLineAndLeavesNoOutput) {
    SampleData sample;
    std::string data = files.write("d.dat", sample.columns(true));
    std::string missing = path("missing.txt");
    std::string badModel = files.write("bad.txt", "2 1 2.07 6.36\n2e-7 five\n");
    std::string shortModel = files.write("short.txt", "2 1 2.07 6.36 2e-7 5\n15 3.47 0 3\n");
    // One layer and a one-layer block: 6 + 4 + 4 entries, which two block layers do not fit.
    std::string blockModel =
        files.write("block.txt", "1 1 2.07 6.36 2e-7 5 15 3.47 0 3 50 1 0 3\n");
    std::string badData = files.write("bad.dat", "# Q R dR\n0.01 1 0.1\n0.02 1,2 0.1\n");
    std::string ragged = files.write("ragged.dat", "0.01 1 0.1\n0.02 1 0.1\n0.03 1\n");
    std::string badOrso = files.write("bad.ort", "# # ORSO reflectivity data file\n0.01 1\n");
    std::string tooShort = files.write("one.dat", "0.01\n");
    std::string message10004 = plugin->declarations().messageFor(10004);
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--model", missing}, "cannot read '" + missing + "': No such file or directory"},
        {{"--model", badModel}, badModel + ":2: not a number: 'five'"},
        {{"--model", shortModel}, shortModel + ": code 10004: " + message10004},
        {{"--model", blockModel, "--set", "Vmullayers=2", "--set", "Vmulrep=3"},
         blockModel + ": code 10004: " + message10004},
        {{"--data", missing}, "cannot read '" + missing + "'"},
        {{"--data", badData}, badData + ":3: 4 columns, but line 2 has 3"},
        {{"--data", ragged}, ragged + ":3: 2 columns, but line 1 has 3"},
        {{"--data", badOrso}, badOrso + ": no '# columns:' list in the header"},
        {{"--data", tooShort}, tooShort + ":1: a data line needs at least two columns"},
        {{"--function", "Nope"}, "unknown function 'Nope'; the plug-in declares Tessan"},
        {{"--set", "Vmulrepp=2"}, "the plug-in reads no global 'Vmulrepp'"},
        {{"--set", "V_gausspoints=0"}, "at least 1 point"},
        {{"--set", "V_gausspoints=1e6"}, "at most 1024 points per Q"},
        {{"--set", "V_gausspoints=2.5"}, "--set V_gausspoints=2.5: the smearing takes a whole number of points per Q\n"},
        {{"--set", "Vmulrep=2.5"}, "--set Vmulrep=2.5: the plug-in reads Vmulrep as a whole number\n"},
        {{"--model", shortModel}, "(it holds 10 numbers; 2 layers need 6 + 4 \u00d7 2 = 14)"},
        {{"--set", "V_gausspoints"}, "--set needs NAME=VALUE"},
        // The plug-in would take |dQ|, and a NaN would smear nothing.
        {{"--data", data, "--dq=-0.001"}, "--dq must be a finite width of 0 or more, not -0.001"},
        {{"--dq-percent=-5"}, "--dq-percent must be a finite width of 0 or more, not -5"},
        {{"--dq", "nan"}, "--dq must be a finite width of 0 or more, not nan"},
        {{"--q-offset", "nan"}, "--q-offset must be a finite number, not nan"},
        {{"--model", files.write("host.txt", "0 1 2.07 6.36 2e-7 5\n# host dQ = -0.002\n")},
         "host.txt:2: host dQ must be a finite width of 0 or more, not -0.002"},
        {{"--function", "Tessan_bmagAll", "--data", data}, "two spin states"},
        {{"--function", "parrattReflectance", "--data", data}, "the amplitude Re r"},
        {{"--data", data, "--q-range", "0.01", "0.2", "10"}, "either --data or --q-range"},
        {{"--q-range", "0.2", "0.01", "10"}, "QMIN must be below QMAX"},
        {{"--q-range", "0.01", "0.2"}, "--q-range needs QMIN QMAX N"},
        {{"--q-range", "0.01", "0.2", "ten"}, "two numbers and a count"},
        {{"--resolution", "sigma"}, "none is given"},
        {{"--data", data, "--resolution", "hwhm"}, "fwhm or sigma, not 'hwhm'"},
        {{"--data", data, "--dtheta", "0.01"}, "holds Q, not angles: the dtheta applies to angle data"},
        {{"--columns", "2theta,r"}, "describe --data FILE; none is given"},
        {{"--data", data, "--plot-axis", "2theta"}, "--plot-axis 2theta draws angle data; " + data + " holds Q"},
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"--plugin", missing}, "cannot load module"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"reflect", "-o", path("out.txt"), "--plot",
                                         path("out.svg")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string shown;
        for (const std::string& arg : c.args) shown += " " + arg;
        ProgramRun program = run(args);
        EXPECT_EQ(program.exitCode, 2) << shown << "\n" << program.err;
        EXPECT_NE(program.err.find(c.message), std::string::npos) << shown << "\n" << program.err;
        EXPECT_EQ(program.out, "") << shown;
    }
    ProgramRun refused = run({"reflect", "-o", path("out.txt"), "--plot", path("r.jpg")});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("extension chooses the format: .svg, .pdf or .png"),
              std::string::npos)
        << refused.err;
    // A plot whose folder does not exist is found before any work, and keeps the table
    // from appearing too.
    ProgramRun program =
        run({"reflect", "-o", path("out.txt"), "--plot", path("no/such/dir/out.svg")});
    EXPECT_EQ(program.exitCode, 2);
    EXPECT_NE(program.err.find("--plot " + path("no/such/dir/out.svg") + ": the folder '" +
                               path("no/such/dir") + "' does not exist\n"),
              std::string::npos)
        << program.err;
    EXPECT_EQ(entries(),
              (std::vector<std::string>{"bad.dat", "bad.ort", "bad.txt", "block.txt", "d.dat",
                                        "film.txt", "host.txt", "one.dat", "ragged.dat",
                                        "short.txt"}));
}

TEST_F(CliReflect, SettingsThatChangeNothingAreWarnedAbout) {
    // The film has two layers; a one-layer block after them.
    std::string blockFilm =
        files.write("block.txt", "2 1 2.07 6.36 2e-7 5\n15 3.47 0 3\n120 1.41 10 4\n50 1 0 3\n");
    const struct {
        std::vector<std::string> args;
        std::string warning;
    } cases[] = {
        {{"--rq4"}, "warning: --rq4 changes only the plot, and no --plot FILE is given\n"},
        {{"--model", blockFilm, "--set", "Vmullayers=1", "--set", "Vmulrep=3", "--set",
          "Vappendlayer=5"},
         "warning: the repeated block is not evaluated: Vappendlayer = 5 lies beyond the "
         "model's 2 layers\n"},
        {{"--model", blockFilm, "--set", "Vmullayers=1", "--set", "Vmulrep=-2"},
         "warning: the repeated block is not evaluated: Vmulrep is -2, not a count of at "
         "least 1 copy\n"},
        {{"--set", "Vmullayers=1", "--set", "Vmulrep=2"},
         "warning: the repeated block is not evaluated: the model holds no block layers after "
         "its 2 layers\n"},
        {{"--model", blockFilm, "--set", "Vmullayers=1", "--set", "Vmulrep=2"}, ""},
        // Scale and background 0: a curve of zeros, which a log axis cannot show.
        {{"--model", files.write("zero.txt", "0 0 2.07 6.36 0 5\n"), "--plot", path("z.svg")},
         "warning: --plot " + path("z.svg") + ": 'model' is zero everywhere\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"reflect", "-o", path("t.txt")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ProgramRun program = run(args);
        EXPECT_EQ(program.exitCode, 0) << program.err;
        EXPECT_EQ(program.err, c.warning);
    }
}

TEST_F(CliReflect, OutputsNeverDestroyAFileAndEveryFailedWriteIsReported) {
    SampleData sample;
    std::string data = files.write("d.dat", sample.columns(false));
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    const struct {
        std::vector<std::string> args;
        std::string stdoutTarget;  // empty: collected
        int exitCode;
        std::string message;  // on standard error; empty: none
    } cases[] = {
        {{"-o", "/dev/null", "--plot", "/dev/null"}, "", 0, ""},
        {{"--plot", "/dev/full"}, "", 1, "cannot write '/dev/full': No space left on device"},
        {{}, "/dev/full", 1, "cannot write standard output: No space left on device"},
        // Streamed tables far longer than one piece of text.
        {{"-o", "/dev/full", "--q-range", "0.01", "0.3", "100000"}, "", 1,
         "cannot write '/dev/full': No space left on device"},
        {{"--q-range", "0.01", "0.3", "100000"}, "/dev/full", 1,
         "cannot write standard output: No space left on device"},
        {{}, kClosedStdout, 1, "cannot write standard output: Bad file descriptor"},
        {{"--data", data, "-o", data}, "", 2, "-o " + data + " is the same file as --data " + data},
        {{"--model", film, "-o", film}, "", 2, "is the same file as --model"},
        {{"-o", path("same.svg"), "--plot", path("same.svg")}, "", 2,
         "--plot " + path("same.svg") + " is the same file as -o"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"reflect"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string shown;
        for (const std::string& arg : args) shown += " " + arg;
        ProgramRun program = runProgram(TESSAN_HOST_PROGRAM, args, c.stdoutTarget);
        EXPECT_EQ(program.exitCode, c.exitCode) << shown << "\n" << program.err;
        if (!c.message.empty()) {
            EXPECT_NE(program.err.find(c.message), std::string::npos) << shown << "\n" << program.err;
        }
    }
    struct stat info;
    ASSERT_EQ(stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    EXPECT_EQ(files.read("d.dat"), sample.columns(false));
    EXPECT_EQ(files.read("film.txt"), kFilmText);

    // A FIFO is written through, and stays a FIFO.
    std::string received;
    std::thread reader([&] { received = files.read("fifo"); });
    ProgramRun program = run({"reflect", "-o", path("fifo")});
    reader.join();
    EXPECT_EQ(program.exitCode, 0) << program.err;
    EXPECT_EQ(parseTable(received).names, (std::vector<std::string>{"Q", "R_model"}));
    ASSERT_EQ(stat(path("fifo").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// AddressSanitizer keeps freed memory in quarantine, so peaks say nothing there.
#if defined(__SANITIZE_ADDRESS__)
TEST_F(CliReflect, DISABLED_ALongCurveHoldsLittleMoreThanItsQAndValues) {
#else
TEST_F(CliReflect, ALongCurveHoldsLittleMoreThanItsQAndValues) {
#endif
    // The table streams to its file and the curve is computed in blocks, so a million
    // points (16 MB of Q and R) add less than twice their arrays to the peak of a run of
    // ten points: building the table as text took eight times as much.
    const long points = 1000000;
    const long arraysKilobytes = 2 * points * 8 / 1024;
    long peaks[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        ProgramRun program = run({"reflect", "--q-range", "0.005", "0.3",
                                  std::to_string(i == 0 ? 10 : points), "-o", path("t.txt")});
        ASSERT_EQ(program.exitCode, 0) << program.err;
        peaks[i] = program.peakKilobytes;
    }
    EXPECT_LT(peaks[1] - peaks[0], 2 * arraysKilobytes) << peaks[0] << " KB for 10 points";
    ProgramRun table = run({"reflect", "--q-range", "0.005", "0.3", std::to_string(points)});
    ASSERT_EQ(table.exitCode, 0) << table.err;
    EXPECT_LT(table.peakKilobytes - peaks[0], 2 * arraysKilobytes) << "to standard output";
    EXPECT_EQ(table.out, files.read("t.txt"));
}

TEST_F(CliReflect, FunctionsListsTheDeclarationsInTableOrder) {
    ProgramRun program = run({"functions"});
    ASSERT_EQ(program.exitCode, 0) << program.err;
    size_t from = 0;
    for (const tessan::standin::FunctionDeclaration& function : plugin->declarations().functions) {
        std::string line = std::to_string(function.index) + "  " + function.name + "(";
        for (size_t p = 0; p < function.parameters.size(); ++p) {
            line +=
                (p ? ", " : "") + function.parameters[p].name +
                (function.parameters[p].kind == tessan::standin::ParamKind::Wave ? ": wave" : ": number");
        }
        size_t at = program.out.find(line + ")\n", from);
        EXPECT_NE(at, std::string::npos) << line << "\n" << program.out;
        from = at == std::string::npos ? from : at;
    }
    EXPECT_EQ(plugin->declarations().functions.size(), 6u);

    program = run({"functions", "--plugin", TESSAN_NULL_ENTRIES_MODULE_PATH});
    EXPECT_EQ(program.exitCode, 0);
    EXPECT_EQ(program.out,
              "0  Missing(coefWave: wave, x: number)\n    thread-safe; not provided by this "
              "module\n");
    program = run({"functions", "--verbose"});
    EXPECT_EQ(program.exitCode, 2);
    EXPECT_NE(program.err.find("unknown option '--verbose'"), std::string::npos);
}

TEST_F(CliReflect, HelpExplainsEveryOptionWithAnExample) {
    ProgramRun program = run({"reflect", "--help"});
    EXPECT_EQ(program.exitCode, 0);
    for (const char* option :
         {"--model FILE", "--data FILE", "--q-range QMIN QMAX N", "--log", "--function NAME",
          "--set NAME=VALUE", "-o, --output FILE", "--plot FILE", "--rq4", "--resolution fwhm|sigma",
          "--plugin PATH", ".ort", ".itx", "0.005 0.3 300", "chi^2", "--q-offset NUMBER",
          "--dq NUMBER", "--dq-percent NUMBER", "--q-min NUMBER", "--q-max NUMBER",
          "tessan-host reflect --plot reflectivity.svg"}) {
        EXPECT_NE(program.out.find(option), std::string::npos) << option;
    }
    program = run({"functions", "--help"});
    EXPECT_EQ(program.exitCode, 0);
    EXPECT_NE(program.out.find("examples:\n  tessan-host functions\n"), std::string::npos);
    EXPECT_NE(program.out.find("--layout NAME"), std::string::npos);
    program = run({"--help"});
    for (const char* command : {"\n  reflect ", "\n  fit ", "\n  functions ", "\n  call "}) {
        EXPECT_NE(program.out.find(command), std::string::npos) << command;
    }
}

}  // namespace
