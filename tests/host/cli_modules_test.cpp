// tessan-host's own modules: a command loads the libraries of drawing (cairo), of
// fitting (Ceres) and of samples (yaml-cpp, muparser) only when it draws, fits or reads
// a sample, and a missing module or one of another build is named, failing only the
// commands that need it.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "tests/host/run_program.h"
#include "tests/host/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

const std::string kExamples = TESSAN_SOURCE_DIR "/docs/examples/";
const std::vector<std::string> kFit = {"fit", "--model", kExamples + "pt-start.txt", "--data",
                                       kExamples + "pt-on-si.dat", "--vary",
                                       "thickness1=120:240"};
const std::string kSample = kExamples + "fe-si-multilayer.yaml";

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Whether the dynamic loader's report (LD_DEBUG=libs) shows a library looked for, which
// it is once, when the first object that needs it is loaded.
bool loaded(const std::string& report, const std::string& library) {
    return report.find("find library=" + library) != std::string::npos;
}

struct Loading {
    const char* name;
    std::vector<std::string> args;  // "SCRATCH/" starts a path in a scratch folder
    bool cairo, ceres;
    bool samples;  // the sample language's libraries, which the fitting module has too
    // The shared C++ runtime, which the modules' libraries need; the program and the
    // plug-in have theirs linked in (but in sanitizer builds).
    bool cxxRuntime;
};

void PrintTo(const Loading& loading, std::ostream* out) { *out << loading.name; }

class CliModuleLoading : public ::testing::TestWithParam<Loading> {};

TEST_P(CliModuleLoading, ACommandLoadsOnlyTheLibrariesItUses) {
    const Loading& c = GetParam();
    ScratchDirectory scratch;
    const std::string film = scratch.write("film.txt", "1 1 0 2.07 1e-7 3\n100 4 0 3\n");
    const std::string q = scratch.write("q.txt", "0.01 0.02 0.05\n");
    std::vector<std::string> args;
    for (const std::string& arg : c.args) {
        args.push_back(arg == "FILM" ? film : arg == "Q" ? q
                       : arg.rfind("SCRATCH/", 0) == 0 ? scratch.path() + arg.substr(7)
                                                      : arg);
    }
    setenv("LD_DEBUG", "libs", 1);
    ProgramRun run = runProgram(TESSAN_HOST_PROGRAM, args);
    unsetenv("LD_DEBUG");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_TRUE(loaded(run.err, "libc.so")) << "no loader report:\n" << run.err;
    EXPECT_EQ(loaded(run.err, "libcairo.so"), c.cairo);
    EXPECT_EQ(loaded(run.err, "libfontconfig.so"), c.cairo);
    // Ceres itself is linked in statically; SuiteSparse and LAPACK come with it.
    EXPECT_EQ(loaded(run.err, "libcholmod.so"), c.ceres);
    EXPECT_EQ(loaded(run.err, "liblapack.so"), c.ceres);
    EXPECT_EQ(loaded(run.err, "libyaml-cpp.so"), c.samples);
    EXPECT_EQ(loaded(run.err, "libmuparser.so"), c.samples);
    EXPECT_EQ(loaded(run.err, "libstdc++.so"), c.cxxRuntime || !TESSAN_PROGRAM_LINKS_CXX_RUNTIME);
}

const Loading kLoadings[] = {
    {"Version", {"--version"}, false, false, false, false},
    {"ReflectWithoutAPlot", {"reflect", "-o", "SCRATCH/r.txt"}, false, false, false, false},
    {"Functions", {"functions"}, false, false, false, false},
    {"Call", {"call", "TessanAll", "--coef", "FILM", "--x", "Q"}, false, false, false, false},
    {"Sld", {"sld", "SiO2", "--density", "2.2"}, false, false, false, false},
    {"ReflectWithAPlot", {"reflect", "--plot", "SCRATCH/r.png"}, true, false, false, true},
    {"ReflectASample", {"reflect", "--sample", kSample, "-o", "SCRATCH/r.txt"}, false, false, true, true},
    {"ReflectASampleToOrso", {"reflect", "--sample", kSample, "-o", "SCRATCH/r.ort"}, false, false,
     true, true},
    {"Sample", {"sample", kSample}, false, false, true, true},
    {"FitWithoutAPlot", kFit, false, true, true, true},
    {"FitWithAPlot", with(kFit, {"--plot", "SCRATCH/f.svg"}), true, true, true, true},
};

INSTANTIATE_TEST_SUITE_P(Commands, CliModuleLoading, ::testing::ValuesIn(kLoadings),
                         [](const ::testing::TestParamInfo<Loading>& info) {
                             return std::string(info.param.name);
                         });

// A hard link keeps the test from copying the program, where the file system allows.
void placeFile(const fs::path& from, const fs::path& to) {
    fs::create_directories(to.parent_path());
    std::error_code linkError;
    fs::create_hard_link(from, to, linkError);
    if (linkError) fs::copy_file(from, to);
}

// A module installed as it should be, one of another build, or none.
enum class Module { Built, Foreign, Missing };

struct Installation {
    const char* name;
    Module plot, fit, sample;
    const char* refusal;  // the words that say why a module is refused
};

void PrintTo(const Installation& installation, std::ostream* out) { *out << installation.name; }

void install(Module module, const char* builtPath, const fs::path& lib) {
    const fs::path to = lib / fs::path(builtPath).filename();
    if (module == Module::Built) placeFile(builtPath, to);
    if (module == Module::Foreign) placeFile(TESSAN_FOREIGN_MODULE_PATH, to);
}

class CliModuleInstallation : public ::testing::TestWithParam<Installation> {};

TEST_P(CliModuleInstallation, OnlyTheCommandsOfAModuleRefusedFail) {
    const Installation& c = GetParam();
    ScratchDirectory scratch;
    const fs::path bin = fs::path(scratch.path()) / "bin";
    const fs::path lib = bin / TESSAN_INSTALLED_PLUGIN_DIR;
    placeFile(TESSAN_HOST_PROGRAM, bin / "tessan-host");
    placeFile(TESSAN_MODULE_PATH, lib / "tessan.so");
    placeFile(fs::path(TESSAN_MODULE_PATH).replace_extension(".xopres"), lib / "tessan.xopres");
    install(c.plot, TESSAN_PLOT_MODULE_PATH, lib);
    install(c.fit, TESSAN_FIT_MODULE_PATH, lib);
    install(c.sample, TESSAN_SAMPLE_MODULE_PATH, lib);
    const std::string program = (bin / "tessan-host").string();
    const std::string out = scratch.path() + "/";

    ProgramRun reflect = runProgram(program, {"reflect", "-o", out + "r.txt"});
    EXPECT_EQ(reflect.exitCode, 0) << reflect.err;
    const struct {
        std::vector<std::string> args;  // the last names an output
        bool plots, fits, samples;
    } uses[] = {
        {{"reflect", "--plot", out + "r.svg"}, true, false, false},
        {with(kFit, {"-o", out + "f.txt"}), false, true, false},
        {with(kFit, {"-o", out + "f.txt", "--plot", out + "f.svg"}), true, true, false},
        {{"reflect", "--sample", kSample, "-o", out + "s.txt"}, false, false, true},
        {{"reflect", "--sample", kSample, "--plot", out + "s.svg"}, true, false, true},
        {{"sample", kSample}, false, false, true},
    };
    for (const auto& use : uses) {
        // The fitting or sample module is loaded first; a command asked to draw then
        // loads the plotting module before it starts.
        const char* refused = use.fits && c.fit != Module::Built         ? "fitting module"
                              : use.samples && c.sample != Module::Built ? "sample module"
                              : use.plots && c.plot != Module::Built     ? "plotting module"
                                                                         : nullptr;
        ProgramRun run = runProgram(program, use.args);
        if (refused == nullptr) {
            EXPECT_EQ(run.exitCode, 0) << use.args[0] << ": " << run.err;
            continue;
        }
        EXPECT_EQ(run.exitCode, 1) << use.args[0];
        EXPECT_NE(run.err.find(std::string("cannot load tessan-host's ") + refused),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find(c.refusal), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("reinstall tessan-host"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        if (use.args[0] != "sample") {
            EXPECT_FALSE(fs::exists(use.args.back())) << "an output of a command that failed";
        }
    }
}

const Installation kInstallations[] = {
    {"Complete", Module::Built, Module::Built, Module::Built, ""},
    {"WithoutModules", Module::Missing, Module::Missing, Module::Missing, "it is not there"},
    {"WithoutThePlottingModule", Module::Missing, Module::Built, Module::Built, "it is not there"},
    {"WithoutTheSampleModule", Module::Built, Module::Built, Module::Missing, "it is not there"},
    {"ModulesOfAnotherBuild", Module::Foreign, Module::Foreign, Module::Foreign,
     "it belongs to tessan-host 0.0-elsewhere, not to tessan-host "},
};

INSTANTIATE_TEST_SUITE_P(Layouts, CliModuleInstallation, ::testing::ValuesIn(kInstallations),
                         [](const ::testing::TestParamInfo<Installation>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
