// Where tessan-host finds its plug-in without --plugin: the program and the module laid
// out in a scratch folder as an install or a build tree lays them out.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>

#include "tests/host/run_program.h"
#include "tests/host/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

struct Layout {
    const char* name;
    const char* moduleDirectory;  // relative to the program's folder; null: no module
    bool found;
};

// The program sits in prefix/bin of a scratch folder, which is the working folder.
const Layout kLayouts[] = {
    {"Installed", TESSAN_INSTALLED_PLUGIN_DIR, true},
    {"BesideTheProgram", ".", true},
    {"InTheParentFolderAsInTheBuildTree", "..", true},
    {"Nowhere", nullptr, false},
    {"OnlyInTheWorkingFolder", "../..", false},
};

void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

// A hard link keeps the test from copying the program, where the file system allows.
void placeFile(const fs::path& from, const fs::path& to) {
    std::error_code linkError;
    fs::create_hard_link(from, to, linkError);
    if (linkError) fs::copy_file(from, to);
}

class CliPluginLocation : public ::testing::TestWithParam<Layout> {};

TEST_P(CliPluginLocation, TheProgramLoadsTheModuleLaidOutWithItAndNoOther) {
    const Layout& layout = GetParam();
    ScratchDirectory scratch;
    fs::path root = scratch.path();
    fs::path bin = root / "prefix" / "bin";
    fs::create_directories(bin);
    placeFile(TESSAN_HOST_PROGRAM, bin / "tessan-host");
    if (layout.moduleDirectory != nullptr) {
        fs::path module = bin / layout.moduleDirectory / "tessan.so";
        fs::create_directories(module.parent_path());
        placeFile(TESSAN_MODULE_PATH, module);
        placeFile(fs::path(TESSAN_MODULE_PATH).replace_extension(".xopres"),
                  fs::path(module).replace_extension(".xopres"));
    }

    std::error_code ignored;
    fs::path before = fs::current_path();
    fs::current_path(root);
    ProgramRun run = runProgram((bin / "tessan-host").string(), {"functions"});
    fs::current_path(before, ignored);

    if (layout.found) {
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find("TessanAll("), std::string::npos) << run.out;
    } else {
        EXPECT_EQ(run.exitCode, 2);
        // Every place looked at is named, the installed one first.
        std::string at = bin.string() + "/";
        EXPECT_NE(run.err.find("no plug-in found at '" + at + TESSAN_INSTALLED_PLUGIN_DIR +
                               "/tessan.so', '" + at + "tessan.so' or '" +
                               (root / "prefix").string() + "/tessan.so'; give --plugin PATH"),
                  std::string::npos)
            << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, CliPluginLocation, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
