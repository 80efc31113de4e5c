// tessan-host call, run as a separate program against the built module.
#include <gtest/gtest.h>

#include <charconv>
#include <string>
#include <vector>

#include "tests/host/host_fixture.h"
#include "tests/host/run_program.h"
#include "tests/host/scratch_directory.h"

namespace {

// A 100 Å film of SLD 3.47 on a 2.07 backing, fronted by air.
const std::vector<double> kFilm = {1, 1, 0, 2.07, 1e-7, 3, 100, 3.47, 0, 3};
const char kFilmText[] = "# one layer\n1 1 0 2.07 1e-7 3\n100, 3.47, 0, 3\n";
// The same film with a magnetic SLD of 1 in the layer.
const std::vector<double> kMagneticFilm = {1, 1, 0, 0, 2.07, 0, 1e-7, 3, 100, 3.47, 1, 3};
const std::vector<double> kQ = {0.01, 0.05, 0.2};

// The shortest text that reads back the same double, as tessan-host prints numbers.
std::string shortest(double value) {
    char text[40];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string numbersText(const std::vector<double>& values) {
    std::string text;
    for (double value : values) text += shortest(value) + "\n";
    return text;
}

class CliCall : public HostFixture {
protected:
    ProgramRun run(const std::vector<std::string>& args) {
        return runProgram(TESSAN_HOST_PROGRAM, args);
    }

    ScratchDirectory files;
    std::string film = files.write("film.txt", kFilmText);
    std::string q = files.write("q.txt", numbersText(kQ));
};

TEST_F(CliCall, APointFunctionPrintsTheValueOfADirectCall) {
    tessan::standin::CallResult direct = callPoint("Tessan", wave(kFilm), 0.05);
    ASSERT_EQ(direct.code, 0);
    ProgramRun program = run({"call", "Tessan", "--coef", film, "--q", "0.05"});
    EXPECT_EQ(program.exitCode, 0) << program.err;
    EXPECT_EQ(program.out, shortest(direct.result) + "\n");
    EXPECT_EQ(program.err, "");
    // Values may also follow an equals sign.
    EXPECT_EQ(run({"call", "Tessan", "--coef=" + film, "--q=0.05"}).out, program.out);
}

TEST_F(CliCall, AnAllAtOnceFunctionPrintsItsOutputWave) {
    TessanWaveHandle y = zeros(3);
    ASSERT_EQ(callAll("TessanAll", wave(kFilm), y, wave(kQ)).code, 0);
    ProgramRun program = run({"call", "TessanAll", "--coef", film, "--x", q});
    EXPECT_EQ(program.exitCode, 0) << program.err;
    EXPECT_EQ(program.out, numbersText(values(y)));

    // A longer output wave keeps its initial contents beyond the Q values.
    std::string initial = files.write("y.txt", "9 9 9 9 -2.5");
    program = run({"call", "TessanAll", "--coef", film, "--x", q, "--points", "5", "--y", initial});
    EXPECT_EQ(program.exitCode, 0) << program.err;
    EXPECT_EQ(program.out, numbersText(values(y)) + "9\n-2.5\n");
}

TEST_F(CliCall, AComplexOutputWavePrintsRealTabImaginary) {
    TessanWaveHandle y = host.makeWave(TESSAN_WAVE_COMPLEX128, 3);
    ASSERT_EQ(callAll("Tessan_bmagAll", wave(kMagneticFilm), y, wave(kQ)).code, 0);
    std::string expected;
    for (const std::complex<double>& value : host.complexWaveValues(y)) {
        expected += shortest(value.real()) + "\t" + shortest(value.imag()) + "\n";
    }
    std::string magnetic = files.write("magnetic.txt", numbersText(kMagneticFilm));
    ProgramRun program =
        run({"call", "Tessan_bmagAll", "--coef", magnetic, "--x", q, "--y-complex"});
    EXPECT_EQ(program.exitCode, 0) << program.err;
    EXPECT_EQ(program.out, expected);
}

TEST_F(CliCall, ANonzeroCodeIsOneLineWithTheMessageText) {
    // The globals ask for a one-layer block the coefficient wave does not hold.
    ProgramRun program = run({"call", "Tessan", "--coef", film, "--q", "0.05", "--set",
                              "Vmullayers=1", "--set", "Vmulrep=2"});
    EXPECT_EQ(program.exitCode, 1);
    EXPECT_EQ(program.out, "");
    // With the counts: ten numbers hold one layer, the block's layer needs four more.
    EXPECT_EQ(program.err, "Tessan: code 10004: " + plugin->declarations().messageFor(10004) +
                               " (it holds 10 numbers; 1 layer needs 6 + 4 \u00d7 1 = 10, and a "
                               "block of Vmullayers = 1 layer 4 more, 14 in all)\n");

    std::string tooLongQ = files.write("long_q.txt", "0.01 0.02 0.03 0.04");
    program = run({"call", "TessanAll", "--coef", film, "--x", tooLongQ, "--points", "3"});
    EXPECT_EQ(program.exitCode, 1);
    EXPECT_EQ(program.err,
              "TessanAll: code 10005: " + plugin->declarations().messageFor(10005) + "\n");
}

TEST_F(CliCall, BadUsageAndBadInputExitWithTwoAndSayWhy) {
    std::string bad = files.write("bad.txt", "1 1 0\n2.07 abc\n");
    std::string missing = files.path() + "/missing.txt";
    std::string shortY = files.write("short.txt", "1 2");
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{}, "usage: tessan-host COMMAND"},
        {{"frobnicate"}, "unknown command 'frobnicate'"},
        {{"call"}, "no FUNCTION given"},
        {{"call", "Tessan", "--q", "0.1"}, "--coef FILE is required"},
        {{"call", "Tessan", "--coef", film, "--q", "0.1", "--bogus"}, "unknown option '--bogus'"},
        {{"call", "Tessan", "--coef", film, "--q"}, "--q needs a value"},
        {{"call", "Tessan", "--coef", film, "--coef", film, "--q", "0.1"}, "--coef given twice"},
        {{"call", "TessanAll", "--coef", film, "--x", q, "--y-complex=1"},
         "--y-complex takes no value"},
        {{"call", "Tessan", "--coef", film, "--q", "zero"}, "--q: not a number: 'zero'"},
        {{"call", "Tessan", "--coef", film, "--q", "0.1", "--set", "Vmulrep"},
         "--set needs NAME=VALUE"},
        {{"call", "Tessan", "--coef", film, "--q", "0.1", "--x", q}, "either --q or --x"},
        {{"call", "Nope", "--coef", film, "--q", "0.1"}, "unknown function 'Nope'"},
        {{"call", "Tessan", "--coef", missing, "--q", "0.1"}, "cannot read '" + missing + "'"},
        {{"call", "Tessan", "--coef", bad, "--q", "0.1"}, bad + ":2: not a number: 'abc'"},
        {{"call", "Tessan", "--coef", film}, "give --q NUMBER"},
        {{"call", "Tessan", "--coef", film, "--q", "0.1", "--points", "3"}, "is a point function"},
        {{"call", "TessanAll", "--coef", film, "--q", "0.1"}, "give --x FILE, not --q"},
        {{"call", "TessanAll", "--coef", film, "--x", q, "--points", "-1"},
         "--points: not a count"},
        {{"call", "TessanAll", "--coef", film, "--x", q, "--y", shortY},
         "holds 2 numbers; the output wave of 3 points needs 3"},
        {{"call", "Tessan", "--coef", film, "--q", "0.1", "--plugin", missing},
         "cannot load module"},
        {{"call", "Tessan_bmagAll", "--coef", film, "--x", q}, "needs a complex output wave"},
        {{"call", "TessanAll", "--coef", film, "--x", q, "--set", "V_gausspoints=1025"},
         "V_gausspoints=1025: at most 1024 points per Q"},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& arg : c.args) shown += " " + arg;
        ProgramRun program = run(c.args);
        EXPECT_EQ(program.exitCode, 2) << shown;
        EXPECT_NE(program.err.find(c.message), std::string::npos) << shown << "\n" << program.err;
        EXPECT_EQ(program.out, "") << shown;
    }
}

// Under AddressSanitizer an allocation this large aborts the program instead of failing.
#if defined(__SANITIZE_ADDRESS__)
TEST_F(CliCall, DISABLED_AnOutputWaveTooLargeForMemoryIsOutOfMemoryWithExit1) {
#else
TEST_F(CliCall, AnOutputWaveTooLargeForMemoryIsOutOfMemoryWithExit1) {
#endif
    ProgramRun program =
        run({"call", "TessanAll", "--coef", film, "--x", q, "--points", "99999999999999"});
    EXPECT_EQ(program.exitCode, 1) << program.err;
    EXPECT_EQ(program.err, "tessan-host: out of memory\n");
    EXPECT_EQ(program.out, "");
}

TEST_F(CliCall, APluginNameWithoutASlashIsAFileInTheCurrentFolder) {
    std::string module = TESSAN_MODULE_PATH;
    std::string folder = module.substr(0, module.rfind('/'));
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(folder.c_str()), 0);
    ProgramRun program = run({"call", "Tessan", "--coef", film, "--q", "0.05", "--plugin",
                              module.substr(module.rfind('/') + 1)});
    ASSERT_EQ(chdir(here), 0);
    EXPECT_EQ(program.exitCode, 0) << program.err;
}

TEST_F(CliCall, AFunctionThePluginDoesNotProvideIsNamed) {
    ProgramRun program = run({"call", "Missing", "--coef", film, "--q", "0.1", "--plugin",
                              TESSAN_NULL_ENTRIES_MODULE_PATH});
    EXPECT_EQ(program.exitCode, 2);
    EXPECT_EQ(program.err, "Missing is not available in this plug-in\n");
}

TEST_F(CliCall, HelpShowsUsageWithAnExample) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, std::vector<std::string>{"call", "--help"}}) {
        ProgramRun program = run(args);
        EXPECT_EQ(program.exitCode, 0);
        EXPECT_NE(program.out.find("usage: tessan-host"), std::string::npos) << program.out;
        EXPECT_NE(program.out.find("tessan-host call Tessan --coef film.txt --q 0.05"),
                  std::string::npos);
        EXPECT_EQ(program.err, "");
    }
    ProgramRun program = run({"--version"});
    EXPECT_EQ(program.exitCode, 0);
    EXPECT_EQ(program.out.rfind("tessan-host ", 0), 0u) << program.out;
}

}  // namespace
